// ui::Application: the library's application object. It owns forms and data modules, keeps the
// window handle and the exception handler, the message queue (where released forms are freed),
// the stack of modal forms, the screen cursor, the services and the user.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/component.h"
#include "platform/ui/services.h"

namespace ui {

class Form;
class PopupMenu;

// The desktop the forms are shown on, when there is one (the window backend installs it): it
// opens and closes a window per shown form, opens popup menus, and lets its event loop run
// between the steps of long work on the one UI thread.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    virtual void FormShown(Form& form) = 0;
    virtual void FormHidden(Form& form) = 0;
    // The model changed outside an input event (a step of long work): repaint.
    virtual void Invalidate() = 0;
    // Opens the popup menu at (x, y) of the form's client area; the user then picks an item.
    virtual void ShowPopupMenu(PopupMenu& menu, Form& form, int x, int y) = 0;
    // Runs pending events while long work goes on and shows `status` in the progress window;
    // false once the user asked to stop the work.
    virtual bool KeepAlive(const std::string& status) = 0;
    // Long work has ended: the progress window closes, input goes back to the forms.
    virtual void WorkDone() = 0;
};

// A failure of the scripted user; never handed to the exception handler.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Application : public Component {
public:
    // One per library: the ui layer is linked statically into each plug-in.
    static Application& Instance();
    Application();
    ~Application() override;
    const char* ClassName() const override { return "TApplication"; }

    // Window handle; created by the frame on DBSync.
    void CreateHandle();
    bool HandleAllocated() const { return handle_ != 0; }
    uintptr_t Handle() const { return handle_; }
    std::string ExeName;  // path of the host executable (the frame reads files next to it)
    std::string Title;

    // The exception handler; without one, the error text is shown in an error message box.
    std::function<void(Component* sender, const std::exception& e)> OnException;
    // What every event dispatch does with an exception that escapes a handler: the silent abort
    // is swallowed, a script failure goes on to the script's caller, the rest reaches OnException.
    void HandleException(Component* sender, const std::exception& e);
    // Runs one user action (a script step, a key, a click) as the message loop would.
    void Dispatch(Component* sender, const std::function<void()>& action);

    // The message queue: posted work and released forms run when control returns to the loop.
    void Post(std::function<void()> fn);
    void ProcessMessages();
    void ReleaseForm(Form* form);
    bool IsReleasing(const Form* form) const;

    // Forms on screen: the modal stack and modeless forms in showing order.
    Form* ActiveForm() const;
    const std::vector<Form*>& ModalStack() const { return modal_; }
    std::vector<Form*> VisibleForms() const;
    void PushModal(Form* f);
    void PopModal(Form* f);
    void FormShown(Form* f);
    void FormHidden(Form* f);

    int Cursor = 0;  // screen cursor (crHourGlass while working)
    // The language of the run (1 Portuguese, 2 Spanish, 3 English), which the texts of the window
    // system's own dialogs follow; the language dispatcher keeps it.
    int Language = 1;

    // The desktop (not owned); nullptr: headless, forms live only in the model.
    void SetWindowSystem(WindowSystem* w) { windows_ = w; }
    WindowSystem* Windows() const { return windows_; }
    // A step of long work on the UI thread: the desktop repaints and shows `status`; throws the
    // silent abort (rtl::EAbort) when the user cancelled the work. Headless it does nothing.
    void Progress(const std::string& status);
    // The end of long work (also on failure): see WorkScope.
    void EndProgress();
    // The form that shows long work itself while it runs (a preview whose pages join it as they
    // are laid out): it takes input between the work's steps, and no progress window covers it.
    void SetWorkForm(Form* f) { workForm_ = f; }
    Form* WorkForm() const { return workForm_; }

    Services& GetServices() { return services_; }
    UserAgent& User() { return user_ ? *user_ : absent_; }
    // The user (not owned); nullptr restores the absent user.
    void SetUser(UserAgent* user) { user_ = user; }

    // Every message box shown, in order.
    const std::vector<MessageRecord>& Messages() const { return messages_; }
    void ClearMessages() { messages_.clear(); }
    int ShowMessageBox(MessageRecord message);

private:
    uintptr_t handle_ = 0;
    std::deque<std::function<void()>> queue_;
    std::vector<Form*> released_;
    std::vector<Form*> modal_;
    std::vector<Form*> shown_;
    Services services_;
    UserAgent* user_ = nullptr;
    AbsentUser absent_;
    WindowSystem* windows_ = nullptr;
    Form* workForm_ = nullptr;
    std::vector<MessageRecord> messages_;
};

inline Application& App() { return Application::Instance(); }

// Long work for the lifetime of the object: the busy cursor, and the progress window closed at
// the end, also on failure.
class WorkScope {
public:
    WorkScope();
    ~WorkScope();
    WorkScope(const WorkScope&) = delete;
    WorkScope& operator=(const WorkScope&) = delete;

private:
    int saved_;
};

// Cursor set for the lifetime of the object, restored also on failure.
class CursorGuard {
public:
    explicit CursorGuard(int cursor);
    ~CursorGuard();
    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;

private:
    int saved_;
};

}  // namespace ui
