// What the backend's files share inside one library: whether long work is running (input to the
// forms is then ignored), and the repaint after every input event.
#pragma once

namespace window {

class FormWindow;

bool Busy();
// Asks the long work under way to stop (Escape in any window, the progress window's Cancel).
void CancelWork();
// Every window repaints (and takes the application's cursor); posted work and released forms
// run once the current event is over.
void RedrawAll();
void ScheduleIdle();
// The window of the topmost form shown (the parent of a new modal window), or nullptr.
FormWindow* TopWindow();

}  // namespace window
