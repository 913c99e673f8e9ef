/*
 * Runs the widget formulas on script objects and checks which widgets each object then holds, and
 * in what order. Names used in the formulas are looked up in the object's values, which the
 * fixture fills with a second object and three dialogs of known zorder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/dialog.hpp"
#include "object_function_test_support.hpp"

namespace
{
using namespace object_function_test;

// The id names the widget in the expected lists; the zorder decides its place there.
variant dialog_with(const std::string &id, int zorder)
{
	gui::dialog *d = new gui::dialog(0, 0, 10, 10);
	d->set_id(id);
	d->set_zorder(zorder);
	return variant(d);
}

class WidgetFunctions : public ObjectScript
{
protected:
	void SetUp() override
	{
		ObjectScript::SetUp();
		obj_->values["other"] = variant(other_.get());
		obj_->values["w1"] = dialog_with("w1", 5);
		obj_->values["w2"] = dialog_with("w2", -1);
		// Shares its zorder with w1, so the lists also show how a tie is settled.
		obj_->values["w3"] = dialog_with("w3", 5);
	}
	static std::vector<std::string> ids(const script_entity &e)
	{
		std::vector<std::string> out;
		for(const gui::widget_ptr &w : e.widgets) {
			// A null entry shows up as a mismatch in the list instead of crashing the test.
			out.push_back(w ? w->id() : "(null)");
		}
		return out;
	}
};

TEST_F(WidgetFunctions, SetAndClear)
{
	// The steps build on each other: each row gives both lists as they stand after it. A call
	// replaces the whole list, sorted by rising zorder with ties in argument order, so w1, w2, w3
	// (5, -1, 5) become w2, w1, w3. A leading object is the target; without one, as with null or 5
	// for clear_widgets, the executing object is.
	const struct {
		const char *formula;
		std::vector<std::string> mine, others;
	} steps[] = {
	    {"set_widgets(w1, [w2, w3])", {"w2", "w1", "w3"}, {}},
	    {"set_widgets(w3)", {"w3"}, {}},
	    {"set_widgets(other, w1, w2)", {"w3"}, {"w2", "w1"}},
	    {"set_widgets(other)", {"w3"}, {}},
	    {"[set_widgets(other, w1), clear_widgets(other)]", {"w3"}, {}},
	    {"clear_widgets(null)", {}, {}},
	    {"[set_widgets(w1), clear_widgets(5)]", {}, {}},
	};
	for(const auto &s : steps) {
		run_commands(s.formula);
		EXPECT_EQ(ids(*obj_), s.mine) << s.formula;
		EXPECT_EQ(ids(*other_), s.others) << s.formula;
	}
}

TEST_F(WidgetFunctions, DocumentsAreBuiltByTheFactoryAndUnknownOnesLeftOut)
{
	testing::internal::CaptureStderr();
	run_commands("set_widgets({type: 'no_such_widget', id: 'x'}, {type: 'dialog', id: 'd', zorder: 9}, w1)");
	const std::string err = testing::internal::GetCapturedStderr();
	// The unknown type leaves no gap or null entry, and d comes last because its zorder 9 is above
	// w1's 5.
	EXPECT_EQ(ids(*obj_), (std::vector<std::string>{"w1", "d"}));
	EXPECT_NE(err.find("Widget Factory creating widget of type: no_such_widget\n"), std::string::npos) << err;
	EXPECT_EQ(err.find("UNKNOWN WIDGET TYPE"), std::string::npos) << err;
	EXPECT_NE(failure("set_widgets(5)").find("TYPE ERROR: widget must be specified by a map"), std::string::npos);
}

TEST_F(WidgetFunctions, AFirstArgumentThatIsNoObjectIsEvaluatedOnce)
{
	run_commands("set_widgets(w1, w2)");
	// The first argument has to be evaluated to see whether it is the target object; that value is
	// then used as the widget, not read again.
	EXPECT_EQ(obj_->reads["w1"], 1);
	EXPECT_EQ(ids(*obj_), (std::vector<std::string>{"w2", "w1"}));
}

TEST_F(WidgetFunctions, GetWidget)
{
	gui::dialog *outer = new gui::dialog(0, 0, 10, 10);
	outer->set_id("outer");
	// Nested one level down, so finding inner by id takes a search through children, not just the
	// object's own list.
	outer->add_widget(gui::widget_ptr(new gui::dialog(0, 0, 5, 5)));
	outer->children().front()->set_id("inner");
	obj_->values["outer"] = variant(outer);
	// A second name for the same dialog, used below as a target that is an object but not one that
	// can hold widgets.
	obj_->values["widget"] = variant(outer);
	run_commands("set_widgets(w1, outer)");
	const struct {
		const char *formula, *id;
	} cases[] = {{"get_widget(me, 'inner')", "inner"}, {"get_widget(me, 'w1')", "w1"}, {"get_widget(me, 'x')", ""}};
	obj_->values["me"] = variant(obj_.get());
	for(const auto &c : cases) {
		const variant w = run(c.formula);
		// No match gives null, which the cases write as an empty id.
		const auto *found = w.is_null() ? nullptr : dynamic_cast<const gui::widget *>(w.as_callable());
		EXPECT_EQ(found ? found->id() : "", c.id) << c.formula;
	}
	EXPECT_NE(failure("get_widget(5, 'x')").find("expected object but found int"), std::string::npos);
	EXPECT_NE(failure("get_widget(widget, 'x')").find("could not convert type"), std::string::npos);
}
} // namespace
