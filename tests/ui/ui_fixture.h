// Shared fixture of the ui tests: the sample form with handlers that log what ran, and an
// application that is emptied after each test.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/form_data.h"
#include "platform/ui/menu.h"
#include "platform/ui/script.h"

// Reads the whole file in binary mode. A file that cannot be opened yields an empty string.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The handlers are bound by name before LoadFormData runs, because the form data refers to them by
// name and loading fails on a handler that is not bound.
class SampleForm : public ui::Form {
public:
    explicit SampleForm(ui::Component* owner) : ui::Form(owner) {
        // log returns a handler that appends a fixed label to events, the trace the focus and key
        // tests compare.
        auto log = [this](const char* what) { return [this, what](ui::Component*) { events.push_back(what); }; };
        Bind("B_BuscaClick", [this](ui::Component*) {
            events.push_back("busca");
            if (onBusca) onBusca();
        });
        Bind("edtCodigoEnter", log("enter edtCodigo"));
        Bind("edtCodigoExit", [this](ui::Component*) {
            events.push_back("exit edtCodigo");
            // With keepCodigo set, leaving edtCodigo pulls the focus straight back. The focus
            // tests use this to check that the move is cancelled.
            if (keepCodigo) edtCodigo()->SetFocus();
        });
        Bind("edtNomeEnter", log("enter edtNome"));
        Bind("edtNomeExit", log("exit edtNome"));
        Bind("ckbOpcaoClick", log("ckbOpcao"));
        Bind("Imprime1Click", log("imprime"));
        BindKey("edtCodigoKeyDown", [this](ui::Component*, ui::Key& key, unsigned) {
            if (key == 114) Find<ui::SpeedButton>("B_Busca")->Click();  // F3 opens the search
        });
        // RELP_TEST_DATA names the folder of test data. Every component the tests look up by name
        // comes from sample.form, not from this constructor.
        ui::LoadFormData(*this, ReadFile(std::string(RELP_TEST_DATA) + "/sample.form"));
        // Popup can only be looked up after the data is loaded, since the menu is created by it.
        Popup = Find<ui::PopupMenu>("PopupMenu1");
    }
    ui::Edit* edtCodigo() { return Find<ui::Edit>("edtCodigo"); }
    ui::Edit* edtNome() { return Find<ui::Edit>("edtNome"); }
    std::vector<std::string> events;
    bool keepCodigo = false;
    std::function<void()> onBusca;
};

class UiTest : public ::testing::Test {
protected:
    // Undoes everything a test can leave on the shared application. It detaches the scripted user,
    // drops the exception handler, frees every form and runs pending messages so released forms go
    // too. It then clears the recorded boxes and installs a fresh recording clipboard and sound.
    void TearDown() override {
        ui::App().SetUser(nullptr);
        ui::App().OnException = nullptr;
        ui::App().DestroyComponents();
        ui::App().ProcessMessages();
        ui::App().ClearMessages();
        ui::GetServices().clipboard = std::make_unique<ui::RecordingClipboard>();
        ui::GetServices().sound = std::make_unique<ui::RecordingSound>();
    }
    // The cast holds because TearDown installs a RecordingSound as the sound service.
    int Beeps() { return static_cast<ui::RecordingSound&>(*ui::GetServices().sound).beeps; }
    SampleForm* ShowSample() {
        auto* f = ui::CreateForm<SampleForm>(&ui::App());
        f->Show();
        return f;
    }
    // Runs a script against the forms on screen.
    void Play(const std::string& script) {
        ui::ScriptedUser user(script);
        user.Attach();
        user.RunAll();
    }
};
