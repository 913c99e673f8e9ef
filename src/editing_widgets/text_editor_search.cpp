// The text editor's search: the matches of a case-insensitive regular
// expression, the cursor moved to the next one, and replacing them; and the
// "textedit" utility, a file shown under a search field.

#include "editing_widgets/text_editor_widget.hpp"

#include <algorithm>
#include <iostream>
#include <string>
#include <utility>

#include <boost/regex.hpp>

#include "core/filesystem.hpp"
#include "core/test_registry.hpp"
#include "editing_widgets/code_editor_widget.hpp"
#include "graphics/raster.hpp"
#include "gui/dialog.hpp"

namespace gui
{
void text_editor_widget::calculate_search_matches()
{
	search_matches_.clear();
	if(search_.empty()) {
		return;
	}
	try {
		const boost::regex re(search_, boost::regex::perl | boost::regex::icase);
		for(int row = 0; row != int(rows_.size()); ++row) {
			const char *const line = rows_[row].c_str();
			const char *const end = line + std::char_traits<char>::length(line);
			int start = 0;
			boost::cmatch m;
			while(boost::regex_search(line + start, end, m, re)) {
				const int p = int(m[0].first - (line + start));
				const int n = int(m[0].length());
				search_matches_.push_back({position(row, start + p), position(row, start + p + n)});
				if(p + n == 0) {
					break;
				}
				start += p + n;
			}
		}
	} catch(const boost::regex_error &) {
		// An invalid or too complex pattern keeps what was found.
	}
}

void text_editor_widget::set_search(const std::string &term)
{
	search_ = term;
	calculate_search_matches();
	if(search_matches_.empty()) {
		return;
	}
	const position cursor(cursor_row_, cursor_col_);
	const auto found = std::lower_bound(search_matches_.begin(), search_matches_.end(), std::make_pair(cursor, cursor));
	const position begin = found == search_matches_.end() ? search_matches_.front().first : found->first;
	place_cursor(begin);
	on_move_cursor(false);
}

void text_editor_widget::next_search_match()
{
	if(search_matches_.empty()) {
		return;
	}
	++cursor_col_;
	set_anchor_to_cursor();
	set_search(search_);
}

void text_editor_widget::replace(const std::string &replace_with)
{
	last_op_ = nullptr;
	save_undo_state();
	for(auto m = search_matches_.rbegin(); m != search_matches_.rend(); ++m) {
		if(m->first.first != m->second.first) {
			continue;
		}
		std::string &row = rows_[m->first.first];
		row.replace(m->first.second, m->second.second - m->first.second, replace_with);
	}
	on_change();
}
} // namespace gui

namespace
{
void textedit_search_changed(const gui::text_editor_widget_ptr &entry, const gui::text_editor_widget_ptr &editor)
{
	editor->set_search(entry->text());
}
} // namespace

// A file in a full-screen code editor under a search field; nothing is
// written back.
VIDEO_UTILITY(textedit)
{
	if(args.size() != 1) {
		std::cerr << "textedit usage: <filename>\n";
		return;
	}
	const std::string contents = sys::read_file(args[0]);
	if(contents.empty()) {
		std::cerr << "Could not read file (" << args[0] << ")\n";
		return;
	}
	const gui::text_editor_widget_ptr entry(new gui::text_editor_widget(120));
	const gui::text_editor_widget_ptr editor(new gui::code_editor_widget(600, 400));
	editor->set_text(contents);
	gui::text_editor_widget *const search = entry.get();
	entry->set_on_change_handler([search, editor]() { textedit_search_changed(search, editor); });
	entry->set_on_enter_handler([editor]() { editor->next_search_match(); });
	const boost::intrusive_ptr<gui::dialog> d(
	    new gui::dialog(0, 0, graphics::screen_width(), graphics::screen_height()));
	d->add_widget(entry, 10, 10);
	d->add_widget(editor, 10, 30);
	d->show_modal();
}

// The search the editor relies on. Finding nothing is a failure too.
UNIT_TEST(test_regex)
{
	const std::string text = "abcdefg";
	const boost::regex re("cde", boost::regex::perl);
	boost::smatch match;
	const bool found = boost::regex_search(text, match, re);
	CHECK(found, "\"cde\" not found in \"" << text << "\"");
	CHECK_EQ(match.size(), 1u);
	CHECK_EQ(match.position(), 2);
	CHECK_EQ(match.length(), 3);
}
