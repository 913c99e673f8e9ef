#pragma once
// The full-screen statistics page of the level editor, opened from
// "Details..." of its "Statistics" menu and run modally until Enter or
// Escape. It shows its title only and changes nothing.

#include <boost/intrusive_ptr.hpp>

#include "editor/editor_panels.hpp"
#include "gui/dialog.hpp"

class editor;

namespace editor_dialogs
{
class editor_stats_dialog : public editor_panels::stats_dialog
{
public:
	explicit editor_stats_dialog(editor &e);
	~editor_stats_dialog() override;
	void init();

private:
	editor &editor_;
};

// The page for the menu to run with show_modal.
boost::intrusive_ptr<gui::dialog> make_editor_stats_dialog(editor &e);
} // namespace editor_dialogs
