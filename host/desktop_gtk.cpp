// The desktop through the window backend: the libraries are told to show their forms as windows,
// the host's own forms become windows in this process's copy of the UI model, and the loop runs
// until the last window of the process is closed.
#include <cstdlib>
#include <string>

#include "host/desktop.h"
#include "platform/rtl/plugin_abi.h"
#include "platform/window/desktop.h"

namespace host {
namespace {

class WindowDesktop : public Desktop {
public:
    ~WindowDesktop() override {
        window::UninstallDesktop();
        ::unsetenv(rtl::kDesktopEnv);
    }
    void PrepareLibraries() override { ::setenv(rtl::kDesktopEnv, "1", 1); }
    void AttachHost() override {}  // installed when the desktop was opened
    void RunUntilAllClosed() override { window::RunWhileWindowsShown(); }
};

}  // namespace

std::unique_ptr<Desktop> OpenDesktop(std::string& why) {
    // Opened before any library loads, so a display that cannot be reached stops the run cleanly.
    if (!window::InstallDesktop()) {
        const char* x = std::getenv("DISPLAY");
        const char* w = std::getenv("WAYLAND_DISPLAY");
        why = std::string("não foi possível abrir a tela ") + (x && *x ? x : w ? w : "") +
              "; confira DISPLAY (ou WAYLAND_DISPLAY), ou rode sem janelas com --script ROTEIRO ou --headless";
        return nullptr;
    }
    return std::make_unique<WindowDesktop>();
}

}  // namespace host
