// TNumEdit: the typed-input cases of numedit_cases.tsv through the scripted user, the two display
// formats, the reading rule and the range check on leaving.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "frame/controls/numedit.h"
#include "platform/ui/application.h"
#include "platform/ui/form_data.h"
#include "platform/ui/script.h"

namespace {

class NumEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterNumEdit();
        form = ui::CreateForm<ui::Form>(&ui::App());
        form->Bind("neExit", [this](ui::Component*) { ++exits; });
        ui::LoadFormData(*form, "TForm F_Num Width=200 Height=80\n"
                                "  TNumEdit ne Left=10 Top=10 OnExit=neExit\n"
                                "  TEdit outro Left=10 Top=40\n");
        ne = form->Find<TNumEdit>("ne");
    }
    void TearDown() override {
        ui::App().SetUser(nullptr);
        ui::App().DestroyComponents();
        ui::GetServices().sound = std::make_unique<ui::RecordingSound>();
        ui::GetServices().clipboard = std::make_unique<ui::RecordingClipboard>();
    }
    int Beeps() { return static_cast<ui::RecordingSound&>(*ui::GetServices().sound).beeps; }
    void Play(const std::string& script) {
        ui::ScriptedUser user(script);
        user.Attach();
        user.RunAll();
    }
    ui::Form* form = nullptr;
    TNumEdit* ne = nullptr;
    int exits = 0;
};

struct Case {
    std::string name, steps, text;
    int decimals = 2;
    double start = 0, value = 0;
    int beeps = 0;
};

std::vector<Case> LoadCases() {
    std::ifstream in(std::string(RELP_TEST_DATA) + "/numedit_cases.tsv");
    std::vector<Case> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string col; std::getline(ss, col, '\t');) f.push_back(col);
        if (f.size() != 7) throw std::runtime_error("caso malformado: " + line);
        Case c;
        c.name = f[0];
        c.decimals = std::stoi(f[1]);
        c.start = std::stod(f[2]);
        for (size_t p; (p = f[3].find(" | ")) != std::string::npos;) f[3].replace(p, 3, "\n");
        c.steps = f[3];
        c.text = f[4];
        c.value = std::stod(f[5]);
        c.beeps = std::stoi(f[6]);
        out.push_back(c);
    }
    return out;
}

}  // namespace

TEST_F(NumEditTest, TypedInputsGiveTheExpectedTextValueAndBeeps) {
    auto cases = LoadCases();
    ASSERT_GE(cases.size(), 10u);
    for (auto& c : cases) {
        TearDown();
        SetUp();
        static_cast<ui::RecordingClipboard&>(*ui::GetServices().clipboard).text = "R$ 1.234,56";
        ne->SetDecimals(static_cast<uint8_t>(c.decimals));
        ne->SetValue(c.start);
        form->Show();
        ASSERT_TRUE(ne->Focused()) << c.name;
        Play(c.steps);
        EXPECT_EQ(ne->Text(), c.text) << c.name;
        EXPECT_DOUBLE_EQ(ne->Value(), c.value) << c.name;
        EXPECT_EQ(Beeps(), c.beeps) << c.name;
    }
}

TEST_F(NumEditTest, FocusedShowsThePlainNumberUnfocusedTheFormattedOne) {
    ne->SetValue(1234.5);
    form->Show();
    Play("expect text ne 1234,50\nfocus outro\nexpect text ne 1.234,50");
    ne->SetShowSeparator(false);
    Play("expect text ne 1234,50\nfocus ne\nexpect text ne 1234,50");
    ne->SetValue(-1234567.891);
    ne->SetShowSeparator(true);
    Play("focus outro\nexpect text ne -1.234.567,89");
    ne->SetDecimals(0);
    EXPECT_EQ(ne->Text(), "-1234568");
    EXPECT_EQ(ne->Alignment, ui::Alignment::Right);
}

TEST_F(NumEditTest, ReadingDropsStrayCharactersAndOnlyALeadingMinusCounts) {
    struct {
        const char* text;
        double value;
    } cases[] = {{"1-2", 12}, {"-", 0}, {"-0,5", -0.5}, {"12,3,4", 12.34}, {"abc", 0}, {"", 0}, {" -1", 1}, {"1.234,5", 1234.5}};
    for (auto& c : cases) EXPECT_DOUBLE_EQ(TNumEdit::ReadNumber(c.text, ','), c.value) << c.text;
    ne->Name = "ne";
    ne->SetText("ne");  // the control's own name reads as 0
    EXPECT_DOUBLE_EQ(ne->Value(), 0);
}

TEST_F(NumEditTest, LeavingOutOfRangeKeepsTheFocusAndSkipsOnExit) {
    ne->SetDecimals(0);
    ne->MinValue = 1;
    ne->MaxValue = 10;
    form->Show();
    Play("type 0\nfocus outro\nexpect focus ne");
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(ne->SelLength(), static_cast<int>(ne->Text().size()));  // all selected again
    int outOfRange = 0;
    ne->OnOutOfRange = [&](ui::Component* s) { outOfRange += s == ne; };
    Play("type 11\nfocus outro\nexpect focus ne");
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(Beeps(), 1);  // the event replaces the beep
    Play("type 10\nfocus outro\nexpect focus outro");
    EXPECT_EQ(exits, 1);
    // Both bounds zero: no range at all.
    ne->MinValue = ne->MaxValue = 0;
    Play("focus ne\ntype 99999\nfocus outro\nexpect focus outro");
    EXPECT_EQ(exits, 2);
}

// A person's keys and mouse on the box: a click from elsewhere selects the whole value (typing
// then replaces it), a click in the focused box places the caret, and only the keys the box
// accepts reach its text (Ctrl+A beeps; Ctrl+C, Ctrl+X and Ctrl+V work with the clipboard).
TEST_F(NumEditTest, MouseAndClipboardKeysAsAPersonUsesThem) {
    form->Show();
    ne->SetValue(1234.5);
    form->SetActiveControl(form->Find<ui::Edit>("outro"));
    const int y = ne->Top + ne->Height / 2;
    form->PointerDown(ui::MouseButton::Left, 0, ne->Left + 5, y);
    form->PointerUp(ui::MouseButton::Left, 0, ne->Left + 5, y);
    EXPECT_EQ(form->ActiveControl(), ne);
    EXPECT_EQ(ne->SelText(), "1234,50");
    form->KeyPress(U'7');
    EXPECT_EQ(ne->Text(), "7");
    // Focused already: the press places the caret (right-aligned text: the far left is its start).
    ne->SetText("12,30");
    form->PointerDown(ui::MouseButton::Left, 0, ne->Left + 2, y);
    form->PointerUp(ui::MouseButton::Left, 0, ne->Left + 2, y);
    EXPECT_EQ(ne->SelLength(), 0);
    EXPECT_EQ(ne->CaretPos(), 0);
    const int before = Beeps();
    form->PressKey('A', ui::ssCtrl);
    EXPECT_EQ(Beeps(), before + 1);
    EXPECT_EQ(ne->SelLength(), 0);
    auto& clip = static_cast<ui::RecordingClipboard&>(*ui::GetServices().clipboard);
    form->PressKey(ui::vk::End, ui::ssShift);
    form->PressKey('C', ui::ssCtrl);
    EXPECT_EQ(clip.text, "12,30");
    form->PressKey('X', ui::ssCtrl);
    EXPECT_EQ(ne->Text(), "");
    clip.text = "R$ 9.876,5x";
    form->PressKey('V', ui::ssCtrl);
    EXPECT_DOUBLE_EQ(ne->Value(), 9876.5);  // pasted text is read by the box's rule
    EXPECT_EQ(Beeps(), before + 1);
}
