// TF_Preview's find and zoom keys through the scripted user: Ctrl+F to the find box, Enter, F3
// and Shift+F3 round the report with the page box and the status following, the match marked in
// the form's picture, a plain message for a text no page holds (in each language); Ctrl+plus,
// Ctrl+minus and Ctrl+0 through the zoom list keeping the page's centre; and the window while
// its pages are laid out: a snapshot then, and a close that stops the run.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "frame/controls/numedit.h"
#include "frame/forms/preview.h"
#include "platform/i18n/lang.h"
#include "platform/report/report.h"
#include "platform/ui/application.h"
#include "platform/ui/render.h"
#include "platform/ui/script.h"
#include "preview_play.h"

namespace preview_find {

// Three A4 pages with returns on each, and a word only on the last.
std::unique_ptr<report::Report> Returns() {
    return report::Report::FromJson(R"({
      "name": "devolucoes", "page": {"paper": "A4"}, "settings": {"twoPass": true},
      "title": {"name": "t", "height": 280, "elements": [
        {"type": "label", "name": "a", "caption": "Relatório de devoluções", "left": 10, "top": 10, "width": 80, "height": 6}]},
      "subDetails": [{"name": "s", "height": 280, "elements": [
        {"type": "label", "name": "b", "caption": "Devoluções do mês", "left": 10, "top": 250, "width": 80, "height": 6}]}],
      "summary": {"name": "z", "height": 280, "elements": [
        {"type": "label", "name": "c", "caption": "Total das DEVOLUÇÕES", "left": 100, "top": 20, "width": 80, "height": 6},
        {"type": "label", "name": "d", "caption": "Conferido por Ângela", "left": 10, "top": 200, "width": 80, "height": 6}]}
    })");
}

struct Played {
    int page = 0, zoom = 0;
    std::string status, box, combo;
};

// Plays the script in the preview over the returns; `after` looks at the window once it has closed.
Played PlayFind(const std::string& script, const std::function<void(TF_Preview&)>& after = {}) {
    auto r = Returns();
    Played o;
    preview_play::Play(*r, script, [&](TF_Preview& p) {
        o = {p.ppViewer1.AbsolutePageNo(), p.ppViewer1.ZoomPercentage(), p.L_Status->Caption(), p.NumEdit1->DisplayText(),
             p.AdrockComboBox1->Text()};
        if (after) after(p);
    });
    return o;
}

TEST(PreviewFindTest, EnterF3AndShiftF3GoRoundTheReport) {
    Played o = PlayFind(
        "key Ctrl+F\nexpect focus E_Localizar\ntype devolucoes\n"
        "key Enter\nexpect text L_Status Página 1 de 3\n"
        "key F3\nexpect text L_Status Página 2 de 3\nexpect text NumEdit1 2\n"
        "key F3\nexpect text L_Status Página 3 de 3\n"
        "key F3\nexpect text L_Status Página 1 de 3\n"           // round to the first
        "key Shift+F3\nexpect text L_Status Página 3 de 3\n"     // and back
        "key Shift+Enter\nexpect text L_Status Página 2 de 3\n"
        // From the page box: F3 goes on from the match; Ctrl+F selects the box's text to replace it.
        "focus NumEdit1\nkey F3\nexpect text NumEdit1 3\n"
        "key Ctrl+F\ntype angela\nkey Enter\nexpect text E_Localizar angela\nexpect text NumEdit1 3\n"
        "focus NumEdit1\nkey Ctrl+Home\nexpect text NumEdit1 1\nkey F3\nexpect text NumEdit1 3\n"
        "close\n");
    EXPECT_EQ(o.page, 3);
}

TEST(PreviewFindTest, ATextNoPageHoldsGetsAPlainMessageInEachLanguage) {
    struct Case {
        int lang;
        const char* message;
    } cases[] = {{i18n::kPortuguese, "O texto \"xyzzy\" não foi encontrado."},
                 {i18n::kSpanish, "No se encontró el texto \"xyzzy\"."},
                 {i18n::kEnglish, "The text \"xyzzy\" was not found."}};
    for (const Case& c : cases) {
        i18n::MainDispatcher().SetActiveLanguage(c.lang);
        Played o = PlayFind("key Ctrl+End\nkey Ctrl+F\ntype xyzzy\nkey Enter\nexpect message " + std::string(c.message) +
                        "\nanswer ok\nexpect focus E_Localizar\nclose\n");
        EXPECT_EQ(o.page, 3) << c.lang;  // the page shown stays
    }
    i18n::MainDispatcher().SetActiveLanguage(i18n::kPortuguese);
    // An empty box finds nothing and says nothing.
    EXPECT_EQ(PlayFind("key F3\nkey Ctrl+F\nkey Enter\nclose\n").page, 1);
}

// The match is drawn marked in the form's picture: yellowish pixels over the word, none elsewhere.
TEST(PreviewFindTest, TheMatchIsMarkedInThePicture) {
    char tmpl[] = "/tmp/relp-preview-find-XXXXXX";
    const std::filesystem::path dir = mkdtemp(tmpl);
    const std::string before = (dir / "antes.png").string(), after = (dir / "depois.png").string();
    int mx = 0, my = 0, mw = 0, mh = 0;
    ui::Rect box;
    PlayFind("key Ctrl+End\nsnapshot " + before + "\nkey Ctrl+F\ntype total das\nkey Enter\nsnapshot " + after + "\nclose\n",
         [&](TF_Preview& p) {
             ASSERT_TRUE(p.ppViewer1.MatchRect(mx, my, mw, mh));
             box = ui::ControlBounds(*p.ViewerBox);
         });
    auto yellowish = [](const std::string& png, int x0, int y0, int w, int h) {
        cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
        int n = 0;
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const uint32_t px = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
                const int r = (px >> 16) & 255, g = (px >> 8) & 255, b = px & 255;
                if (r > 200 && g > 180 && b < 170) ++n;  // white under the translucent yellow
            }
        cairo_surface_destroy(s);
        return n;
    };
    constexpr int kCaption = 24;  // the snapshot's caption band above the client area
    const int x = box.x + mx, y = box.y + kCaption + my;
    EXPECT_GT(mw, 20);
    EXPECT_GT(yellowish(after, x, y, mw, mh), mw * mh / 3);
    EXPECT_EQ(yellowish(before, x, y, mw, mh), 0);
    std::filesystem::remove_all(dir);
}

TEST(PreviewFindTest, CtrlPlusMinusAndZeroStepThroughTheZoomListKeepingTheCentre) {
    // The list's percentages are 10 to 150.
    Played o = PlayFind(
        "choose AdrockComboBox1 75%\n"
        "key Ctrl+Plus\nexpect text AdrockComboBox1 100%\n"
        "key Ctrl+Plus\nexpect text AdrockComboBox1 150%\n"
        "key Ctrl+Plus\nexpect text AdrockComboBox1 150%\n"  // none past the list's end
        "key Ctrl+Minus\nexpect text AdrockComboBox1 100%\n"
        "key Ctrl+Subtract\nexpect text AdrockComboBox1 75%\n"
        "key Ctrl+Add\nexpect text AdrockComboBox1 100%\n"
        "key Ctrl+0\nexpect text AdrockComboBox1 Largura da Página\n"
        "close\n");
    EXPECT_EQ(o.combo, "Largura da Página");
    EXPECT_GT(o.zoom, 100);
    // The point of the page at the box's centre stays there (to a pixel of rounding).
    PlayFind("choose AdrockComboBox1 100%\nclose\n", [](TF_Preview& p) {
        report::Viewer& v = p.ppViewer1;
        p.ViewerBox->Zoom(-1, -1, [] {});  // the box takes the control's size
        v.SetVertPosition(300);
        v.SetHorzPosition(40);
        auto centre = [&] {
            int ox = 0, oy = 0;
            v.PageOrigin(ox, oy);
            return std::pair<double, double>{(v.clientWidth / 2 - ox) / v.PxPerMm(), (v.clientHeight / 2 - oy) / v.PxPerMm()};
        };
        const auto [x0, y0] = centre();
        p.PressKey(187, ui::ssCtrl);
        EXPECT_EQ(v.ZoomPercentage(), 150);
        const auto [x1, y1] = centre();
        EXPECT_NEAR(y1, y0, 1.0 / v.PxPerMm());
        if (v.horz.range > v.clientWidth) {
            EXPECT_NEAR(x1, x0, 1.0 / v.PxPerMm());
        }
    });
}

// A user that notes what the window shows each time the run lets it look, and may close it.
class Watcher : public ui::ScriptedUser {
public:
    explicit Watcher(const std::string& script) : ui::ScriptedUser(script) { Attach(); }
    void WhileWorking(ui::Form& form) override {
        auto& p = dynamic_cast<TF_Preview&>(form);
        const size_t left = Remaining();
        ui::ScriptedUser::WhileWorking(form);
        if (Remaining() < left) {
            playedWhile.push_back(p.ppViewer1.PageCount());
            statusThen = p.L_Status->Caption();
            printEnabledThen = p.B_Imprime->Enabled();
            stopEnabledThen = p.B_Parar->Enabled();
        }
        if (closeAt && p.ppViewer1.PageCount() == closeAt) form.Close();
    }
    std::vector<int> playedWhile;
    std::string statusThen;
    bool printEnabledThen = true, stopEnabledThen = false;
    int closeAt = 0;
};

TEST(PreviewFindTest, TheWindowOpensWithItsFirstPageAndAClosingStopsTheRun) {
    char tmpl[] = "/tmp/relp-preview-run-XXXXXX";
    const std::filesystem::path dir = mkdtemp(tmpl);
    const std::string png = (dir / "primeira.png").string();
    {
        auto r = Returns();
        Watcher user("expect form F_Preview\nsnapshot " + png + "\nexpect text L_Status Página 1 de 3\nkey Ctrl+End\nclose\n");
        ui::Owned<TF_Preview> p(ui::CreateForm<TF_Preview>(nullptr));
        p->Execute(*r);
        EXPECT_TRUE(user.Finished());
        // The snapshot was taken on the first page, with the count still to come.
        EXPECT_EQ(user.playedWhile, (std::vector<int>{1}));
        EXPECT_EQ(user.statusThen, "Página 1 de 1…");
        EXPECT_FALSE(user.printEnabledThen);
        EXPECT_TRUE(user.stopEnabledThen);
        EXPECT_TRUE(std::filesystem::file_size(png) > 0);
        EXPECT_TRUE(p->B_Imprime->Enabled());
        EXPECT_FALSE(p->B_Parar->Enabled());
        EXPECT_EQ(r->PreparedPageCount(), 3);
        ui::App().SetUser(nullptr);
    }
    {
        auto r = Returns();
        int after = 0;
        r->AfterPrint = [&](report::Report&) { ++after; };
        Watcher user("");
        user.closeAt = 2;
        ui::Owned<TF_Preview> p(ui::CreateForm<TF_Preview>(nullptr));
        p->Execute(*r);
        EXPECT_FALSE(p->Visible());
        EXPECT_EQ(p->ppViewer1.PageCount(), 2);  // stopped at once: the third page never laid out
        EXPECT_TRUE(p->ppViewer1.Stopped());
        EXPECT_EQ(after, 0);
        EXPECT_EQ(r->PreparedPageCount(), 0);
        ui::App().SetUser(nullptr);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace preview_find
