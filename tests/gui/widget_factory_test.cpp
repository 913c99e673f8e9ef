/*
 * Checks how the widget factory picks a constructor by type name, what it writes on standard error
 * and which input it refuses. Creation prints the type, looks for the exact name and passes the
 * document and environment to the constructor registered for it. A name that is not known gives a
 * null widget, while a document that is no map or has no text as its type fails. One test swaps a
 * constructor in the program-wide table and has to put the old one back.
 */
#include "gui/widget_factory.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../values/value_test_support.hpp"
#include "gui/dialog.hpp"
#include "test_widget.hpp"
#include "values/formula_callable_utils.hpp"

namespace
{
using widget_test::doc;

// Written by stand_in and merely compared with the address the test passed in; nothing is read
// through it.
game_logic::formula_callable *seen_environment = nullptr;

// Has the form of a registered constructor. It notes the environment it was given and returns a
// type the test can recognise with a cast.
gui::widget_ptr stand_in(const variant &v, game_logic::formula_callable *e)
{
	seen_environment = e;
	return gui::widget_ptr(new widget_test::test_widget(v, e));
}

// The widget built and what the factory wrote on standard error.
std::pair<gui::widget_ptr, std::string> built(const std::string &document, game_logic::formula_callable *e = nullptr)
{
	// The capture is ended by the read after create(). A failure thrown by create() would skip
	// that read and leave the capture running, so this helper suits documents that do not fail.
	testing::internal::CaptureStderr();
	const gui::widget_ptr w = widget_factory::create(doc(document), e);
	return {w, testing::internal::GetCapturedStderr()};
}

TEST(WidgetFactory, OneTableOfTheTypeNamesInMatchingOrder)
{
	const std::vector<std::string> expected = {"animation_widget",
	                                           "animation_preview",
	                                           "border_widget",
	                                           "button",
	                                           "checkbox",
	                                           "dialog",
	                                           "drag_widget",
	                                           "graphical_font_label",
	                                           "grid",
	                                           "image",
	                                           "section",
	                                           "key_button",
	                                           "label",
	                                           "poly_line_widget",
	                                           "tileset_preview",
	                                           "scrollbar",
	                                           "slider",
	                                           "text_editor",
	                                           "progress"};
	// Comparing whole vectors also catches an extra name or a changed order.
	EXPECT_EQ(widget_factory::type_names(), expected);
}

TEST(WidgetFactory, RowsAreFilledByRegistrationAndOnlyTableNamesRegister)
{
	// A stand-in in the row of "progress", put back as it was afterwards.
	const widget_factory::constructor previous = widget_factory::register_type("progress", stand_in);
	boost::intrusive_ptr<game_logic::map_formula_callable> env(new game_logic::map_formula_callable);
	const auto made = built(R"({"type": "progress", "id": "bar"})", env.get());
	widget_factory::register_type("progress", previous);
	ASSERT_TRUE(made.first);
	// The cast succeeds for the type stand_in builds, so the row registered above was the one
	// used.
	EXPECT_NE(dynamic_cast<widget_test::test_widget *>(made.first.get()), nullptr);
	EXPECT_EQ(made.first->id(), "bar");
	EXPECT_EQ(seen_environment, env.get());
	EXPECT_EQ(made.second, "Widget Factory creating widget of type: progress\n");

	// "Progress" differs from a table name by case alone, which is enough to be refused.
	for(const char *outside : {"Progress", "frame", ""}) {
		SCOPED_TRACE(outside);
		const std::string failure = test_support::failure_of([&] { widget_factory::register_type(outside, stand_in); });
		// The newline after the name in the searched text makes sure the message ends with exactly
		// this name.
		EXPECT_NE(failure.find(std::string("Widget type outside the factory's table: ") + outside + "\n"),
		          std::string::npos)
		    << failure;
	}
}

TEST(WidgetFactory, TypesAreMatchedExactly)
{
	const auto dialog = built(R"({"type": "dialog", "id": "d"})");
	EXPECT_NE(dynamic_cast<gui::dialog *>(dialog.first.get()), nullptr);
	EXPECT_EQ(dialog.second, "Widget Factory creating widget of type: dialog\n");
	// Another case or an unknown name: null after the line.
	for(const char *type : {"Label", "no_such_widget"}) {
		SCOPED_TRACE(type);
		const auto made = built(std::string(R"({"type": ")") + type + "\"}");
		// Creating an unknown type returns null, whereas registering one is a failure.
		EXPECT_FALSE(made.first);
		EXPECT_EQ(made.second, std::string("Widget Factory creating widget of type: ") + type + "\n");
	}
}

TEST(WidgetFactory, DocumentsThatAreNoTypedMapsFail)
{
	testing::internal::CaptureStderr();
	// A list is refused even when its one element would be a valid widget document. failure_of
	// hands the failure back as text, so the captured output is still collected.
	const std::string list =
	    test_support::failure_of([] { widget_factory::create(doc(R"([{"type": "label"}])"), nullptr); });
	const std::string printed = testing::internal::GetCapturedStderr();
	EXPECT_NE(list.find("TYPE ERROR: widget must be specified by a map"), std::string::npos) << list;
	// The check for a map comes before the line with the type is written.
	EXPECT_EQ(printed.find("Widget Factory"), std::string::npos) << printed;
	// A missing type and a type that is a number must both fail as value errors; the marker
	// searched for below stands for a failure of another kind.
	for(const char *document : {R"({"id": "x"})", R"({"type": 5})"}) {
		SCOPED_TRACE(document);
		const std::string error = value_test::value_error([&] { widget_factory::create(doc(document), nullptr); });
		EXPECT_EQ(error.find("(not a value error)"), std::string::npos) << error;
	}
}
} // namespace
