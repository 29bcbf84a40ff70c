// What the preview's script tests share: a TF_Preview over a report at a page box of 1000 x 860
// pixels, a script played in it to its last step, and the window handed over once it has closed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frame/forms/preview.h"
#include "platform/report/report.h"
#include "platform/ui/application.h"
#include "platform/ui/script.h"

namespace preview_play {

inline void Play(report::Report& r, const std::string& script, const std::function<void(TF_Preview&)>& look) {
    ui::ScriptedUser user(script);
    user.Attach();
    ui::Owned<TF_Preview> p(ui::CreateForm<TF_Preview>(nullptr));
    p->ppViewer1.clientWidth = 1000;
    p->ppViewer1.clientHeight = 860;
    p->Execute(r);
    EXPECT_TRUE(user.Finished()) << script;
    look(*p);
    ui::App().SetUser(nullptr);
}

}  // namespace preview_play
