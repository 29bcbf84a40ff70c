// A person's keys and mouse on the model: the caret and selection of edits, focus by click and by
// Tab, buttons, accelerators, check boxes, radio groups, combo lists and popup menus, all through
// the form's key and pointer entry points, with the painter's own geometry.
#include <cairo.h>
#include <unistd.h>

#include <filesystem>

#include "platform/rtl/exception.h"
#include "platform/ui/render.h"
#include "tests/ui/ui_fixture.h"

using ui::App;
using ui::MouseButton;

namespace {

// The centre of a control in form pixels, and a point at an x inside it.
struct Point {
    int x, y;
};
Point Centre(const ui::Control& c) {
    ui::Rect r = ui::ControlBounds(c);
    return {r.x + r.w / 2, r.y + r.h / 2};
}

void Click(ui::Form& f, Point p, unsigned shift = 0, MouseButton b = MouseButton::Left) {
    f.PointerDown(b, shift, p.x, p.y);
    f.PointerUp(b, shift, p.x, p.y);
}

// The x in form pixels where byte `offset` of a left-aligned edit's text lies, as the painter
// lays it out (3 pixels of margin, then the text).
int XOfOffset(const ui::Edit& e, int offset) {
    ui::Rect r = ui::ControlBounds(e);
    return r.x + 3 + ui::TextWidth(e.Text().substr(0, static_cast<size_t>(offset)), e.Font);
}

class InputTest : public UiTest {};

}  // namespace

TEST_F(InputTest, ClickPlacesTheCaretWithoutSelectingAndShiftClickExtends) {
    auto* f = ShowSample();
    ui::Edit* nome = f->edtNome();
    nome->SetText("abcdef");
    f->events.clear();
    const int y = Centre(*nome).y;
    // Between "abc" and "def": a hair right of the boundary still lands on it.
    f->PointerDown(MouseButton::Left, 0, XOfOffset(*nome, 3) + 1, y);
    f->PointerUp(MouseButton::Left, 0, XOfOffset(*nome, 3) + 1, y);
    EXPECT_EQ(f->ActiveControl(), nome);
    EXPECT_EQ(f->events, (std::vector<std::string>{"exit edtCodigo", "enter edtNome"}));
    EXPECT_EQ(nome->SelStart(), 3);
    EXPECT_EQ(nome->SelLength(), 0);
    // Shift+click at the start selects back to the caret's old place; the caret is at the start.
    Click(*f, {XOfOffset(*nome, 0), y}, ui::ssShift);
    EXPECT_EQ(nome->SelText(), "abc");
    EXPECT_EQ(nome->CaretPos(), 0);
    // Typing replaces the selection.
    f->KeyPress(U'X');
    EXPECT_EQ(nome->Text(), "Xdef");
    EXPECT_EQ(nome->CaretPos(), 1);
    // Past the text's end the caret goes to the end.
    Click(*f, {ui::ControlBounds(*nome).x + ui::ControlBounds(*nome).w - 2, y});
    EXPECT_EQ(nome->CaretPos(), 4);
}

TEST_F(InputTest, ShiftWithMovingKeysSelectsFromTheAnchor) {
    auto* f = ShowSample();
    ui::Edit* e = f->edtCodigo();
    e->SetText("12345");
    struct Case {
        std::vector<std::pair<ui::Key, unsigned>> keys;
        int selStart, selLength, caret;
    };
    const Case cases[] = {
        {{{ui::vk::Home, 0}, {ui::vk::Right, ui::ssShift}, {ui::vk::Right, ui::ssShift}}, 0, 2, 2},
        {{{ui::vk::End, 0}, {ui::vk::Left, ui::ssShift}, {ui::vk::Left, ui::ssShift}}, 3, 2, 3},
        // Back over the anchor: the selection flips to the other side.
        {{{ui::vk::Home, 0}, {ui::vk::Right, 0}, {ui::vk::Right, ui::ssShift}, {ui::vk::Left, ui::ssShift},
          {ui::vk::Left, ui::ssShift}}, 0, 1, 0},
        {{{ui::vk::End, 0}, {ui::vk::Home, ui::ssShift}}, 0, 5, 0},
        {{{ui::vk::Home, 0}, {ui::vk::End, ui::ssShift}}, 0, 5, 5},
        // A plain move collapses a selection to its side.
        {{{ui::vk::Home, 0}, {ui::vk::End, ui::ssShift}, {ui::vk::Left, 0}}, 0, 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        for (auto [k, s] : cases[i].keys) f->PressKey(k, s);
        EXPECT_EQ(e->SelStart(), cases[i].selStart) << "case " << i;
        EXPECT_EQ(e->SelLength(), cases[i].selLength) << "case " << i;
        EXPECT_EQ(e->CaretPos(), cases[i].caret) << "case " << i;
    }
}

TEST_F(InputTest, ClipboardKeysBackspaceAndDeleteWorkOnTheSelection) {
    auto* f = ShowSample();
    auto& clip = static_cast<ui::RecordingClipboard&>(*ui::GetServices().clipboard);
    ui::Edit* e = f->edtNome();
    f->SetActiveControl(e);
    e->SetText("ab cd");
    f->PressKey(ui::vk::Home);
    f->PressKey(ui::vk::Right, ui::ssShift);
    f->PressKey(ui::vk::Right, ui::ssShift);
    f->PressKey('C', ui::ssCtrl);
    EXPECT_EQ(clip.text, "ab");
    f->PressKey('X', ui::ssCtrl);
    EXPECT_EQ(e->Text(), " cd");
    f->PressKey(ui::vk::End);
    f->PressKey('V', ui::ssCtrl);
    EXPECT_EQ(e->Text(), " cdab");
    f->PressKey(ui::vk::Back);
    EXPECT_EQ(e->Text(), " cda");
    f->PressKey(ui::vk::Home);
    f->PressKey(ui::vk::Delete);
    EXPECT_EQ(e->Text(), "cda");
    f->PressKey('A', ui::ssCtrl);
    EXPECT_EQ(e->SelText(), "cda");
    f->PressKey(ui::vk::Delete);
    EXPECT_EQ(e->Text(), "");
}

TEST_F(InputTest, DoubleClickSelectsAWordAndDragSelectsARange) {
    auto* f = ShowSample();
    ui::Edit* e = f->edtNome();
    e->SetText("abc def");
    const int y = Centre(*e).y;
    const Point onDef{XOfOffset(*e, 5), y};
    Click(*f, onDef);
    Click(*f, onDef, ui::ssDouble);
    EXPECT_EQ(e->SelText(), "def");
    // Press at the start, move with the button held to the end of "abc", release.
    f->PointerDown(MouseButton::Left, 0, XOfOffset(*e, 0), y);
    f->PointerMove(0, XOfOffset(*e, 3), y);
    f->PointerUp(MouseButton::Left, 0, XOfOffset(*e, 3), y);
    EXPECT_EQ(e->SelText(), "abc");
    // Moves after the release select nothing more.
    f->PointerMove(0, XOfOffset(*e, 7), y);
    EXPECT_EQ(e->SelText(), "abc");
}

TEST_F(InputTest, ClickFocusHonoursAnExitThatRefusesAndSpeedButtonsKeepTheFocus) {
    auto* f = ShowSample();
    f->keepCodigo = true;
    f->edtNome()->SetText("xyz");
    Click(*f, Centre(*f->edtNome()));
    EXPECT_EQ(f->ActiveControl(), f->edtCodigo());
    EXPECT_EQ(f->edtNome()->CaretPos(), 3);  // the press went nowhere
    f->keepCodigo = false;
    f->events.clear();
    Click(*f, Centre(*f->Find<ui::SpeedButton>("B_Busca")));
    EXPECT_EQ(f->events, (std::vector<std::string>{"busca"}));
    EXPECT_EQ(f->ActiveControl(), f->edtCodigo());
    // A disabled button under the pointer takes nothing, not even the focus.
    Click(*f, Centre(*f->Find<ui::Button>("B_Desabilitado")));
    EXPECT_EQ(f->ActiveControl(), f->edtCodigo());
}

TEST_F(InputTest, ButtonClicksOnReleaseOverItAndByKeys) {
    auto* f = ShowSample();
    auto* ok = f->Find<ui::Button>("B_OK");
    int clicks = 0;
    ok->OnClick = [&](ui::Component*) { ++clicks; };
    const Point c = Centre(*ok);
    f->PointerDown(MouseButton::Left, 0, c.x, c.y);
    EXPECT_TRUE(ok->Pressed());
    EXPECT_EQ(f->ActiveControl(), ok);
    f->PointerUp(MouseButton::Left, 0, c.x + 500, c.y);  // released elsewhere: no click
    EXPECT_FALSE(ok->Pressed());
    EXPECT_EQ(clicks, 0);
    Click(*f, c);
    EXPECT_EQ(clicks, 1);
    f->PressKey(ui::vk::Space);
    EXPECT_EQ(clicks, 2);
    // Enter on the default button and Escape on the cancel button, wherever the focus is.
    ok->Default = true;
    f->SetActiveControl(f->edtCodigo());
    f->PressKey(ui::vk::Return);
    EXPECT_EQ(clicks, 3);
    ok->Default = false;
    ok->Cancel = true;
    f->PressKey(ui::vk::Escape);
    EXPECT_EQ(clicks, 4);
    // A right press does not click.
    Click(*f, c, 0, MouseButton::Right);
    EXPECT_EQ(clicks, 4);
}

TEST_F(InputTest, AltWithTheUnderlinedLetterWorksTheControl) {
    auto* f = ShowSample();
    f->Find<ui::CheckBox>("ckbOpcao")->SetCaption("&Opção");
    auto* lbl = f->Find<ui::Label>("lblCodigo");
    lbl->SetCaption("&Nome");
    lbl->FocusControl = f->edtNome();
    f->events.clear();
    f->PressKey('B', ui::ssAlt);
    EXPECT_EQ(f->events, (std::vector<std::string>{"busca"}));
    EXPECT_EQ(f->ActiveControl(), f->edtCodigo());  // a speed button takes no focus
    f->events.clear();
    f->PressKey('O', ui::ssAlt);  // a check box takes the focus and toggles
    EXPECT_EQ(f->ActiveControl()->Name, "ckbOpcao");
    EXPECT_TRUE(f->Find<ui::CheckBox>("ckbOpcao")->Checked());
    f->PressKey('N', ui::ssAlt);  // a label's letter focuses its control
    EXPECT_EQ(f->ActiveControl(), f->edtNome());
    // A letter no caption marks types nothing into the edit and clicks nothing.
    const std::string before = f->edtNome()->Text();
    f->PressKey('Q', ui::ssAlt);
    EXPECT_EQ(f->ActiveControl(), f->edtNome());
    f->KeyDown('Q', ui::ssAlt);
    EXPECT_EQ(f->edtNome()->Text(), before);
}

TEST_F(InputTest, CheckBoxRadioGroupAndPageTabsByMouse) {
    auto* f = ShowSample();
    auto* ck = f->Find<ui::CheckBox>("ckbOpcao");
    f->events.clear();
    Click(*f, Centre(*ck));
    EXPECT_TRUE(ck->Checked());
    EXPECT_EQ(f->events.back(), "ckbOpcao");
    Click(*f, Centre(*ck));
    EXPECT_FALSE(ck->Checked());

    auto* rg = new ui::RadioGroup(f);
    rg->Name = "rgTipo";
    rg->SetParent(f);
    rg->Left = 150, rg->Top = 20, rg->Width = 150, rg->Height = 80;
    rg->Items = {"Um", "Dois", "Três"};
    int changes = 0;
    rg->OnChange = [&](ui::Component*) { ++changes; };
    ui::Rect r = ui::ControlBounds(*rg);
    // Rows of 20 pixels under the caption band of 16.
    Click(*f, {r.x + 20, r.y + 16 + 20 + 10});
    EXPECT_EQ(rg->ItemIndex(), 1);
    Click(*f, {r.x + 20, r.y + 16 + 40 + 10});
    EXPECT_EQ(rg->ItemIndex(), 2);
    Click(*f, {r.x + 20, r.y + 16 + 40 + 10});
    EXPECT_EQ(changes, 2);  // the same item again is no change
    EXPECT_EQ(f->ActiveControl(), rg);
    f->PressKey(ui::vk::Up);
    EXPECT_EQ(rg->ItemIndex(), 1);
}

TEST_F(InputTest, ComboListOpensByClickOrKeysAndChoosesByClickOrEnter) {
    auto* f = ShowSample();
    auto* cb = f->Find<ui::ComboBox>("cbxTipo");
    std::vector<std::string> seen;
    cb->OnChange = [&](ui::Component*) { seen.push_back(cb->Text()); };
    Click(*f, Centre(*cb));
    ASSERT_TRUE(cb->DroppedDown());
    EXPECT_EQ(f->DroppedDown(), cb);
    ui::Rect list = ui::DropDownRect(*cb);
    EXPECT_EQ(list.y, ui::ControlBounds(*cb).y + ui::ControlBounds(*cb).h);
    // The second item's row; the list lies over the form below the box.
    Click(*f, {list.x + 10, list.y + 1 + 18 + 9});
    EXPECT_FALSE(cb->DroppedDown());
    EXPECT_EQ(f->DroppedDown(), nullptr);
    EXPECT_EQ(cb->ItemIndex(), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"Sintético"}));
    // Alt+Down opens, Up moves the highlight, Enter chooses.
    f->PressKey(ui::vk::Down, ui::ssAlt);
    ASSERT_TRUE(cb->DroppedDown());
    EXPECT_EQ(cb->HotIndex(), 1);
    f->PressKey(ui::vk::Up);
    EXPECT_EQ(cb->ItemIndex(), 1);  // moving the highlight chooses nothing yet
    f->PressKey(ui::vk::Return);
    EXPECT_EQ(cb->ItemIndex(), 0);
    EXPECT_FALSE(cb->DroppedDown());
    // Escape closes an open list and nothing else: the cancel button stays unclicked.
    auto* ok = f->Find<ui::Button>("B_OK");
    ok->Cancel = true;
    int clicks = 0;
    ok->OnClick = [&](ui::Component*) { ++clicks; };
    f->PressKey(ui::vk::F4);
    f->PressKey(ui::vk::Escape);
    EXPECT_FALSE(cb->DroppedDown());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(cb->ItemIndex(), 0);
    // A press elsewhere closes the list and goes nowhere else; Tab away closes it too.
    f->PressKey(ui::vk::F4);
    Click(*f, Centre(*f->edtNome()));
    EXPECT_FALSE(cb->DroppedDown());
    EXPECT_EQ(f->ActiveControl(), cb);
    f->PressKey(ui::vk::F4);
    f->PressKey(ui::vk::Tab);
    EXPECT_FALSE(cb->DroppedDown());
    EXPECT_EQ(f->DroppedDown(), nullptr);
}

TEST_F(InputTest, RightClickOpensThePopupMenuOfTheControlOrItsParents) {
    auto* f = ShowSample();
    auto* menu = f->Find<ui::PopupMenu>("PopupMenu1");
    ASSERT_FALSE(menu->IsOpen());
    // The edit has no menu of its own: the form's opens.
    Click(*f, Centre(*f->edtNome()), 0, MouseButton::Right);
    EXPECT_TRUE(menu->IsOpen());
    EXPECT_EQ(f->ActiveControl(), f->edtNome());  // a right press focuses too
    menu->CloseUp();
    Click(*f, Centre(*f->edtNome()));  // a left click opens no menu
    EXPECT_FALSE(menu->IsOpen());
}

TEST_F(InputTest, WheelGoesToTheControlUnderThePointer) {
    auto* f = ShowSample();
    auto* cb = f->Find<ui::ComboBox>("cbxTipo");
    const Point c = Centre(*cb);
    EXPECT_TRUE(f->PointerWheel(0, -1, c.x, c.y));
    EXPECT_EQ(cb->ItemIndex(), 0);
    EXPECT_TRUE(f->PointerWheel(0, -1, c.x, c.y));
    EXPECT_EQ(cb->ItemIndex(), 1);
    EXPECT_TRUE(f->PointerWheel(0, 1, c.x, c.y));
    EXPECT_EQ(cb->ItemIndex(), 0);
    const Point e = Centre(*f->edtNome());
    EXPECT_FALSE(f->PointerWheel(0, 1, e.x, e.y));  // an edit has no use for the wheel
}

TEST_F(InputTest, HitTestFindsTheInnermostControlAndSkipsHiddenOnes) {
    auto* f = ShowSample();
    EXPECT_EQ(f->ControlAt(Centre(*f->Find<ui::SpeedButton>("B_Busca")).x, Centre(*f->Find<ui::SpeedButton>("B_Busca")).y)->Name,
              "B_Busca");
    EXPECT_EQ(f->ControlAt(300, 10)->Name, "Panel1");
    auto* hidden = f->Find<ui::Button>("B_Oculto");
    const Point h{hidden->Left + 5, hidden->Top + 5};
    EXPECT_EQ(f->ControlAt(h.x, h.y), f);
    EXPECT_EQ(f->ControlAt(-5, -5), f);
}

namespace {
// Counts the pixels of one colour inside a rectangle of a PNG.
int CountColour(const std::string& png, ui::Rect r, uint32_t rgb) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
            if (px == rgb) ++n;
        }
    cairo_surface_destroy(s);
    return n;
}
}  // namespace

TEST_F(InputTest, PainterDrawsTheSelectionTheCaretAndTheOpenList) {
    auto* f = ShowSample();
    ui::Edit* e = f->edtCodigo();
    e->SetText("123456");
    const std::string png = (std::filesystem::temp_directory_path() / ("relp_input_paint_" + std::to_string(::getpid()) + ".png")).string();
    ui::Rect r = ui::ControlBounds(*e);
    r.y += 24;  // the PNG's caption band
    e->SelectAll();
    ui::RenderFormToPng(*f, png);
    const int selected = CountColour(png, r, 0x0078D7);
    e->SetSelStart(6);
    ui::RenderFormToPng(*f, png);
    const int collapsed = CountColour(png, r, 0x0078D7);
    // The highlight covers the text's width; without a selection only the focus border is blue.
    EXPECT_GT(selected - collapsed, ui::TextWidth("123456", e->Font) * 5);
    // The caret: a black column right of the text.
    ui::Rect caret{r.x + 3 + ui::TextWidth("123456", e->Font) - 1, r.y + 3, 3, r.h - 6};
    EXPECT_GT(CountColour(png, caret, 0x000000), 6);
    // The open list of the combo paints its highlighted item below the box.
    auto* cb = f->Find<ui::ComboBox>("cbxTipo");
    ui::Rect list = ui::DropDownRect(*cb);
    list.y += 24;
    const int before = CountColour(png, list, 0x0078D7);
    cb->SetDroppedDown(true);
    ui::RenderFormToPng(*f, png);
    EXPECT_GT(CountColour(png, list, 0x0078D7) - before, 100);
    std::filesystem::remove(png);
}

namespace {
// A window system that records what the model asks of it.
class RecordingWindows : public ui::WindowSystem {
public:
    void FormShown(ui::Form& f) override { log.push_back("shown " + f.Name); }
    void FormHidden(ui::Form& f) override { log.push_back("hidden " + f.Name); }
    void Invalidate() override {}
    void ShowPopupMenu(ui::PopupMenu& m, ui::Form& f, int x, int y) override {
        log.push_back("popup " + m.Name + " " + std::to_string(x) + "," + std::to_string(y));
    }
    bool KeepAlive(const std::string& status) override {
        log.push_back("step " + status);
        return !stop;
    }
    void WorkDone() override { log.push_back("done"); }
    std::vector<std::string> log;
    bool stop = false;
};
}  // namespace

TEST_F(InputTest, WindowSystemHearsOfShownFormsPopupsAndLongWork) {
    RecordingWindows w;
    App().SetWindowSystem(&w);
    struct Reset {
        ~Reset() { App().SetWindowSystem(nullptr); }
    } reset;
    auto* f = ShowSample();
    Click(*f, {200, 170}, 0, MouseButton::Right);
    f->Hide();
    EXPECT_EQ(w.log, (std::vector<std::string>{"shown F_Teste", "popup PopupMenu1 200,170", "hidden F_Teste"}));
    // A freed form that is on screen goes from the desktop too.
    f->Show();
    w.log.clear();
    ui::Free(f);
    EXPECT_EQ(w.log, (std::vector<std::string>{"hidden F_Teste"}));

    // Long work: each step reaches the desktop; a stop asked by the user is the silent abort,
    // and the work scope ends the work also when it unwinds.
    w.log.clear();
    EXPECT_NO_THROW(App().Progress("Páginas montadas: 1"));
    w.stop = true;
    bool aborted = false;
    try {
        ui::WorkScope work;
        EXPECT_EQ(App().Cursor, ui::crHourGlass);
        App().Progress("Páginas montadas: 2");
    } catch (const rtl::EAbort&) {
        aborted = true;
    }
    EXPECT_TRUE(aborted);
    EXPECT_EQ(App().Cursor, ui::crDefault);
    EXPECT_EQ(w.log, (std::vector<std::string>{"step Páginas montadas: 1", "step Páginas montadas: 2", "done"}));
}

TEST_F(InputTest, LongWorkWithoutADesktopNeverStops) {
    for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(App().Progress("Registros processados: " + std::to_string(i)));
}
