// Default services, the file opener that starts a program without waiting for it, and the message-box and dialog entry points.
#include "platform/ui/services.h"

#include "platform/rtl/child_process.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace ui {

// The buttons are tried in this fixed order, not in bit order: yes|no|cancel answers mrYes, and a
// box with none of these bits answers mrOk.
int AbsentUser::AnswerMessage(const MessageRecord& m) {
    static const std::pair<unsigned, int> order[] = {{mbOK, mrOk},   {mbYes, mrYes},     {mbNo, mrNo},
                                                     {mbCancel, mrCancel}, {mbAbort, mrAbort},
                                                     {mbRetry, mrRetry}, {mbIgnore, mrIgnore}};
    for (auto& [bit, r] : order)
        if (m.buttons & bit) return r;
    return mrOk;
}

// The form ends at once with mrCancel, so code after ShowModal sees a cancel.
void AbsentUser::RunModal(Form& form) { form.SetModalResult(mrCancel); }

// Without an installed lookup, the built-in fallback text is returned.
std::string PackText(const std::string& key, const std::string& fallback) {
    const auto& texts = GetServices().packTexts;
    return texts ? texts(key, fallback) : fallback;
}

bool SpawnOpener::Open(const std::string& path) { return rtl::StartDetached({command_, path}); }

// True means only that a program started, not that it opened the file; soffice is tried only when
// xdg-open cannot start.
bool DesktopOpener::Open(const std::string& path) {
    if (SpawnOpener("xdg-open").Open(path)) return true;
    return SpawnOpener("soffice").Open(path);
}

Services& GetServices() { return App().GetServices(); }

void Beep() { GetServices().sound->Beep(); }

// A buttons value of 0 becomes a lone OK button; the application records the box and its user
// answers it.
int MessageDlg(const std::string& text, MsgKind kind, unsigned buttons, const std::string& caption) {
    MessageRecord m;
    m.kind = kind;
    m.text = text;
    m.buttons = buttons ? buttons : mbOK;
    m.caption = caption;
    return App().ShowMessageBox(std::move(m));
}

void ShowMessage(const std::string& text) { MessageDlg(text, MsgKind::Custom, mbOK); }

// Both dialogs go to the application's current user, so the absent or scripted user answers them
// the same way.
std::optional<std::string> ExecuteSaveDialog(const SaveDialogRequest& request) {
    return App().User().AnswerSaveDialog(request);
}

bool ExecutePrintDialog(PrintDialogRequest& request) { return App().User().AnswerPrintDialog(request); }

}  // namespace ui
