// The sizes of the text and picture widgets, and the script fields of the
// bitmap-font label and the section widget.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../values/value_test_support.hpp"
#include "gui/dialog_label.hpp"
#include "gui/graphical_font_label.hpp"
#include "gui/gui_section_widget.hpp"
#include "gui/image_widget.hpp"
#include "gui/label.hpp"
#include "gui/widget_factory.hpp"
#include "text_widget_fixture.hpp"

namespace
{
using widget_test::doc;

const SDL_Color WHITE = {255, 255, 255, 255};

class WidgetSizesGl : public text_widget_fixture::text_widget_test
{
protected:
	// The document built by the factory, which must know its type.
	static gui::widget_ptr make(const std::string &document)
	{
		// The capture keeps the factory's line about the type out of the test output; the text is
		// dropped.
		testing::internal::CaptureStderr();
		gui::widget_ptr w = widget_factory::create(doc(document), nullptr);
		testing::internal::GetCapturedStderr();
		// ASSERT_TRUE cannot be used in a function that returns a value, so a null widget is
		// reported here and still returned.
		EXPECT_TRUE(w) << document;
		return w;
	}
	// T names the class whose method the change needs, since set_progress, for one, is called on
	// the dialog label itself. Casting to a reference throws std::bad_cast if the widget is of
	// another class. The parameter takes ownership of a widget passed in straight from new.
	template <typename T> static gui::widget_ptr changed(gui::widget_ptr w, std::function<void(T &)> change)
	{
		change(dynamic_cast<T &>(*w));
		return w;
	}
};

TEST_F(WidgetSizesGl, OneTable)
{
	// Expected sizes come from rendering the same text, so the table does not depend on the font.
	// A label document without a size matches the rendering at 14.
	const graphics::texture hello = font::render_text("Hello", WHITE, 14);
	const graphics::texture hello20 = font::render_text("Hello", WHITE, 20);
	const int hw = hello.width(), hh = hello.height();
	using gui::widget;
	// Each row holds a function instead of a widget, so the widget is built inside the loop, where
	// a failure is reported under the row's name.
	const struct {
		const char *what;
		std::function<gui::widget_ptr()> build;
		int w, h;
	} cases[] = {
	    // Labels take their rendered text's size.
	    {"label document", [] { return make(R"({"type": "label", "text": "Hello"})"); }, hw, hh},
	    {"label of size 20", [] { return make(R"({"type": "label", "text": "Hello", "size": 20})"); }, hello20.width(),
	     hello20.height()},
	    {"empty label", [] { return gui::widget_ptr(new gui::label("", 14)); }, 0, 0},
	    {"label after set_dim",
	     [] { return changed<widget>(new gui::label("Hello", 14), [](widget &w) { w.set_dim(200, 50); }); }, hw, hh},
	    {"label with a script width",
	     [] {
		     // A width written by a script sticks and leaves the height alone, while set_dim in
		     // the row before has no effect on the size.
		     return changed<widget>(new gui::label("Hello", 14), [](widget &w) { w.set_value("width", variant(200)); });
	     },
	     200, hh},
	    {"dialog label at progress 2",
	     [] {
		     // With 2 of the 5 letters revealed the label still takes up the size of the full
		     // text.
		     return changed<gui::dialog_label>(new gui::dialog_label("Hello", WHITE, 14),
		                                       [](gui::dialog_label &l) { l.set_progress(2); });
	     },
	     hw, hh},
	    // Bitmap-font labels: 8 x 8 glyphs, kerning 1.
	    {"one character at size 2", [] { return gui::widget_ptr(new gui::graphical_font_label("A", "door_label", 2)); },
	     18, 16},
	    {"two at size 1", [] { return gui::widget_ptr(new gui::graphical_font_label("AB", "door_label", 1)); }, 18, 8},
	    {"two at size 2", [] { return gui::widget_ptr(new gui::graphical_font_label("AB", "door_label", 2)); }, 36, 16},
	    {"a newline at size 2", [] { return gui::widget_ptr(new gui::graphical_font_label("A\nB", "door_label", 2)); },
	     18, 28},
	    {"empty text", [] { return gui::widget_ptr(new gui::graphical_font_label("", "door_label", 3)); }, 0, 0},
	    {"font label document without size",
	     [] { return make(R"({"type": "graphical_font_label", "text": "AB", "font": "door_label", "width": 50})"); }, 0,
	     0},
	    {"font label document",
	     [] { return make(R"({"type": "graphical_font_label", "text": "AB", "font": "door_label", "size": 3})"); }, 54,
	     24},
	    {"font label with another font",
	     [] {
		     // A glyph takes (8 + 1) times the size in width and 8 times the size in height: "AB"
		     // at size 3 is 2 * 9 * 3 = 54 by 24. Changing the font measures the text again, here
		     // from 18 down to 16.
		     return changed<widget>(new gui::graphical_font_label("AB", "door_label", 1),
		                            [](widget &w) { w.set_value("font", variant("wide")); });
	     },
	     16, 8},
	    // Images: no size keys is 0 x 0; -1 is the image's own.
	    {"image without sizes", [] { return make(R"({"type": "image", "image": "quadrants_64x64.png"})"); }, 0, 0},
	    {"image at its own size",
	     [] { return make(R"({"type": "image", "image": "font_sheet.png", "image_width": -1, "image_height": -1})"); },
	     48, 24},
	    {"image 64 wide",
	     [] { return make(R"({"type": "image", "image": "font_sheet.png", "image_width": 64, "image_height": -1})"); },
	     64, 24},
	    {"image in code", [] { return gui::widget_ptr(new gui::image_widget("font_sheet.png", -1, 10)); }, 48, 10},
	    // Sections: the section's size times the scale, unless sized.
	    {"section in code, h ignored", [] { return gui::widget_ptr(new gui::gui_section_widget("strip", -1, 50, 2)); },
	     32, 16},
	    {"section in code, sized", [] { return gui::widget_ptr(new gui::gui_section_widget("strip", 5, 50, 2)); }, 5,
	     50},
	    {"section document", [] { return make(R"({"type": "section", "name": "checkbox_ticked", "scale": 3})"); }, 30,
	     30},
	    {"section document with a width",
	     [] { return make(R"({"type": "section", "name": "checkbox_ticked", "scale": 3, "width": 20})"); }, 20, 0},
	    {"section renamed keeps its size",
	     [] {
		     // The ticked checkbox is 10 by 10 at scale 1, so 30 by 30 at 3. A new name alone does
		     // not measure again.
		     return changed<widget>(make(R"({"type": "section", "name": "checkbox_ticked", "scale": 3})"),
		                            [](widget &w) { w.set_value("name", variant("strip")); });
	     },
	     30, 30},
	    {"section renamed, then scaled",
	     [] {
		     return changed<widget>(make(R"({"type": "section", "name": "checkbox_ticked", "scale": 3})"),
		                            [](widget &w) {
			                            // The name has to be written first: the size is worked out
			                            // when the scale is set, from the section in force then.
			                            // The strip is 16 by 8, so scale 2 gives 32 by 16.
			                            w.set_value("name", variant("strip"));
			                            w.set_value("scale", variant(2));
		                            });
	     },
	     32, 16},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		const gui::widget_ptr w = c.build();
		// The lines below dereference the widget, so a null one ends the test and the remaining
		// rows are not run.
		ASSERT_TRUE(w);
		EXPECT_EQ(w->width(), c.w);
		EXPECT_EQ(w->height(), c.h);
	}
}

TEST_F(WidgetSizesGl, ImageDocumentsIgnoreTheWidgetKeys)
{
	const gui::widget_ptr image =
	    make(R"({"type": "image", "image": "quadrants_64x64.png", "x": 5, "y": 6, "id": "pic", "rotation": 90})");
	// The document asks for (5, 6), but an image widget leaves its position where it was.
	EXPECT_EQ(image->x(), 0);
	EXPECT_EQ(image->y(), 0);
	EXPECT_EQ(image->id(), "");
	// Rotation is among the keys the image reads itself. It is kept as a decimal, so 90 comes back
	// as 90.0.
	EXPECT_EQ(image->get_value("rotation").to_debug_string(), "90.0");
	// This field gives the picture's own width. In the table above a widget from a document
	// without size keys is 0 wide.
	EXPECT_EQ(image->get_value("image_width").as_int(), 64);
	// A document that gives a size but no image must fail with a value error.
	const std::string error = value_test::value_error([] { gui::image_widget(doc(R"({"image_width": 4})")); });
	EXPECT_EQ(error.find("(not a value error)"), std::string::npos) << error;
}

TEST_F(WidgetSizesGl, SectionScriptFieldsAndOwnEntries)
{
	const gui::widget_ptr w = make(R"({"type": "section", "name": "strip"})");
	w->set_value("scale", variant(2));
	EXPECT_EQ(w->get_value("scale").as_int(), 2);
	// A document without "name" is an entry, registered under its id.
	const gui::widget_ptr own =
	    make(R"({"type": "section", "id": "own", "image": "images/gui_64x64.png", "rect": [0, 0, 3, 5]})");
	EXPECT_EQ(own->id(), "own");
	// The corners of the rectangle are inclusive: columns 0 to 3 make a width of 4 and rows 0 to 5
	// a height of 6.
	EXPECT_EQ(own->width(), 4);
	EXPECT_EQ(own->height(), 6);
	EXPECT_EQ(gui_section::get("own")->height(), 6);
	// The failure names the section that was asked for, so a misspelt name can be found from the
	// message.
	EXPECT_NE(test_support::failure_of([] { gui::gui_section_widget("no_such_section"); }).find("no_such_section"),
	          std::string::npos);
}

TEST_F(WidgetSizesGl, FontLabelFields)
{
	// The font is looked up while the label is built, both from code and from a document, so each
	// function fails without a further call.
	for(const auto &make_unknown : std::vector<std::function<void()>>{
	        [] { gui::graphical_font_label("A", "nope", 1); },
	        [] { gui::graphical_font_label(doc(R"({"text": "A", "font": "nope", "size": 1})"), nullptr); },
	    }) {
		const std::string failure = test_support::failure_of(make_unknown);
		EXPECT_NE(failure.find("UNKNOWN FONT: nope"), std::string::npos) << failure;
	}
	boost::intrusive_ptr<gui::graphical_font_label> l(new gui::graphical_font_label(
	    doc(R"({"text": "A", "font": "door_label", "size": 2, "x": 100, "align_h": "center"})"), nullptr));
	// "A" at size 2 is (8 + 1) * 2 = 18 wide, and centring on x 100 gives 100 - 9 = 91.
	EXPECT_EQ(l->x(), 91);
	const std::string failure = test_support::failure_of([&] { l->set_value("font", variant("nope")); });
	EXPECT_NE(failure.find("UNKNOWN FONT: nope"), std::string::npos) << failure;
	// A refused font leaves the label as it was, with its old font and its old width.
	EXPECT_EQ(l->get_value("font").as_string(), "door_label");
	EXPECT_EQ(l->width(), 18);
	// Centred stays centred; common fields are not script fields here.
	l->set_value("text", variant("AB"));
	// The text is now 36 wide, and 100 - 18 = 82. The centre is taken from the requested x of 100
	// and not from the 91 worked out before.
	EXPECT_EQ(l->x(), 82);
	l->set_value("visible", variant::from_bool(false));
	l->set_value("xy", doc("[1, 1]"));
	EXPECT_TRUE(l->visible());
	// Had "xy" been accepted, y would be 1 here.
	EXPECT_EQ(l->y(), 0);
	// Null reads as size 0, which shrinks the label to nothing but leaves its text in place.
	l->set_value("size", variant());
	EXPECT_EQ(l->get_value("size").as_int(), 0);
	EXPECT_EQ(l->width(), 0);
	EXPECT_EQ(l->get_value("text").as_string(), "AB");
}
} // namespace
