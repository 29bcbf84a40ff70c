// The entry points of the desktop backend: a library installs the desktop as its forms' user and
// window system, a host runs the event loop while windows stay open beside it.
#pragma once

#include <string>

namespace ui {
class Form;
}

namespace window {

// Installs the desktop (GTK on the display of DISPLAY or WAYLAND_DISPLAY) as the application's
// user and window system, with the desktop's clipboard, beep and printer list. False when no
// display can be opened; the user and services then stay as they were.
bool InstallDesktop();
// Closes this library's windows and gives its forms back to the absent user; a library calls it
// before it is unloaded, so no window keeps calling into unloaded code.
void UninstallDesktop();
// Whether InstallDesktop succeeded in this library.
bool DesktopInstalled();
// Runs the events waiting in the loop (a test between two steps of real input), then returns.
void ProcessPendingEvents();
// Where the form's client area lies on the screen, once its window is shown; false otherwise.
bool FormScreenOrigin(const ui::Form& form, int& x, int& y);
// What the progress window of the last long work said ("" before any).
std::string LastProgressStatus();

// Runs the event loop while any window of the process is shown (a modeless report form beside
// the host's window); returns at once when none is.
void RunWhileWindowsShown();

}  // namespace window
