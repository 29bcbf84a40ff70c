// The progress window of long work on the UI thread: between two steps of the work the event loop
// runs (windows repaint, the busy cursor shows), the window says what is being done, and its
// Cancel button or Escape asks the work to stop.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

namespace ui {
class Form;
class Label;
}  // namespace ui

namespace window {

class FormWindow;

class Progress {
public:
    Progress();
    ~Progress();
    // One step of the work; false once the user asked to stop.
    bool Step(const std::string& status);
    void Done();
    void Cancel() { cancelled_ = running_; }
    bool Running() const { return running_; }
    bool IsProgressForm(const ui::Form* f) const { return f == form_.get(); }
    const ui::Form* Form() const { return form_.get(); }
    // What the last step said (kept once the work is over).
    const std::string& Status() const { return status_; }

private:
    void Pump();
    std::unique_ptr<ui::Form> form_;
    ui::Label* label_ = nullptr;
    std::unique_ptr<FormWindow> window_;
    std::string status_;
    bool running_ = false, cancelled_ = false;
    gint64 started_ = 0, lastPump_ = 0;
};

}  // namespace window
