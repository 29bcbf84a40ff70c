// The application object: exception dispatch, the message queue with deferred release, the
// forms on screen and the message boxes.
#include "platform/ui/application.h"

#include <algorithm>

#include "platform/rtl/exception.h"
#include "platform/ui/form.h"

namespace ui {

// A function-local static: built on the first call and destroyed at program exit, so every caller
// gets the same object.
Application& Application::Instance() {
    static Application app;
    return app;
}

Application::Application() { Name = "Application"; }

// Posted work is dropped without running, and the release list is emptied before the owned
// components go, so the free notifications that ReleaseForm registered find nothing left to erase.
Application::~Application() {
    queue_.clear();
    released_.clear();
    DestroyComponents();
}

void Application::CreateHandle() {
    // The handle is the object's own address: nonzero, which is all HandleAllocated tests, and
    // kept by later calls.
    if (!handle_) handle_ = reinterpret_cast<uintptr_t>(this);
}

// Without a handler the box goes through ShowMessageBox, so the error is recorded in Messages and
// answered by the user agent.
void Application::HandleException(Component* sender, const std::exception& e) {
    if (dynamic_cast<const rtl::EAbort*>(&e)) return;
    if (OnException) {
        OnException(sender, e);
        return;
    }
    MessageRecord m;
    m.kind = MsgKind::Error;
    m.caption = Title;
    m.text = e.what();
    ShowMessageBox(std::move(m));
}

// Exceptions not derived from std::exception are not caught here and leave Dispatch unchanged.
void Application::Dispatch(Component* sender, const std::function<void()>& action) {
    try {
        action();
    } catch (const ScriptError&) {
        throw;
    } catch (const std::exception& e) {
        try {
            HandleException(sender, e);
        } catch (const ScriptError&) {
            throw;
        } catch (const rtl::EAbort&) {
        } catch (const std::exception& second) {
            // The handler itself failed: its error is shown plainly, so neither vanishes silently
            // nor loops back into the handler.
            MessageRecord m;
            m.kind = MsgKind::Error;
            m.caption = Title;
            m.text = second.what();
            ShowMessageBox(std::move(m));
        }
    }
}

void Application::Post(std::function<void()> fn) { queue_.push_back(std::move(fn)); }

// The callable is moved out and popped before it runs, so work it posts lands in the queue and
// runs in this same pass; each item goes through Dispatch, so a failure in one does not stop the
// rest.
void Application::ProcessMessages() {
    while (!queue_.empty()) {
        auto fn = std::move(queue_.front());
        queue_.pop_front();
        Dispatch(this, fn);
    }
    // Released forms are freed only after all posted work has run, so that work can still use
    // them; each leaves the list before Free, and forms released meanwhile are freed by this loop
    // too.
    while (!released_.empty()) {
        Form* f = released_.front();
        released_.erase(released_.begin());
        Free(f);
    }
}

void Application::ReleaseForm(Form* form) {
    // Releasing a form twice keeps one entry and one notification.
    if (std::find(released_.begin(), released_.end(), form) != released_.end()) return;
    released_.push_back(form);
    // A form freed by other code before the loop gets to it leaves the list.
    form->AddFreeNotification([this, form] { std::erase(released_, form); });
}

bool Application::IsReleasing(const Form* form) const {
    return std::find(released_.begin(), released_.end(), form) != released_.end();
}

Form* Application::ActiveForm() const {
    // The top of the modal stack wins whatever its visibility; otherwise the most recently shown
    // form that is still visible.
    if (!modal_.empty()) return modal_.back();
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it)
        if ((*it)->Visible()) return *it;
    return nullptr;
}

std::vector<Form*> Application::VisibleForms() const {
    std::vector<Form*> out;
    for (auto* f : shown_)
        if (f->Visible()) out.push_back(f);
    return out;
}

void Application::PushModal(Form* f) { modal_.push_back(f); }
void Application::PopModal(Form* f) { std::erase(modal_, f); }

void Application::FormShown(Form* f) {
    // Erasing first keeps each form once and moves a re-shown form to the end, where ActiveForm
    // looks first.
    std::erase(shown_, f);
    shown_.push_back(f);
    if (windows_) windows_->FormShown(*f);
}

void Application::FormHidden(Form* f) {
    std::erase(shown_, f);
    if (windows_) windows_->FormHidden(*f);
}

void Application::Progress(const std::string& status) {
    // The thrown EAbort is discarded by Dispatch without any message box.
    if (windows_ && !windows_->KeepAlive(status)) throw rtl::EAbort();
}

void Application::EndProgress() {
    if (windows_) windows_->WorkDone();
}

int Application::ShowMessageBox(MessageRecord message) {
    // The record is listed before the user answers, and the answer is written back by index
    // because a box shown while answering may grow the vector and move its elements.
    messages_.push_back(message);
    size_t index = messages_.size() - 1;
    int answer = User().AnswerMessage(message);
    messages_[index].answer = answer;
    return answer;
}

// Cursor restore and EndProgress run from the destructor, so they happen during unwinding too;
// nested scopes restore in reverse order.
WorkScope::WorkScope() : saved_(App().Cursor) { App().Cursor = crHourGlass; }
WorkScope::~WorkScope() {
    App().Cursor = saved_;
    App().EndProgress();
}

CursorGuard::CursorGuard(int cursor) : saved_(App().Cursor) { App().Cursor = cursor; }
CursorGuard::~CursorGuard() { App().Cursor = saved_; }

}  // namespace ui
