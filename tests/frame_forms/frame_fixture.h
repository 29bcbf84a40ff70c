// Shared pieces of the frame tests: emptying the application after each test and playing a script.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/script.h"

class FrameTest : public ::testing::Test {
protected:
    void TearDown() override {
        ui::App().SetUser(nullptr);
        ui::App().OnException = nullptr;
        ui::App().DestroyComponents();
        ui::App().ProcessMessages();
        ui::App().ClearMessages();
        ui::App().Cursor = ui::crDefault;
        ui::GetServices().clipboard = std::make_unique<ui::RecordingClipboard>();
        ui::GetServices().sound = std::make_unique<ui::RecordingSound>();
    }
    static void Play(const std::string& script) {
        ui::ScriptedUser user(script);
        user.Attach();
        user.RunAll();
    }
};
