#pragma once
// A module's description, full screen: a new module's identifier, and the
// display name, file-name prefix and included modules of a new or existing
// one. Nothing changes while it is open; on_exit, after a confirmation,
// writes "module.cfg" (keeping the keys the dialog does not show), makes a
// new module's folders and start-up documents, and reloads the module stack.
//
// Main thread only.

#include <string>
#include <vector>

#include "core/module.hpp"
#include "editing_widgets/text_editor_widget.hpp"
#include "editor/editor_panels.hpp"
#include "gui/widget.hpp"

class editor;

namespace editor_dialogs
{
class editor_module_properties_dialog : public editor_panels::module_properties_dialog
{
public:
	// A new module.
	explicit editor_module_properties_dialog(editor &e);
	// The module of that identifier.
	editor_module_properties_dialog(editor &e, const std::string &id);
	~editor_module_properties_dialog() override;

	void init();
	void change_id(const gui::text_editor_widget_ptr &editor);
	void change_name(const gui::text_editor_widget_ptr &editor);
	void change_prefix(const gui::text_editor_widget_ptr &editor);
	void change_module_includes();
	void execute_change_module_includes(const std::vector<std::string> &choices, int index);
	void remove_module_include(const std::string &name);
	// False, with the reason shown, when the file could not be written.
	bool save_module_properties();
	// A new module whole, made beside its place and moved there in one
	// step: its "module.cfg", folders, title screen and start-up documents.
	// False, with the reason shown, when it could not be made (nothing is
	// left then).
	bool create_module();
	// Applies a confirmed dialog once: the title screen's level name, or ""
	// when nothing was applied. Later calls give the same name again.
	std::string on_exit() override;

	// Why a confirmation is refused; "" when it is not.
	std::string refusal() const;
	// Enter confirms: a refused confirmation shows its reason and the
	// dialog stays open.
	bool handle_event(const SDL_Event &event, bool claimed) override;
	void confirm();

	const module::module_record &module_record() const { return module_; }
	const gui::widget_ptr &context_menu() const { return context_menu_; }
	const std::string &message() const { return message_; }
	const std::vector<gui::text_editor_widget_ptr> &text_boxes() const { return boxes_; }

private:
	void show_message(const std::string &text);
	bool write_module_cfg(const std::string &root);
	bool write_skeleton(const std::string &root);

	bool new_module_;
	editor &editor_;
	gui::widget_ptr context_menu_;
	module::module_record module_;
	std::vector<std::string> installed_modules_;
	// The text boxes in the order shown (identifier when new, name, prefix).
	std::vector<gui::text_editor_widget_ptr> boxes_;
	std::string message_;
	bool applied_ = false;
	std::string result_;
};
} // namespace editor_dialogs
