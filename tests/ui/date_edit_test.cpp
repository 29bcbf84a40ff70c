// The masked date field as a person works it: keys and text typed through the form's key path
// (the same path the window's keys take), pasting, the editing keys over the slashes, and what
// leaving the field does with a date, an empty mask and a text that is no date.
#include "platform/rtl/exception.h"
#include "platform/ui/date_edit.h"
#include "platform/ui/render.h"
#include "tests/ui/ui_fixture.h"

using ui::App;

namespace {

class DateForm : public ui::Form {
public:
    explicit DateForm(ui::Component* owner) : ui::Form(owner) {
        Bind("edtDataExit", [this](ui::Component*) { exits++; });
        ui::LoadFormData(*this,
                         "TForm F_Data Caption=\"Datas\" Width=300 Height=120\n"
                         "  TDateEdit edtData Left=10 Top=10 TabOrder=0 OnExit=edtDataExit\n"
                         "  TDateEdit edtData2 Left=120 Top=10 TabOrder=1\n"
                         "  TEdit edtOutro Left=10 Top=40 TabOrder=2\n");
    }
    ui::DateEdit* data() { return Find<ui::DateEdit>("edtData"); }
    int exits = 0;
};

class DateEditTest : public UiTest {
protected:
    void SetUp() override {
        // Two-digit years are placed around the local clock's year.
        rtl::SetLocalClock([] { return rtl::EncodeDate(2026, 6, 1); });
        form = ui::CreateForm<DateForm>(&App());
        form->Show();
    }
    void TearDown() override {
        rtl::SetLocalClock(nullptr);
        UiTest::TearDown();
    }
    ui::DateEdit& Field() { return *form->data(); }
    void Clipboard(const std::string& text) { ui::GetServices().clipboard->SetText(text); }
    DateForm* form = nullptr;
};

}  // namespace

TEST_F(DateEditTest, TypedCharactersFillTheMaskAndTheYearIsReadByItsDigits) {
    struct Case {
        const char* typed;
        const char* text;  // what the field shows while it has the focus
        int year, month, day;  // 0: no date
        const char* error;     // the field's own message, when the text is no date
        int beeps;
    } cases[] = {
        {"01032026", "01/03/2026", 2026, 3, 1, "", 0},
        {"01/03/2026", "01/03/2026", 2026, 3, 1, "", 0},
        {"1/3/2026", "01/03/2026", 2026, 3, 1, "", 0},
        {"1-3-2026", "01/03/2026", 2026, 3, 1, "", 0},
        // One or two digits of year: near today's; three or four: the year as typed.
        {"010326", "01/03/26  ", 2026, 3, 1, "", 0},
        {"1/3/5", "01/03/5   ", 2005, 3, 1, "", 0},
        {"01/03/99", "01/03/99  ", 1999, 3, 1, "", 0},
        {"01/01/1900", "01/01/1900", 1900, 1, 1, "", 0},
        {"01/01/0001", "01/01/0001", 0, 0, 0, "Data anterior a 01/01/1900: \"01/01/0001\". Informe o ano com quatro algarismos.", 0},
        {"01/03/202", "01/03/202 ", 0, 0, 0, "Data anterior a 01/01/1900: \"01/03/202 \". Informe o ano com quatro algarismos.", 0},
        {"31/12/1899", "31/12/1899", 0, 0, 0, "Data anterior a 01/01/1900: \"31/12/1899\". Informe o ano com quatro algarismos.", 0},
        {"31/02/2026", "31/02/2026", 0, 0, 0, "Data inexistente: \"31/02/2026\". Confira o dia e o mês.", 0},
        {"01/13/2026", "01/13/2026", 0, 0, 0, "Data inexistente: \"01/13/2026\". Confira o dia e o mês.", 0},
        {"00/01/2026", "00/01/2026", 0, 0, 0, "Data inexistente: \"00/01/2026\". Confira o dia e o mês.", 0},
        // 29 February: in a leap year only (1900 was none, 2000 was one).
        {"29/02/2024", "29/02/2024", 2024, 2, 29, "", 0},
        {"29/02/2000", "29/02/2000", 2000, 2, 29, "", 0},
        {"29/02/2025", "29/02/2025", 0, 0, 0, "Data inexistente: \"29/02/2025\". Confira o dia e o mês.", 0},
        {"29/02/1900", "29/02/1900", 0, 0, 0, "Data inexistente: \"29/02/1900\". Confira o dia e o mês.", 0},
        {"01/03", "01/03/    ", 0, 0, 0, "Data incompleta: \"01/03/    \". Informe dia, mês e ano (dd/mm/aaaa).", 0},
        // Past the mask's end and letters: refused with the beep, the rest kept.
        {"01/03/20261", "01/03/2026", 2026, 3, 1, "", 1},
        {"x01a/03/2026", "01/03/2026", 2026, 3, 1, "", 2},
        {"/", "  /  /    ", 0, 0, 0, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Field().ClearDate();
        const int before = Beeps();
        // Tab into the field selects it whole; the typed text replaces it.
        Play(std::string("focus edtOutro\nfocus edtData\ntype ") + c.typed);
        EXPECT_EQ(Field().Text(), c.text);
        EXPECT_EQ(Beeps() - before, c.beeps);
        EXPECT_EQ(Field().ErrorText(), c.error);
        if (c.year) {
            ASSERT_TRUE(Field().HasDate());
            EXPECT_EQ(Field().Date(), rtl::EncodeDate(c.year, c.month, c.day));
        } else {
            EXPECT_FALSE(Field().HasDate());
            EXPECT_EQ(Field().Date(), 0);
        }
    }
}

TEST_F(DateEditTest, EditingKeysBlankPositionsAndNeverMoveTheSlashes) {
    Field().SetText("01/03/2026");
    Play("focus edtData\nkey End\nkey Backspace");
    EXPECT_EQ(Field().Text(), "01/03/202 ");
    EXPECT_EQ(Field().CaretPos(), 9);
    // Backspace right behind a slash takes the digit before it.
    Play("key Home\nkey Right\nkey Right\nkey Right\nkey Backspace");
    EXPECT_EQ(Field().Text(), "0 /03/202 ");
    EXPECT_EQ(Field().CaretPos(), 1);
    // Typing overwrites and steps over the slash.
    Play("type 503");
    EXPECT_EQ(Field().Text(), "05/03/202 ");
    EXPECT_EQ(Field().CaretPos(), 6);
    // Delete on a slash blanks the digit after it.
    Play("key Home\nkey Right\nkey Right\nkey Delete");
    EXPECT_EQ(Field().Text(), "05/ 3/202 ");
    // Backspace at the start and Delete at the end change nothing.
    Play("key Home\nkey Backspace\nkey End\nkey Delete");
    EXPECT_EQ(Field().Text(), "05/ 3/202 ");
    // A selection across a slash is blanked around it; Ctrl+X also copies it.
    Field().SetText("01/03/2026");
    Field().SetSelStart(1);
    Field().SetSelLength(4);
    Play("key Ctrl+X");
    EXPECT_EQ(Field().Text(), "0 /  /2026");
    EXPECT_EQ(ui::GetServices().clipboard->GetText(), "1/03");
    // Typing into a selection blanks it and starts at its first position.
    Play("key Ctrl+A\ntype 7");
    EXPECT_EQ(Field().Text(), "7 /  /    ");
    // A read-only field refuses every editing key.
    Field().SetText("01/03/2026");
    Field().ReadOnly = true;
    const int before = Beeps();
    Play("key End\nkey Backspace\nkey Home\nkey Delete\ntype 1");
    EXPECT_EQ(Field().Text(), "01/03/2026");
    EXPECT_EQ(Beeps() - before, 3);
}

TEST_F(DateEditTest, PastingAWholeDateReplacesTheFieldAndAnythingElseIsLaidOrRefused) {
    struct Case {
        const char* before;
        int caret;
        const char* pasted;
        const char* after;
        int beeps;
    } cases[] = {
        {"15/07/2025", 4, "01/03/2026", "01/03/2026", 0},
        {"15/07/2025", 10, " 1/3/2026 \nsegunda linha", "01/03/2026", 0},
        {"  /  /    ", 0, "01032026", "01/03/2026", 0},
        {"15/07/2025", 0, "2026-03-01", "01/03/2026", 0},
        // A part of a date goes in at the caret, as typed.
        {"15/  /2025", 3, "03", "15/03/2025", 0},
        // Text that no date field can hold is refused whole; nothing is half-pasted.
        {"15/07/2025", 0, "1º de março", "15/07/2025", 1},
        {"15/07/2025", 6, "20261", "15/07/2025", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        Play("focus edtOutro");
        Field().SetText(c.before);
        Play("focus edtData");
        Field().SetSelStart(c.caret);
        Clipboard(c.pasted);
        const int before = Beeps();
        Play("key Ctrl+V");
        EXPECT_EQ(Field().Text(), c.after);
        EXPECT_EQ(Beeps() - before, c.beeps);
    }
}

TEST_F(DateEditTest, LeavingWritesADateInFullAndRefusesATextThatIsNoDate) {
    // A good date is written out in full and the field's exit runs.
    Play("focus edtData\nkey Ctrl+A\ntype 1/3/26\nfocus edtOutro");
    EXPECT_EQ(Field().Text(), "01/03/2026");
    EXPECT_EQ(form->exits, 1);
    // The empty mask passes.
    Play("focus edtData\nkey Ctrl+A\nkey Delete\nfocus edtOutro");
    EXPECT_EQ(Field().Text(), ui::DateEdit::kEmptyText);
    EXPECT_EQ(form->exits, 2);
    // A year before 1900: the field's own warning, the focus stays, the text is kept whole and
    // selected for typing again, and the exit handler does not run.
    Play("focus edtData\ntype 01/01/0001\nkey Tab\n"
         "expect message Data anterior a 01/01/1900: \"01/01/0001\". Informe o ano com quatro algarismos.\n"
         "answer ok\nexpect focus edtData\nexpect text edtData 01/01/0001");
    EXPECT_EQ(App().Messages().back().kind, ui::MsgKind::Warning);
    EXPECT_EQ(Field().SelLength(), 10);
    EXPECT_EQ(form->exits, 2);
    // Corrected, it lets the focus go.
    Play("type 01012001\nkey Tab\nexpect focus edtData2\nexpect text edtData 01/01/2001");
    EXPECT_EQ(form->exits, 3);
}

// A click at the field's right end of a half-typed date lands where typing goes on; in a full
// date it stays where it fell.
TEST_F(DateEditTest, AClickPastWhatIsTypedPutsTheCaretOnTheFirstBlank) {
    Play("focus edtOutro");
    const ui::Rect r = ui::ControlBounds(Field());
    const int x = r.x + r.w - 3, y = r.y + r.h / 2;
    Field().SetText("01/0 /    ");
    form->PointerDown(ui::MouseButton::Left, 0, x, y);
    form->PointerUp(ui::MouseButton::Left, 0, x, y);
    ASSERT_TRUE(Field().Focused());
    EXPECT_EQ(Field().CaretPos(), 4);
    Play("type 32026");
    EXPECT_EQ(Field().Text(), "01/03/2026");
    form->PointerDown(ui::MouseButton::Left, 0, x, y);
    form->PointerUp(ui::MouseButton::Left, 0, x, y);
    EXPECT_EQ(Field().CaretPos(), 10);
}

TEST_F(DateEditTest, TextFromCodeIsLaidIntoTheMaskOrRefused) {
    Field().SetText("");
    EXPECT_EQ(Field().Text(), "  /  /    ");
    EXPECT_TRUE(Field().IsEmpty());
    Field().SetText("1/2/99");
    EXPECT_EQ(Field().Text(), "01/02/99  ");
    Field().SetDate(rtl::EncodeDate(2026, 3, 1));
    EXPECT_EQ(Field().Text(), "01/03/2026");
    Field().SetDate(0);
    EXPECT_EQ(Field().Text(), "  /  /    ");
    EXPECT_THROW(Field().SetText("amanhã"), rtl::EConvertError);
    EXPECT_EQ(Field().Text(), "  /  /    ");
}

TEST_F(DateEditTest, ARunRefusesTheFocusedBadDateFirstAndLetsEmptyFieldsPass) {
    ui::DateEdit& segunda = *form->Find<ui::DateEdit>("edtData2");
    auto refuse = [&](const std::string& message) {
        ui::ScriptedUser user("expect message " + message + "\nanswer ok\n");
        user.Attach();
        EXPECT_THROW(ui::RefuseBadDates({&Field(), &segunda}), rtl::EAbort);
        EXPECT_TRUE(user.Finished());
    };
    // Empty and good fields pass.
    segunda.SetText("01/03/2026");
    EXPECT_NO_THROW(ui::RefuseBadDates({&Field(), &segunda, nullptr}));
    // Two bad fields: the focused one is named and keeps the focus.
    Play("focus edtData2\nkey Ctrl+A\ntype 31/02/2026");
    Field().SetText("01/01/0001");
    refuse("Data inexistente: \"31/02/2026\". Confira o dia e o mês.");
    EXPECT_TRUE(segunda.Focused());
    // Else the first bad one is named and takes the focus.
    Play("type 28/02/2026\nfocus edtOutro");
    refuse("Data anterior a 01/01/1900: \"01/01/0001\". Informe o ano com quatro algarismos.");
    EXPECT_TRUE(Field().Focused());
    EXPECT_EQ(Field().SelLength(), 10);
    // Told once, the field is not told about again while its text stays; a new text clears that.
    EXPECT_TRUE(Field().Refused());
    {
        ui::ScriptedUser quiet("");
        quiet.Attach();
        EXPECT_THROW(ui::RefuseBadDates({&Field()}), rtl::EAbort);
    }
    Play("type 5");
    EXPECT_FALSE(Field().Refused());
}
