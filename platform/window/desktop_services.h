// The services of the desktop: its clipboard, its beep, and the system's printers.
#pragma once

#include "platform/ui/services.h"

namespace window {

class DesktopClipboard : public ui::Clipboard {
public:
    std::string GetText() override;
    void SetText(const std::string& text) override;
};

class DesktopSound : public ui::Sound {
public:
    void Beep() override;
};

// The printers the system lists (lpstat), and the printer to a file last, as the report's
// printing device knows them, so the name chosen in the dialog is the one it prints to.
class SystemPrinters : public ui::Printers {
public:
    std::vector<std::string> Names() override;
    int DefaultIndex() override;
};

void InstallDesktopServices(ui::Services& services);

}  // namespace window
