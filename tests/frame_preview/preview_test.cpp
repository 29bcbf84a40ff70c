// TF_Preview through the scripted user: rendering once per showing, the page box's keys with
// their boundary rules, the zoom items, the popup shortcuts, go-to-page out of range, printing
// through the viewer to the "file" printer, and a render that fails only once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "frame/controls/numedit.h"
#include "frame/forms/preview.h"
#include "platform/report/printer.h"
#include "platform/report/report.h"
#include "platform/rtl/exception.h"
#include "platform/i18n/lang.h"
#include "platform/ui/application.h"
#include "platform/ui/render.h"
#include "platform/ui/script.h"
#include "preview_play.h"

namespace {

// Three A4 pages, one band each.
std::unique_ptr<report::Report> ThreePages() {
    return report::Report::FromJson(R"({
      "name": "tres", "page": {"paper": "A4"}, "settings": {"title": "Três páginas"},
      "title": {"name": "t", "height": 280, "elements": [{"type": "label", "name": "a", "caption": "um", "left": 0, "top": 0, "width": 20, "height": 5}]},
      "subDetails": [{"name": "s", "height": 280, "elements": [{"type": "label", "name": "b", "caption": "dois", "left": 0, "top": 0, "width": 20, "height": 5}]}],
      "summary": {"name": "z", "height": 280, "elements": [{"type": "label", "name": "c", "caption": "três", "left": 0, "top": 0, "width": 20, "height": 5}]}
    })");
}

struct Outcome {
    int page = 0, vert = 0, vertMax = 0, horz = 0, zoom = 0, renders = 0;
    std::string box, status;
    bool executed = false;
};

// Opens the preview over a fresh three-page report, plays the script, and reads the state the
// window is left in.
Outcome Play(const std::string& script) {
    auto r = ThreePages();
    int renders = 0;
    r->BeforePrint = [&](report::Report&) { ++renders; };
    Outcome o;
    preview_play::Play(*r, script, [&](TF_Preview& p) {
        o.page = p.ppViewer1.AbsolutePageNo();
        o.vert = p.ppViewer1.vert.position;
        o.vertMax = p.ppViewer1.VertMax();
        o.horz = p.ppViewer1.horz.position;
        o.zoom = p.ppViewer1.ZoomPercentage();
        o.box = p.NumEdit1->DisplayText();
        o.status = p.L_Status->Caption();
        o.executed = p.Executed();
    });
    o.renders = renders;
    return o;
}

TEST(PreviewTest, OpensRenderedOnceAtPageOneAndPageWidth) {
    Outcome o = Play(
        "expect focus NumEdit1\n"
        "expect text AdrockComboBox1 Largura da Página\n"
        "choose AdrockComboBox1 Tamanho Normal\n"
        "expect focus NumEdit1\n"
        "focus AdrockComboBox1\nfocus NumEdit1\n"
        "click B_Sair\n");
    EXPECT_TRUE(o.executed);
    EXPECT_EQ(o.renders, 1);  // the focus came back twice; the report ran once
    EXPECT_EQ(o.page, 1);
    EXPECT_EQ(o.zoom, 100);
    EXPECT_EQ(o.status, "Página 1 de 3");
    EXPECT_EQ(Play("close\n").zoom, static_cast<int>((1000 - 60) / (210 * 96 / 25.4) * 100));
}

TEST(PreviewTest, KeysOfThePageBox) {
    // At 100% an A4 page is 1123 + 60 px high in an 860 px box: the bottom is at 323.
    const std::string z = "choose AdrockComboBox1 100%\n";
    struct Case {
        std::string keys;
        int page, vert, horz;
    } cases[] = {
        {"key Down\nkey Down\n", 1, 16, 0},
        {"key Down\nkey Up\nkey Up\n", 1, 0, 0},
        {"key Right\n", 1, 0, 0},  // the page is narrower than the box: nothing to scroll
        {"key PageDown\n", 1, 80, 0},
        {"key PageDown\nkey PageDown\nkey PageDown\nkey PageDown\n", 1, 320, 0},
        {"key PageDown\nkey PageDown\nkey PageDown\nkey PageDown\nkey PageDown\n", 1, 323, 0},
        {"key PageDown\nkey PageDown\nkey PageDown\nkey PageDown\nkey PageDown\nkey PageDown\n", 2, 0, 0},
        {"key Ctrl+End\nkey PageUp\n", 2, 323, 0},
        {"key Ctrl+End\nkey End\nkey PageUp\n", 3, 243, 0},
        {"key Ctrl+End\n", 3, 0, 0},
        {"key Ctrl+End\nkey Ctrl+Home\n", 1, 0, 0},
        {"key Ctrl+End\nkey End\nkey Ctrl+Shift+Home\n", 3, 0, 0},  // not exactly Ctrl: top of the page
        {"key Ctrl+End\nkey Ctrl+Shift+End\n", 3, 323, 0},
        {"key End\n", 1, 323, 0},
        // Boundaries: Page Up at the top of page 1 stays on page 1 (at its bottom); Page Down at
        // the bottom of the last page goes to its top.
        {"key PageUp\n", 1, 323, 0},
        {"key Ctrl+End\nkey End\nkey PageDown\n", 3, 0, 0},
    };
    for (const Case& c : cases) {
        Outcome o = Play(z + c.keys + "key Escape\n");
        EXPECT_EQ(o.page, c.page) << c.keys;
        EXPECT_EQ(o.vert, c.vert) << c.keys;
        EXPECT_EQ(o.horz, c.horz) << c.keys;
        EXPECT_EQ(o.vertMax, 323) << c.keys;
        EXPECT_EQ(o.box, std::to_string(c.page)) << c.keys;
    }
    // Wider than the box at 150%: the arrows scroll sideways.
    Outcome wide = Play("choose AdrockComboBox1 150%\nkey Right\nkey Right\nkey Left\nkey Escape\n");
    EXPECT_EQ(wide.horz, 8);
}

TEST(PreviewTest, ZoomItems) {
    struct Case {
        const char* item;
        int zoom;
    } cases[] = {{"Tamanho Normal", 100}, {"10%", 10}, {"25%", 25}, {"50%", 50}, {"75%", 75}, {"100%", 100}, {"150%", 150}};
    for (const Case& c : cases) {
        Outcome o = Play(std::string("choose AdrockComboBox1 ") + c.item + "\nexpect focus NumEdit1\nkey Escape\n");
        EXPECT_EQ(o.zoom, c.zoom) << c.item;
    }
    Outcome whole = Play("choose AdrockComboBox1 Página Inteira\nkey Escape\n");
    EXPECT_EQ(whole.vertMax, 0);  // the whole page fits
    EXPECT_LT(whole.zoom, 100);
}

TEST(PreviewTest, GoToPageTypedOrLeftAndOutOfRange) {
    struct Case {
        std::string steps;
        int page;
    } cases[] = {
        {"type 3\nkey Enter\n", 3},
        {"type 2\nfocus AdrockComboBox1\n", 2},  // leaving the box goes there too
        {"type 99\nkey Enter\n", 3},
        {"key Ctrl+End\nfocus AdrockComboBox1\nfocus NumEdit1\ntype 0\nkey Enter\n", 1},
    };
    for (const Case& c : cases) {
        Outcome o = Play(c.steps + "key Escape\n");
        EXPECT_EQ(o.page, c.page) << c.steps;
        EXPECT_EQ(o.box, std::to_string(c.page)) << c.steps;  // written back into the box
    }
    EXPECT_EQ(Play("click SpeedButton6\nclick SpeedButton4\nkey Escape\n").page, 2);
    EXPECT_EQ(Play("click SpeedButton5\nclick SpeedButton5\nclick SpeedButton5\nclick SpeedButton3\nkey Escape\n").page, 1);
}

TEST(PreviewTest, PopupShortcutsAndPrintThroughTheViewer) {
    char tmpl[] = "/tmp/relp-preview-XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl);
    std::string pdf = (dir / "impresso.pdf").string();
    report::SetPrinters({});
    Outcome o = Play(
        "key Ctrl+Z\nexpect focus AdrockComboBox1\n"
        "key Ctrl+G\nexpect focus NumEdit1\n"
        "key Ctrl+P\nanswer print\nanswer save " + pdf + "\n"
        "key Escape\n");
    EXPECT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(o.renders, 2);  // the preview's render and the print run
    std::filesystem::remove(pdf);
    Play("click B_Imprime\nanswer cancel\nclick B_Sair\n");
    EXPECT_FALSE(std::filesystem::exists(pdf));
    std::filesystem::remove_all(dir);
}

TEST(PreviewTest, AFailingRenderIsNotRepeatedAtEveryFocus) {
    auto r = ThreePages();
    int attempts = 0;
    r->BeforePrint = [&](report::Report&) {
        ++attempts;
        throw rtl::Exception("falha ao gerar");
    };
    ui::ScriptedUser user("focus AdrockComboBox1\nfocus NumEdit1\nchoose AdrockComboBox1 50%\nclose\n");
    user.Attach();
    ui::Owned<TF_Preview> p(ui::CreateForm<TF_Preview>(nullptr));
    try {
        p->Execute(*r);
    } catch (const rtl::Exception&) {
    }
    EXPECT_TRUE(p->Executed());
    EXPECT_EQ(attempts, 1);
}

}  // namespace

// The zoom list and the status line follow the form's language (the zoom still goes by the item's
// place); a language changed while the window is open retells the status. The page buttons lie
// side by side in order inside "Paginação", below its caption. Each language leaves a snapshot.
TEST(PreviewTest, ZoomListStatusAndPageButtonsInEachLanguage) {
    struct Caso {
        int lang;
        const char* largura;
        const char* normal;
        const char* status;
    } casos[] = {
        {i18n::kPortuguese, "Largura da Página", "Tamanho Normal", "Página 3 de 3"},
        {i18n::kSpanish, "Ancho de Página", "Tamaño Normal", "Página 3 de 3"},
        {i18n::kEnglish, "Page Width", "Normal Size", "Page 3 of 3"},
    };
    std::filesystem::create_directories("snapshots");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.lang);
        i18n::MainDispatcher().SetActiveLanguage(c.lang);
        const std::string png = "snapshots/F_Preview_" + std::to_string(c.lang) + ".png";
        Outcome o = Play(std::string("expect text AdrockComboBox1 ") + c.largura + "\nsnapshot " + png + "\nchoose AdrockComboBox1 " +
                         c.normal + "\nkey Ctrl+End\nclick B_Sair\n");
        EXPECT_EQ(o.zoom, 100);
        EXPECT_EQ(o.page, 3);
        EXPECT_EQ(o.status, c.status);
        EXPECT_TRUE(std::filesystem::file_size(png) > 0);
    }
    i18n::MainDispatcher().SetActiveLanguage(i18n::kPortuguese);

    auto r = ThreePages();
    ui::ScriptedUser user("close\n");
    user.Attach();
    ui::Owned<TF_Preview> p(ui::CreateForm<TF_Preview>(nullptr));
    p->Execute(*r);
    i18n::MainDispatcher().SetActiveLanguage(i18n::kEnglish);
    EXPECT_EQ(p->L_Status->Caption(), "Page 1 of 3");
    i18n::MainDispatcher().SetActiveLanguage(i18n::kPortuguese);
    EXPECT_EQ(p->L_Status->Caption(), "Página 1 de 3");

    const ui::Rect grupo = ui::ControlBounds(*p->SpeedButton3->Parent());
    const ui::SpeedButton* botoes[] = {p->SpeedButton3, p->SpeedButton4, p->SpeedButton5, p->SpeedButton6};
    int direita = grupo.x;
    for (const ui::SpeedButton* b : botoes) {
        const ui::Rect r = ui::ControlBounds(*b);
        EXPECT_GE(r.x, direita) << b->Name;   // in order, none over another
        EXPECT_GE(r.y, grupo.y + 14) << b->Name;  // below the caption
        EXPECT_LE(r.x + r.w, grupo.x + grupo.w) << b->Name;
        EXPECT_LE(r.y + r.h, grupo.y + grupo.h) << b->Name;
        direita = r.x + r.w;
    }
}
