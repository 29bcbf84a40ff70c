// A person who lets every window by: each modal window (the preview) is noted and closed, every
// message answered with OK, every print dialog noted and cancelled.
#pragma once

#include "platform/ui/form.h"
#include "platform/ui/script.h"
#include "platform/ui/services.h"

class QuietUser : public ui::ScriptedUser {
public:
    QuietUser() : ui::ScriptedUser("") { Attach(); }
    void RunModal(ui::Form& form) override {
        ++modals;
        if (form.ModalResult() == ui::mrNone) form.SetModalResult(ui::mrCancel);
    }
    int AnswerMessage(const ui::MessageRecord&) override { return ui::mrOk; }
    bool AnswerPrintDialog(ui::PrintDialogRequest&) override {
        ++dialogs;
        return false;
    }
    int modals = 0, dialogs = 0;
};
