// What the forms ask of the desktop, as replaceable interfaces with recording defaults: the user
// (message boxes, save and print dialogs, modal forms), the clipboard, the beep, the printer list
// and opening a file with the desktop's default application.
#pragma once

#include <functional>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Form;

enum class MsgKind { Warning, Information, Error, Confirmation, Custom };

// Button bits of a message box.
enum MsgButtons : unsigned { mbOK = 1, mbCancel = 2, mbYes = 4, mbNo = 8, mbAbort = 16, mbRetry = 32, mbIgnore = 64 };

struct MessageRecord {
    MsgKind kind = MsgKind::Information;
    std::string caption;
    std::string text;
    unsigned buttons = mbOK;
    int answer = 0;  // the modal result the user gave
};

struct SaveDialogRequest {
    std::string title, filter, defaultExt, initialDir, fileName;
};

struct PrintDialogRequest {
    int fromPage = 0, toPage = 0, minPage = 0, maxPage = 0;
    bool pageNumbers = false;
    int copies = 1;
    std::string printer;
};

// The person in front of the forms. The scripted user (script.h) is one; tests may write others.
class UserAgent {
public:
    virtual ~UserAgent() = default;
    // Answers a message box with a modal result (one of its buttons).
    virtual int AnswerMessage(const MessageRecord& message) = 0;
    // Works the modal form until its ModalResult is set (or it is closed).
    virtual void RunModal(Form& form) = 0;
    // The chosen file, or nothing when the user cancels.
    virtual std::optional<std::string> AnswerSaveDialog(const SaveDialogRequest& request) = 0;
    // True to print; the request may be changed (printer, pages, copies).
    virtual bool AnswerPrintDialog(PrintDialogRequest& request) = 0;
    // Long work goes on behind the modal form already shown with what the work made so far (a
    // preview's first pages): between two steps of the work the user may look at it. A desktop
    // runs its events there anyway; the scripted user plays the steps that only look.
    virtual void WhileWorking(Form& form) { (void)form; }
};

// Without a user: message boxes take their first button, modal forms close with mrCancel at
// once, save and print dialogs are cancelled.
class AbsentUser : public UserAgent {
public:
    int AnswerMessage(const MessageRecord& message) override;
    void RunModal(Form& form) override;
    std::optional<std::string> AnswerSaveDialog(const SaveDialogRequest&) override { return std::nullopt; }
    bool AnswerPrintDialog(PrintDialogRequest&) override { return false; }
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string& text) = 0;
};

class RecordingClipboard : public Clipboard {
public:
    std::string GetText() override { return text; }
    void SetText(const std::string& t) override { text = t; ++writes; }
    std::string text;
    int writes = 0;
};

class Sound {
public:
    virtual ~Sound() = default;
    virtual void Beep() = 0;
};

class RecordingSound : public Sound {
public:
    void Beep() override { ++beeps; }
    int beeps = 0;
};

class Printers {
public:
    virtual ~Printers() = default;
    virtual std::vector<std::string> Names() = 0;
    virtual int DefaultIndex() = 0;  // -1 without printers
};

class FixedPrinters : public Printers {
public:
    std::vector<std::string> Names() override { return names; }
    int DefaultIndex() override { return names.empty() ? -1 : defaultIndex; }
    std::vector<std::string> names{"Impressora padrão"};
    int defaultIndex = 0;
};

// Opens a file with the desktop's default application.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    virtual bool Open(const std::string& path) = 0;
};

class RecordingOpener : public FileOpener {
public:
    bool Open(const std::string& path) override { opened.push_back(path); return true; }
    std::vector<std::string> opened;
};

// Starts `command path` (no shell, so the path is never interpreted; no secret variable in its
// environment) and returns at once: true when the program started, false when it could not. The
// application may run for as long as the user keeps it open; nothing waits for it.
class SpawnOpener : public FileOpener {
public:
    explicit SpawnOpener(std::string command = "xdg-open") : command_(std::move(command)) {}
    bool Open(const std::string& path) override;

private:
    std::string command_;
};

// The desktop's opener: the default application for the file, else the office suite.
class DesktopOpener : public FileOpener {
public:
    bool Open(const std::string& path) override;
};

struct Services {
    std::unique_ptr<Clipboard> clipboard = std::make_unique<RecordingClipboard>();
    std::unique_ptr<Sound> sound = std::make_unique<RecordingSound>();
    std::unique_ptr<Printers> printers = std::make_unique<FixedPrinters>();
    std::unique_ptr<FileOpener> opener = std::make_unique<RecordingOpener>();
    // The component pack's own texts (its grids' and date edits'), looked up by key; empty: the
    // built-in texts. The data module installs its localizer here.
    std::function<std::string(const std::string& key, const std::string& fallback)> packTexts;
};

// The services of the application object.
Services& GetServices();
void Beep();
// A text of the component pack in the active localizer's language, else the built-in one.
std::string PackText(const std::string& key, const std::string& fallback);

// Message boxes, as the forms call them. Each is recorded by the application and answered by
// its user; the result is the modal result of the button chosen.
int MessageDlg(const std::string& text, MsgKind kind, unsigned buttons = mbOK, const std::string& caption = "");
void ShowMessage(const std::string& text);
// Save and print dialogs through the user.
std::optional<std::string> ExecuteSaveDialog(const SaveDialogRequest& request);
bool ExecutePrintDialog(PrintDialogRequest& request);

}  // namespace ui
