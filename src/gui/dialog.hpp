#pragma once
// A dialog built from a dialog document, as scripts make and show it.
//
// This is the part of the widget core that script functions need: building
// a dialog from its document with the object whose formulas it runs
// against, finding dialog files across the modules, and a modal loop that
// ends on Enter (closed) or Escape (cancelled). Widgets and drawing belong
// to the widget core proper.

#include <string>

#include "functions/dialog_services.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant.hpp"

namespace gui
{
class dialog : public dialog_services::modal_dialog
{
public:
	// The context (may be null) is shared while the dialog lives.
	dialog(const variant &document, game_logic::formula_callable *context);

	// The path of a dialog file under "data/dialog/" in the modules (the
	// top module's "abbreviation:name" first, then the bare name). A name
	// that no module has fails an assertion.
	static std::string get_dialog_file(const std::string &name);

	// Runs until the dialog is closed or cancelled. Without video nothing
	// can be shown: the dialog reports that and counts as cancelled.
	void show_modal() override;
	bool cancelled() const override { return cancelled_; }

	const variant &document() const { return document_; }
	const game_logic::formula_callable *context() const { return context_.get(); }

	variant get_value(const std::string &key) const override;

protected:
	void close() { cancelled_ = false; }
	void cancel() { cancelled_ = true; }

private:
	variant document_;
	game_logic::callable_ref context_;
	bool cancelled_ = false;
};
} // namespace gui
