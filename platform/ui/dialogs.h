// Save and print dialogs as form components: their settings are form data, Execute asks the user.
#pragma once

#include <string>

#include "platform/ui/component.h"
#include "platform/ui/services.h"

namespace ui {

class SaveDialog : public Component {
public:
    using Component::Component;
    const char* ClassName() const override { return "TSaveDialog"; }
    std::string Title, Filter, DefaultExt, InitialDir, FileName;
    // True when the user chose a file (FileName then holds it, with DefaultExt added if missing).
    bool Execute();
    bool SetProperty(const std::string& name, const std::string& value) override;
};

class PrintDialog : public Component {
public:
    using Component::Component;
    const char* ClassName() const override { return "TPrintDialog"; }
    bool PageNumbers = false;  // the user may choose a page range
    int FromPage = 0, ToPage = 0, MinPage = 0, MaxPage = 0, Copies = 1;
    std::string Printer;  // the chosen printer after Execute
    bool Execute();
    bool SetProperty(const std::string& name, const std::string& value) override;
};

}  // namespace ui
