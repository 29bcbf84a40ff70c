// The message box and the print dialog the desktop shows, as model forms worked by keys: the
// default and cancel buttons, the answers, the page range and copies read back or refused.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <functional>

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/render.h"
#include "platform/window/desktop_dialogs.h"
#include "platform/window/desktop_state.h"

namespace {

// A user that works a modal form with the given action, once.
class KeyUser : public ui::UserAgent {
public:
    std::function<void(ui::Form&)> act;
    int AnswerMessage(const ui::MessageRecord&) override { return ui::mrOk; }
    void RunModal(ui::Form& f) override {
        if (act) act(f);
        if (f.ModalResult() == ui::mrNone) f.SetModalResult(ui::mrCancel);
    }
    std::optional<std::string> AnswerSaveDialog(const ui::SaveDialogRequest&) override { return std::nullopt; }
    bool AnswerPrintDialog(ui::PrintDialogRequest&) override { return false; }
};

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override { ui::App().SetUser(&user); }
    void TearDown() override {
        ui::App().SetUser(nullptr);
        ui::App().ProcessMessages();
        ui::GetServices().printers = std::make_unique<ui::FixedPrinters>();
    }
    KeyUser user;
};

std::vector<std::string> Captions(ui::Form& f) {
    std::vector<std::string> out;
    for (auto* c : f.TabOrderList())
        if (dynamic_cast<ui::Button*>(c)) out.push_back(c->Caption());
    return out;
}

}  // namespace

TEST_F(DialogsTest, MessageBoxButtonsEnterAndEscape) {
    struct Case {
        unsigned buttons;
        std::vector<std::string> captions;
        ui::Key key;
        int answer;
    };
    const Case cases[] = {
        {ui::mbOK, {"OK"}, ui::vk::Return, ui::mrOk},
        {ui::mbOK, {"OK"}, ui::vk::Escape, ui::mrOk},
        {ui::mbYes | ui::mbNo, {"&Sim", "&Não"}, ui::vk::Return, ui::mrYes},
        {ui::mbYes | ui::mbNo, {"&Sim", "&Não"}, ui::vk::Escape, ui::mrNo},
        {ui::mbOK | ui::mbCancel, {"OK", "Cancelar"}, ui::vk::Escape, ui::mrCancel},
        {ui::mbYes | ui::mbNo | ui::mbCancel, {"&Sim", "&Não", "Cancelar"}, ui::vk::Escape, ui::mrCancel},
        // Alt with the underlined letter answers too.
        {ui::mbYes | ui::mbNo, {"&Sim", "&Não"}, 'N', ui::mrNo},
    };
    for (const Case& c : cases) {
        ui::MessageRecord m;
        m.kind = ui::MsgKind::Confirmation;
        m.text = "Deseja continuar?";
        m.buttons = c.buttons;
        auto f = window::BuildMessageForm(m);
        EXPECT_EQ(Captions(*f), c.captions);
        EXPECT_EQ(f->Caption(), "Confirmação");
        const ui::Key key = c.key;
        user.act = [key](ui::Form& form) { form.PressKey(key, key == 'N' ? unsigned(ui::ssAlt) : 0u); };
        EXPECT_EQ(window::RunMessageBox(m), c.answer) << c.captions.size() << " buttons, key " << c.key;
    }
}

TEST_F(DialogsTest, MessageBoxWrapsLongTextAndKeepsAmpersands) {
    ui::MessageRecord m;
    m.kind = ui::MsgKind::Error;
    m.text = "Relatório não preparado: A & B\n" + std::string(60, 'x') + " " + std::string(60, 'y');
    auto f = window::BuildMessageForm(m);
    EXPECT_EQ(f->Caption(), "Erro");
    std::vector<std::string> lines;
    for (auto* c : f->Children())
        if (auto* l = dynamic_cast<ui::Label*>(c)) lines.push_back(l->Caption());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Relatório não preparado: A && B");  // drawn as one "&"
    EXPECT_EQ(lines[1], std::string(60, 'x'));
    EXPECT_EQ(lines[2], std::string(60, 'y'));
    // The buttons sit under the text, inside the form.
    auto* ok = dynamic_cast<ui::Button*>(f->TabOrderList().front());
    EXPECT_GT(ok->Top, f->Children().front()->Top + 2 * 16);
    EXPECT_LE(ok->Top + ok->Height, f->Height);
}

TEST_F(DialogsTest, PrintDialogReadsPrinterRangeAndCopiesAndRefusesBadEntries) {
    auto printers = std::make_unique<ui::FixedPrinters>();
    printers->names = {"laser", "jato", "Arquivo"};
    printers->defaultIndex = 1;
    ui::GetServices().printers = std::move(printers);
    ui::PrintDialogRequest rq;
    rq.pageNumbers = true;
    rq.minPage = 1;
    rq.maxPage = 12;
    auto f = window::BuildPrintForm(rq);
    auto* cb = f->Find<ui::ComboBox>("CB_Impressora");
    EXPECT_EQ(cb->Text(), "jato");  // the default printer
    EXPECT_EQ(f->ActiveControl(), cb);

    struct Case {
        std::string from, to, copies;
        std::string error;  // empty: accepted
        int fromPage, toPage;
    };
    const Case cases[] = {
        {"2", "5", "3", "", 2, 5},
        {"5", "2", "1", "Intervalo de páginas inválido (de 1 a 12).", 0, 0},
        {"1", "13", "1", "Intervalo de páginas inválido (de 1 a 12).", 0, 0},
        {"x", "2", "1", "Intervalo de páginas inválido (de 1 a 12).", 0, 0},
        {"1", "2", "0", "O número de cópias vai de 1 a 999.", 0, 0},
        {"1", "2", "", "O número de cópias vai de 1 a 999.", 0, 0},
    };
    for (const Case& c : cases) {
        f->Find<ui::Edit>("E_De")->SetText(c.from);  // typing a page picks the range
        f->Find<ui::Edit>("E_Ate")->SetText(c.to);
        f->Find<ui::Edit>("E_Copias")->SetText(c.copies);
        ui::PrintDialogRequest out = rq;
        EXPECT_EQ(window::ReadPrintForm(*f, out), c.error) << c.from << "-" << c.to << " x" << c.copies;
        if (c.error.empty()) {
            EXPECT_EQ(out.fromPage, c.fromPage);
            EXPECT_EQ(out.toPage, c.toPage);
            EXPECT_EQ(out.copies, 3);
            EXPECT_EQ(out.printer, "jato");
        }
    }
    // All pages: no range, whatever the boxes hold.
    f->Find<ui::RadioGroup>("RG_Paginas")->SetItemIndex(0);
    ui::PrintDialogRequest all = rq;
    f->Find<ui::Edit>("E_Copias")->SetText("1");
    EXPECT_EQ(window::ReadPrintForm(*f, all), "");
    EXPECT_EQ(all.fromPage, 0);
    EXPECT_EQ(all.toPage, 0);
}

TEST_F(DialogsTest, PrintDialogEnterPrintsAndEscapeCancels) {
    ui::PrintDialogRequest rq;
    rq.printer = "Impressora padrão";
    rq.copies = 2;
    // Enter on the default OK button, from the printer list.
    user.act = [](ui::Form& f) { f.PressKey(ui::vk::Return); };
    EXPECT_TRUE(window::RunPrintDialog(rq));
    EXPECT_EQ(rq.copies, 2);
    EXPECT_EQ(rq.printer, "Impressora padrão");
    // A bad entry keeps the dialog open with its reason shown; Escape then cancels.
    user.act = [](ui::Form& f) {
        f.Find<ui::Edit>("E_Copias")->SetText("0");
        f.PressKey(ui::vk::Return);
        EXPECT_EQ(f.ModalResult(), ui::mrNone);
        EXPECT_EQ(f.Find<ui::Label>("L_Erro")->Caption(), "O número de cópias vai de 1 a 999.");
        f.PressKey(ui::vk::Escape);
    };
    EXPECT_FALSE(window::RunPrintDialog(rq));
}

namespace {
// The colour of a pixel of a PNG, as 0xRRGGBB.
uint32_t PixelAt(const std::string& png, int x, int y) {
    cairo_surface_t* img = cairo_image_surface_create_from_png(png.c_str());
    EXPECT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS) << png;
    cairo_surface_flush(img);
    const unsigned char* data = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    const uint32_t px = data ? *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF : 0;
    cairo_surface_destroy(img);
    return px;
}
}  // namespace

TEST_F(DialogsTest, EachKindOfMessageDrawsItsOwnIconAndAPlainMessageNone) {
    struct Case {
        ui::MsgKind kind;
        uint32_t colour;  // of the icon's body
    };
    const Case cases[] = {{ui::MsgKind::Information, 0x1E6FD9}, {ui::MsgKind::Warning, 0xF2C200},
                          {ui::MsgKind::Error, 0xD93025}, {ui::MsgKind::Confirmation, 0x1E6FD9}};
    const std::string dir = ::testing::TempDir();
    for (const Case& c : cases) {
        ui::MessageRecord m;
        m.kind = c.kind;
        m.text = "Almoxarifado de Custo Inválido!";
        auto f = window::BuildMessageForm(m);
        ui::Control* icon = f->FindControl("I_Icone");
        ASSERT_NE(icon, nullptr) << static_cast<int>(c.kind);
        // The text starts right of the icon and stands clear of it.
        const ui::Rect ir = ui::ControlBounds(*icon);
        EXPECT_GE(f->FindControl("L_Linha1")->Left, ir.x + ir.w);
        const std::string png = dir + "/mensagem_" + std::to_string(static_cast<int>(c.kind)) + ".png";
        ui::RenderFormToPng(*f, png);
        // A point low inside the body, clear of the glyph (the PNG has a 24-pixel title band).
        EXPECT_EQ(PixelAt(png, ir.x + ir.w / 2 - 8, 24 + ir.y + ir.h - 6), c.colour) << static_cast<int>(c.kind);
    }
    ui::MessageRecord plain;
    plain.kind = ui::MsgKind::Custom;
    plain.text = "Pronto.";
    EXPECT_EQ(window::BuildMessageForm(plain)->FindControl("I_Icone"), nullptr);
}

TEST_F(DialogsTest, MessageAndPrintWindowsSpeakTheRunsLanguage) {
    struct Case {
        int language;
        std::vector<std::string> buttons;
        const char* kind;
        const char* print;
    };
    const Case cases[] = {{1, {"&Sim", "&Não"}, "Confirmação", "Imprimir"},
                          {2, {"&Sí", "&No"}, "Confirmación", "Imprimir"},
                          {3, {"&Yes", "&No"}, "Confirmation", "Print"}};
    for (const Case& c : cases) {
        ui::App().Language = c.language;
        ui::MessageRecord m;
        m.kind = ui::MsgKind::Confirmation;
        m.text = "Deseja continuar?";  // a handler's text stays as it is
        m.buttons = ui::mbYes | ui::mbNo;
        auto f = window::BuildMessageForm(m);
        EXPECT_EQ(Captions(*f), c.buttons);
        EXPECT_EQ(f->Caption(), c.kind);
        EXPECT_EQ(f->FindControl("L_Linha1")->Caption(), "Deseja continuar?");
        ui::PrintDialogRequest rq;
        auto p = window::BuildPrintForm(rq);
        EXPECT_EQ(p->Caption(), c.print);
        if (c.language == 3) {
            EXPECT_EQ(Captions(*p), (std::vector<std::string>{"OK", "Cancel"}));
        }
    }
    ui::App().Language = 1;
}

TEST(ReadCount, ARunsCountAddsEachStatementsRowsAndNeverGoesBack) {
    // What the reads of one run report: a first query of 864 rows (the engine's work before its
    // first row reports 0), a second of 345, a third that reports the same count twice.
    window::ReadCount count;
    std::vector<int64_t> shown;
    for (int64_t rows : {0, 400, 864, 0, 100, 345, 200, 200, 300}) shown.push_back(count.Add(rows));
    EXPECT_EQ(shown, (std::vector<int64_t>{0, 400, 864, 864, 964, 1209, 1409, 1409, 1509}));
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
}
