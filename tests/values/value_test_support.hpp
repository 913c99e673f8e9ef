#pragma once
// Helpers shared by the value tests: capturing failures, and stand-ins for
// the formula language, which sits above the value layer and reaches it only
// through its formula_runtime.

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/asserts.hpp"
#include "support/failure_message.hpp"
#include "values/formula_runtime.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

// GoogleTest shows values in failure messages through this, never through
// the JSON writer, which refuses some kinds.
inline void PrintTo(const variant &v, std::ostream *os)
{
	*os << v.to_debug_string();
}

namespace value_test
{
using test_support::failure_of;

// The part of an assertion text after "src/...:LINE ASSERTION FAILED: ".
inline std::string failure_body(const std::string &msg)
{
	static const std::string marker = " ASSERTION FAILED: ";
	const auto at = msg.find(marker);
	return at == std::string::npos ? msg : msg.substr(at + marker.size());
}

// The report of a failed value operation: the text between "ERROR: " and the
// "\n\ntype error\n" that ends it (no formula runs in these tests).
template <typename Fn> std::string value_error(Fn fn)
{
	std::string body = failure_body(failure_of(fn));
	static const std::string tail = "\n\ntype error\n";
	if(body.compare(0, 7, "ERROR: ") == 0 && body.size() >= 7 + tail.size() &&
	   body.compare(body.size() - tail.size(), tail.size(), tail) == 0) {
		return body.substr(7, body.size() - 7 - tail.size());
	}
	return "(not a value error) " + body;
}

// A compiled formula as the tests see it: a source text and a body.
struct fake_formula {
	std::string text;
	std::function<variant(const game_logic::formula_callable *)> body;
	int runs = 0;
};

inline game_logic::const_formula_ptr
make_formula(const std::string &text, std::function<variant(const game_logic::formula_callable *)> body = {})
{
	auto f = std::make_shared<fake_formula>();
	f->text = text;
	f->body = std::move(body);
	// The value layer only holds the pointer and hands it back to the hooks.
	return game_logic::const_formula_ptr(f, reinterpret_cast<const game_logic::formula *>(f.get()));
}

inline fake_formula &fake(const game_logic::formula &f)
{
	return *const_cast<fake_formula *>(reinterpret_cast<const fake_formula *>(&f));
}

// Installs the fake formula language for the lifetime of the object: fake
// formulas run their bodies and give their texts; compiling, and calling
// function values unless `call` is set, go to the runtime it replaces.
class fake_formula_language : public game_logic::formula_runtime
{
public:
	using call_function_type = std::function<variant(const game_logic::formula &, const game_logic::formula_callable *,
	                                                 int, const std::vector<variant> &)>;

	fake_formula_language() : previous_(game_logic::set_formula_runtime(this)) {}
	~fake_formula_language() override { game_logic::set_formula_runtime(previous_); }
	fake_formula_language(const fake_formula_language &) = delete;
	fake_formula_language &operator=(const fake_formula_language &) = delete;

	game_logic::formula_ptr compile(const variant &text) const override
	{
		if(compile_fn) {
			return compile_fn(text);
		}
		EXPECT_TRUE(previous_ != nullptr);
		return previous_ ? previous_->compile(text) : nullptr;
	}
	variant execute(const game_logic::formula &f, const game_logic::formula_callable *c) const override
	{
		fake_formula &ff = fake(f);
		++ff.runs;
		return ff.body ? ff.body(c) : variant();
	}
	variant call_function(const game_logic::formula &body, const game_logic::formula_callable *closure, int base_slot,
	                      const std::vector<variant> &args) const override
	{
		if(call) {
			return call(body, closure, base_slot, args);
		}
		EXPECT_TRUE(previous_ != nullptr);
		return previous_ ? previous_->call_function(body, closure, base_slot, args) : variant();
	}
	std::string formula_text(const game_logic::formula &f) const override { return fake(f).text; }
	std::string current_formula_message() const override
	{
		return previous_ ? previous_->current_formula_message() : std::string();
	}

	std::function<game_logic::formula_ptr(const variant &)> compile_fn;
	call_function_type call;

private:
	const game_logic::formula_runtime *previous_;
};

// A string value positioned in a document.
inline variant positioned(variant v, int line, int column)
{
	static const std::string file = "data/test.cfg";
	variant::debug_info info;
	info.filename = &file;
	info.line = line;
	info.column = column;
	v.set_debug_info(info);
	return v;
}

inline variant list_of(std::vector<variant> items)
{
	return variant(&items);
}
inline variant map_of(std::vector<std::pair<variant, variant>> entries)
{
	variant_map_type m;
	for(auto &e : entries) {
		m[e.first] = e.second;
	}
	return variant(std::move(m));
}
inline variant str(const char *s)
{
	return variant(s);
}
inline variant dec(const char *s)
{
	return variant(decimal::from_string(s));
}
// What reading a document gives: its compact JSON, or the text of its parse
// error or validation failure. What the reader writes to the error stream
// on its way goes to *err, or is dropped.
template <typename Fn> std::string document_or_error(Fn read, std::string *err = nullptr)
{
	assert_recover_scope scope;
	testing::internal::CaptureStderr();
	std::string result;
	try {
		result = read().write_json(false);
	} catch(const json::parse_error &e) {
		result = e.error_message();
	} catch(const validation_failure_exception &e) {
		result = e.msg;
	}
	const std::string written = testing::internal::GetCapturedStderr();
	if(err) {
		*err = written;
	}
	return result;
}
} // namespace value_test
