// What the backend's files share inside one library: whether long work is running (the forms'
// mouse input is then ignored, their keys wait), the repaint after every input event, and the
// run's count of records read.
#pragma once

#include <cstdint>

namespace ui {
class Form;
}

namespace window {

class FormWindow;
struct KeyStroke;

// A key typed into a form while long work runs waits, and reaches the form (if it is still
// there) once the work is over: a person who types ahead loses nothing.
void QueueKey(ui::Form& form, const KeyStroke& key);

// The records a run has read so far, across its queries: each statement counts from zero, so a
// count that drops is a new statement whose rows add to the ones before.
class ReadCount {
public:
    int64_t Add(int64_t statementRows) {
        if (statementRows < last_) before_ += last_;
        last_ = statementRows;
        return before_ + statementRows;
    }

private:
    int64_t before_ = 0, last_ = 0;
};

bool Busy();
// Whether the form is the progress window's own (its Cancel takes input while the work runs).
bool IsProgressForm(const ui::Form& form);
// Asks the long work under way to stop (Escape in any window, the progress window's Cancel).
void CancelWork();
// Every window repaints (and takes the application's cursor); posted work and released forms
// run once the current event is over.
void RedrawAll();
void ScheduleIdle();
// The window of the topmost form shown (the parent of a new modal window), or nullptr.
FormWindow* TopWindow();

}  // namespace window
