#pragma once
// What the dialog script functions need of dialogs: building one from its
// document, finding dialog files, and running one modally.
//
// Dialogs belong to the widget core, which sits above the script functions:
// its dialog derives from modal_dialog and it installs the dialog factory at
// static initialisation. Nothing here draws or owns a dialog.

#include <string>

#include "values/formula_callable.hpp"

class variant;

namespace dialog_services
{
class modal_dialog : public virtual game_logic::formula_callable
{
public:
	// Runs until the dialog is closed or cancelled.
	virtual void show_modal() = 0;
	virtual bool cancelled() const = 0;
};

class dialog_factory
{
public:
	virtual ~dialog_factory() = default;
	// The path of the named dialog file across the modules; fails an
	// assertion when no module has it.
	virtual std::string dialog_file(const std::string &name) const = 0;
	// A new dialog over the document, sharing the context (may be null).
	virtual modal_dialog *create(const variant &document, game_logic::formula_callable *context) const = 0;
};

// Filled once by the widget core (gui/dialog) at static initialisation; null
// without it, and then the dialog functions fail an assertion.
const dialog_factory *&factory();
} // namespace dialog_services
