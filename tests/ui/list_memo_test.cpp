// An open list owns the keys and goes with its form; a memo keeps its caret in view and scrolls by
// wheel and bar; a date edit's buttons; a long list's bar: the model as a person works it.
#include <cairo.h>

#include <algorithm>
#include <filesystem>

#include "platform/rtl/datetime.h"
#include "platform/ui/date_edit.h"
#include "platform/ui/render.h"
#include "platform/ui/scroll_bar.h"
#include "tests/ui/ui_fixture.h"

using ui::MouseButton;

namespace {

class ListMemoTest : public UiTest {
protected:
    SampleForm* f = nullptr;
    ui::ComboBox* cb = nullptr;
    ui::Memo* memo = nullptr;
    void SetUp() override {
        f = ShowSample();
        cb = f->Find<ui::ComboBox>("cbxTipo");
        memo = f->Find<ui::Memo>("mmLista");
        // The form's popup menu answers Escape too, as the preview's "Sair" does.
        auto* sair = new ui::MenuItem(f->Popup);
        sair->Name = "Sair1";
        sair->Caption = "Sair";
        sair->Shortcut = ui::ParseShortCut("Escape");
        sair->OnClick = [this](ui::Component*) { f->events.push_back("sair"); };
    }
    void Click(int x, int y, unsigned shift = 0) {
        f->PointerDown(MouseButton::Left, shift, x, y);
        f->PointerUp(MouseButton::Left, shift, x, y);
    }
    void ClickIn(const ui::Control& c, int x, int y) {
        const ui::Rect r = ui::ControlBounds(c);
        Click(r.x + x, r.y + y);
    }
    void OpenList() {
        f->SetActiveControl(cb);
        f->KeyDown(ui::vk::F4);
        ASSERT_EQ(f->DroppedDown(), cb);
    }
    // Lines "1" to "n".
    void Fill(int n) {
        std::vector<std::string> lines;
        for (int i = 1; i <= n; ++i) lines.push_back(std::to_string(i));
        memo->SetLines(lines);
    }
};

}  // namespace

TEST_F(ListMemoTest, AnOpenListTakesEscapeEnterAndShortcutsBeforeTheForm) {
    OpenList();
    f->events.clear();
    f->PressKey(ui::vk::Escape);
    EXPECT_EQ(f->DroppedDown(), nullptr) << "Escape closes the list";
    EXPECT_TRUE(f->events.empty()) << "and nothing of the form's: the menu's Escape waited";
    f->PressKey(ui::vk::Escape);
    EXPECT_EQ(f->events, (std::vector<std::string>{"sair"})) << "with the list closed Escape is the form's";

    OpenList();
    f->events.clear();
    f->PressKey(ui::vk::Down);
    f->PressKey(ui::vk::Return);
    EXPECT_EQ(f->DroppedDown(), nullptr);
    EXPECT_EQ(cb->ItemIndex(), 1);
    // Ctrl+P (a shortcut) and Alt+B (an accelerator) wait while a list is open.
    OpenList();
    f->PressKey('P', ui::ssCtrl);
    f->PressKey('B', ui::ssAlt);
    EXPECT_TRUE(f->events.empty());
    EXPECT_EQ(f->DroppedDown(), cb);
    // A letter picks its item; Tab closes the list and goes on.
    f->PressKey('A');
    EXPECT_EQ(cb->ItemIndex(), 0);
    f->PressKey(ui::vk::Tab);
    EXPECT_EQ(f->DroppedDown(), nullptr);
    EXPECT_NE(f->ActiveControl(), cb);
}

TEST_F(ListMemoTest, AListGoesWithTheFormThatHidesOrWithTheComboFreed) {
    OpenList();
    f->Hide();
    EXPECT_EQ(f->DroppedDown(), nullptr);
    EXPECT_FALSE(cb->DroppedDown());
    f->Show();
    f->Popup->Popup();
    ASSERT_TRUE(f->Popup->IsOpen());
    OpenList();
    f->Hide();
    EXPECT_FALSE(f->Popup->IsOpen()) << "a hidden form's menu is closed";
    f->Show();
    OpenList();
    ui::Free(cb);
    EXPECT_EQ(f->DroppedDown(), nullptr) << "a freed combo box leaves no open list behind";
    // The form still paints and takes keys.
    const std::string png = (std::filesystem::path(::testing::TempDir()) / "sem_lista.png").string();
    ui::RenderFormToPng(*f, png);
    f->PressKey(ui::vk::Escape);
}

TEST_F(ListMemoTest, AMemoKeepsItsCaretInViewAsPersonMovesAndTypes) {
    memo->ScrollBars = "vertical";
    Fill(20);
    f->SetActiveControl(memo);
    const ui::MemoMetrics m = ui::MeasureMemo(*memo);
    ASSERT_GT(m.content, m.view) << "twenty lines do not fit";
    struct Step {
        ui::Key key;
        unsigned shift;
        const char* what;
    };
    const Step steps[] = {
        {ui::vk::End, ui::ssCtrl, "Ctrl+End"}, {ui::vk::Home, ui::ssCtrl, "Ctrl+Home"},
        {ui::vk::Next, 0, "Page Down"},        {ui::vk::Next, 0, "Page Down again"},
        {ui::vk::Prior, 0, "Page Up"},         {ui::vk::Down, 0, "Down"},
    };
    for (const Step& s : steps) {
        f->PressKey(s.key, s.shift);
        const ui::MemoMetrics now = ui::MeasureMemo(*memo);
        const int top = memo->ScrollTop();
        EXPECT_GE(now.caretTop, top) << s.what;
        EXPECT_LE(now.caretBottom, top + now.view) << s.what;
    }
    f->PressKey(ui::vk::End, ui::ssCtrl);
    EXPECT_EQ(memo->CaretPos(), static_cast<int>(memo->Text().size()));
    // The last line at the bottom (a pixel's rounding of pango's line height aside).
    EXPECT_NEAR(memo->ScrollTop(), m.content - m.view, 1);
    f->PressKey(ui::vk::Home, ui::ssCtrl);
    EXPECT_EQ(memo->ScrollTop(), 0);
    // Typing at the end brings the end back into view; the typed line is the last one.
    f->PressKey(ui::vk::End, ui::ssCtrl);
    memo->SetScrollTop(0);
    f->PressKey(ui::vk::Return);
    f->PressKey('7');
    EXPECT_EQ(memo->Lines().back(), "7");
    EXPECT_GT(memo->ScrollTop(), 0);
    // Home and End without Ctrl stay on the caret's line.
    f->PressKey(ui::vk::Up);
    f->PressKey(ui::vk::Home);
    f->PressKey(ui::vk::End);
    EXPECT_EQ(memo->CaretPos(), static_cast<int>(memo->Text().rfind('\n'))) << "the end of line 20, before the typed line";
}

TEST_F(ListMemoTest, TheWheelAndTheBarScrollAMemoAndThePngShowsIt) {
    memo->ScrollBars = "vertical";
    Fill(30);
    const ui::Rect r = ui::ControlBounds(*memo);
    const ui::Rect bar = ui::MemoScrollBarRect(*memo, r.w, r.h);
    ASSERT_EQ(bar.w, ui::ScrollGeometry::kThickness);
    const ui::MemoMetrics m = ui::MeasureMemo(*memo);
    const std::string dir = ::testing::TempDir();
    const std::string top = dir + "/memo_top.png", down = dir + "/memo_down.png";
    ui::RenderFormToPng(*f, top);
    EXPECT_TRUE(f->PointerWheel(0, -1, r.x + 10, r.y + 10));
    EXPECT_EQ(memo->ScrollTop(), 3 * m.line) << "three lines a notch";
    f->PointerWheel(0, 1, r.x + 10, r.y + 10);
    EXPECT_EQ(memo->ScrollTop(), 0);
    // The bar's lower arrow: a line; the track below the thumb: a page; the upper arrow back.
    ClickIn(*memo, bar.x + 8, bar.y + bar.h - 4);
    EXPECT_EQ(memo->ScrollTop(), m.line);
    ClickIn(*memo, bar.x + 8, bar.y + bar.h - ui::ScrollGeometry::kThickness - 3);
    EXPECT_EQ(memo->ScrollTop(), m.line + m.view);
    ClickIn(*memo, bar.x + 8, bar.y + 4);
    EXPECT_EQ(memo->ScrollTop(), m.view);
    // The thumb dragged to the bottom shows the last line.
    const ui::ScrollGeometry g{true, bar.h, memo->ScrollTop(), m.content, m.view};
    const int grab = bar.y + g.ThumbStart() + g.ThumbLength() / 2;
    f->PointerDown(MouseButton::Left, 0, r.x + bar.x + 8, r.y + grab);
    f->PointerMove(0, r.x + bar.x + 8, r.y + bar.y + bar.h);
    f->PointerUp(MouseButton::Left, 0, r.x + bar.x + 8, r.y + bar.y + bar.h);
    EXPECT_EQ(memo->ScrollTop(), m.content - m.view);
    EXPECT_EQ(memo->CaretPos(), static_cast<int>(memo->Text().size())) << "the bar moves no caret";
    ui::RenderFormToPng(*f, down);
    EXPECT_NE(ReadFile(top), ReadFile(down)) << "the drawing follows the scroll";
    // A click on the text lands on the line shown there, not on the first line.
    ClickIn(*memo, 8, 4);
    const std::string before = memo->Text().substr(0, static_cast<size_t>(memo->CaretPos()));
    EXPECT_GT(std::count(before.begin(), before.end(), '\n'), 10);
}

TEST_F(ListMemoTest, AMemoWithoutABarStillScrollsButDrawsNone) {
    Fill(30);
    const ui::Rect r = ui::ControlBounds(*memo);
    EXPECT_EQ(ui::MemoScrollBarRect(*memo, r.w, r.h).w, 0);
    f->SetActiveControl(memo);
    f->PressKey(ui::vk::End, ui::ssCtrl);
    EXPECT_GT(memo->ScrollTop(), 0);
    // Text set by code keeps the view inside the new, shorter text.
    memo->SetText("1");
    EXPECT_EQ(memo->ScrollTop(), 0);
}

TEST_F(ListMemoTest, ALongListShowsItsBarWhoseArrowsMoveIt) {
    cb->Items.clear();
    for (int i = 0; i < 9; ++i) cb->Items.push_back("item " + std::to_string(i));
    OpenList();
    const ui::Rect bar = ui::DropDownBarRect(*cb);
    ASSERT_EQ(bar.w, ui::ScrollGeometry::kThickness) << "nine items, eight rows: a bar";
    EXPECT_EQ(ui::DropDownItemAt(*cb, bar.x + 4, bar.y + 30), -1) << "the bar is no item";
    Click(bar.x + 8, bar.y + bar.h - 4);
    EXPECT_EQ(cb->ListTop(), 1);
    EXPECT_EQ(f->DroppedDown(), cb) << "the bar keeps the list open";
    const ui::Rect list = ui::DropDownRect(*cb);
    Click(list.x + 10, list.y + 1 + 7 * 18 + 9);
    EXPECT_EQ(cb->ItemIndex(), 8) << "the last item, now in sight, is chosen by a click";
    cb->Items.resize(8);
    OpenList();
    EXPECT_EQ(ui::DropDownBarRect(*cb).w, 0) << "eight items show whole";
}

TEST_F(ListMemoTest, TheDateEditsButtonsClearAndSetToday) {
    auto* d = new ui::DateEdit(f);
    d->Name = "edtData";
    d->SetParent(f);
    d->Left = 150, d->Top = 150, d->Width = 90, d->Height = 21;
    d->SetDate(45658);
    const ui::Rect r = ui::ControlBounds(*d);
    EXPECT_EQ(d->ButtonRect(ui::DateEdit::Button::Clear, r.w, r.h).w, 0) << "only where the form data asks";
    d->ShowClearButton = d->ShowTodayButton = true;
    const ui::Rect clear = d->ButtonRect(ui::DateEdit::Button::Clear, r.w, r.h);
    const ui::Rect today = d->ButtonRect(ui::DateEdit::Button::Today, r.w, r.h);
    ASSERT_GT(clear.w, 0);
    EXPECT_LE(clear.x + clear.w, today.x) << "clear, then today, at the right end";
    EXPECT_LE(today.x + today.w, r.w);
    ClickIn(*d, clear.x + clear.w / 2, clear.y + clear.h / 2);
    EXPECT_EQ(f->ActiveControl(), d);
    EXPECT_TRUE(d->IsEmpty());
    ClickIn(*d, today.x + today.w / 2, today.y + today.h / 2);
    EXPECT_EQ(d->Date(), rtl::DateOf(rtl::Now()));
    // A click on the text still places the caret.
    ClickIn(*d, 4, r.h / 2);
    EXPECT_EQ(d->Date(), rtl::DateOf(rtl::Now()));
}
