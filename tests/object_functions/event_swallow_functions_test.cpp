#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object_function_test_support.hpp"

namespace
{
using namespace object_function_test;

// The object's own handler swallows the event: the type's handler does not
// run, the other commands of the value do. From the type's handler the
// marker changes nothing.
TEST_F(ObjectScript, SwallowEvent)
{
	obj_->values["a"] = logged("a");
	obj_->values["b"] = logged("b");
	const struct {
		const char *own, *type;
		std::vector<std::string> log;
		bool mouse;
	} cases[] = {
	    {"[swallow_event(), a]", "b", {"a"}, false},
	    {"a", "[swallow_event(), b]", {"a", "b"}, false},
	    {"[swallow_mouse_event(), a]", "b", {"a", "b"}, true},
	};
	for(const auto &c : cases) {
		obj_->log.clear();
		obj_->own_handler = compile(c.own);
		obj_->type_handler = compile(c.type);
		obj_->fire();
		EXPECT_EQ(obj_->log, c.log) << c.own << " / " << c.type;
		EXPECT_EQ(obj_->mouse_event_swallowed(), c.mouse) << c.own;
	}
}
} // namespace
