// The dialogs the desktop user answers: message boxes and the print dialog as model forms shown in
// the backend's windows, the save dialog as the desktop's own file chooser.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/services.h"

namespace ui {
class Form;
}

namespace window {

// The message box's form: its text, its buttons in the usual order (the first one the default,
// Enter on it; Cancel, else No, else the only button, on Escape), Portuguese captions.
std::unique_ptr<ui::Form> BuildMessageForm(const ui::MessageRecord& message);
int RunMessageBox(const ui::MessageRecord& message);

// The print dialog's form: the printers of the Printers service, all pages or a range, copies.
std::unique_ptr<ui::Form> BuildPrintForm(const ui::PrintDialogRequest& request);
// Reads the form back into the request; the error text of a bad entry, or "" when it is good.
std::string ReadPrintForm(ui::Form& form, ui::PrintDialogRequest& request);
bool RunPrintDialog(ui::PrintDialogRequest& request);

std::optional<std::string> RunSaveDialog(const ui::SaveDialogRequest& request);

}  // namespace window
