// Default services, the spawn-based file opener, and the message-box and dialog entry points.
#include "platform/ui/services.h"

#include <spawn.h>
#include <sys/wait.h>

#include "platform/ui/application.h"
#include "platform/ui/form.h"

extern char** environ;

namespace ui {

int AbsentUser::AnswerMessage(const MessageRecord& m) {
    static const std::pair<unsigned, int> order[] = {{mbOK, mrOk},   {mbYes, mrYes},     {mbNo, mrNo},
                                                     {mbCancel, mrCancel}, {mbAbort, mrAbort},
                                                     {mbRetry, mrRetry}, {mbIgnore, mrIgnore}};
    for (auto& [bit, r] : order)
        if (m.buttons & bit) return r;
    return mrOk;
}

void AbsentUser::RunModal(Form& form) { form.SetModalResult(mrCancel); }

std::string PackText(const std::string& key, const std::string& fallback) {
    const auto& texts = GetServices().packTexts;
    return texts ? texts(key, fallback) : fallback;
}

bool SpawnOpener::Open(const std::string& path) {
    std::string cmd = command_;
    std::string arg = path;
    char* argv[] = {cmd.data(), arg.data(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, cmd.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool DesktopOpener::Open(const std::string& path) {
    if (SpawnOpener("xdg-open").Open(path)) return true;
    return SpawnOpener("soffice").Open(path);
}

Services& GetServices() { return App().GetServices(); }

void Beep() { GetServices().sound->Beep(); }

int MessageDlg(const std::string& text, MsgKind kind, unsigned buttons, const std::string& caption) {
    MessageRecord m;
    m.kind = kind;
    m.text = text;
    m.buttons = buttons ? buttons : mbOK;
    m.caption = caption;
    return App().ShowMessageBox(std::move(m));
}

void ShowMessage(const std::string& text) { MessageDlg(text, MsgKind::Custom, mbOK); }

std::optional<std::string> ExecuteSaveDialog(const SaveDialogRequest& request) {
    return App().User().AnswerSaveDialog(request);
}

bool ExecutePrintDialog(PrintDialogRequest& request) { return App().User().AnswerPrintDialog(request); }

}  // namespace ui
