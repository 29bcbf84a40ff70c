// The desktop as the host sees it: what makes the libraries show their forms as windows, the
// host's own forms on the screen, and the windows' loop. The window backend fills it in.
#pragma once

#include <memory>
#include <string>

namespace host {

class Desktop {
public:
    virtual ~Desktop() = default;
    // Before the libraries load: tells them (the way the script reaches them) to show their forms
    // as windows and to answer their dialogs through the person at the display.
    virtual void PrepareLibraries() = 0;
    // The host's own forms become windows too, from here on.
    virtual void AttachHost() = 0;
    // Runs the windows' loop on this thread until no window of the process is open.
    virtual void RunUntilAllClosed() = 0;
};

// The desktop at the display the environment names; nullptr, with why set to a message for the
// user, when there is none to open.
std::unique_ptr<Desktop> OpenDesktop(std::string& why);

}  // namespace host
