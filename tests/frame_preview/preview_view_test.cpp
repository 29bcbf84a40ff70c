// TF_Preview on screen: the page drawn into the client area at the zoom chosen (in the PNG of the
// form), the page box after the keys that move pages or scroll, the wheel, Ctrl+wheel, the scroll
// bar and a drag on the page, and a resized window that lays the page out again.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "frame/controls/numedit.h"
#include "frame/forms/preview.h"
#include "platform/report/report.h"
#include "platform/ui/application.h"
#include "platform/ui/render.h"
#include "platform/ui/script.h"

namespace {

// Three A4 pages; page 1 has a black box in its top-left corner, page 2 one in its middle.
std::unique_ptr<report::Report> PagesWithBoxes() {
    return report::Report::FromJson(R"({
      "name": "tres", "page": {"paper": "A4"},
      "title": {"name": "t", "height": 280, "elements": [{"type": "shape", "name": "a", "left": 0, "top": 0, "width": 40, "height": 20, "brushColor": "black"}]},
      "subDetails": [{"name": "s", "height": 280, "elements": [{"type": "shape", "name": "b", "left": 80, "top": 120, "width": 40, "height": 20, "brushColor": "black"}]}],
      "summary": {"name": "z", "height": 280, "elements": [{"type": "label", "name": "c", "caption": "três", "left": 0, "top": 0, "width": 20, "height": 5}]}
    })");
}

// Plays the script in the preview, then hands the open window to `hands` (what a person does with
// the mouse), then closes it.
class HandsOnUser : public ui::ScriptedUser {
public:
    explicit HandsOnUser(const std::string& script) : ui::ScriptedUser(script) { Attach(); }
    void RunModal(ui::Form& form) override {
        RunAll();
        if (hands) hands(dynamic_cast<TF_Preview&>(form));
        form.Close();
    }
    std::function<void(TF_Preview&)> hands;
};

void Preview(const std::string& script, const std::function<void(TF_Preview&)>& hands) {
    auto r = PagesWithBoxes();
    HandsOnUser user(script);
    user.hands = hands;
    ui::Owned<TF_Preview> p(ui::CreateForm<TF_Preview>(nullptr));
    p->Execute(*r);
    EXPECT_TRUE(user.Finished()) << script;
}

struct Png {
    explicit Png(const std::string& path) : s(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Png() { cairo_surface_destroy(s); }
    bool Ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    uint32_t At(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    }
    int Width() const { return cairo_image_surface_get_width(s); }
    cairo_surface_t* s;
};

constexpr int kCaption = 24;  // the snapshot's caption band above the client area

class PreviewViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/relp-preview-view-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override {
        ui::App().SetUser(nullptr);
        std::filesystem::remove_all(dir);
    }
    // The form's PNG, and where the page lies in it.
    struct Shot {
        std::string png;
        ui::Rect box, page;
    };
    Shot Snapshot(TF_Preview& p, const std::string& name) {
        Shot s;
        s.png = (dir / (name + ".png")).string();
        ui::RenderFormToPng(p, s.png);
        s.box = ui::ControlBounds(*p.ViewerBox);
        s.page = p.ViewerBox->PageRect(s.box.w, s.box.h);
        s.page.x += s.box.x;
        s.page.y += s.box.y + kCaption;
        return s;
    }
    std::filesystem::path dir;
};

// The length of the run of white pixels along row y that starts at or after x.
int WhiteRun(const Png& png, int x, int y) {
    while (x < png.Width() && png.At(x, y) != 0xFFFFFF) ++x;
    int n = 0;
    while (x + n < png.Width() && png.At(x + n, y) == 0xFFFFFF) ++n;
    return n;
}

}  // namespace

TEST_F(PreviewViewTest, ThePageIsDrawnAtTheZoomChosen) {
    struct Case {
        const char* zoom;
        int percent;  // 0: page width, by the box's width less the bar
    } cases[] = {{"Largura da Página", 0}, {"50%", 50}, {"100%", 100}, {"Página Inteira", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        Preview(std::string("choose AdrockComboBox1 ") + c.zoom + "\n", [&](TF_Preview& p) {
            Shot s = Snapshot(p, "zoom");
            Png png(s.png);
            ASSERT_TRUE(png.Ok());
            const int zoom = p.ppViewer1.ZoomPercentage();
            if (c.percent > 0) {
                EXPECT_EQ(zoom, c.percent);
            } else if (c.percent == 0) {
                EXPECT_EQ(zoom, static_cast<int>((s.box.w - 17 - 60) / (210 * 96 / 25.4) * 100));
            }
            const int width = static_cast<int>(std::lround(210 * 96 / 25.4 * zoom / 100.0));
            EXPECT_EQ(s.page.w, width);
            // A row through the page below its black box: white from edge to edge, backdrop beside.
            const int y = s.page.y + static_cast<int>(30 * 96 / 25.4 * zoom / 100.0);
            if (y < s.box.y + kCaption + s.box.h) {
                EXPECT_NEAR(WhiteRun(png, s.box.x, y), width, 1);
                EXPECT_NE(png.At(s.page.x - 2, y), 0xFFFFFFu);
            }
            // The black box of page 1 inside the page's margins, 40 x 20 mm at the zoom.
            const double mm = 96 / 25.4 * zoom / 100.0;
            auto at = [&](double x, double y) {
                return png.At(s.page.x + static_cast<int>(x * mm), s.page.y + static_cast<int>(y * mm));
            };
            EXPECT_EQ(at(6.35 + 1, 6.35 + 1), 0x000000u);
            EXPECT_EQ(at(6.35 + 39, 6.35 + 19), 0x000000u);
            EXPECT_EQ(at(6.35 + 41, 6.35 + 10), 0xFFFFFFu);
            EXPECT_EQ(at(3, 3), 0xFFFFFFu) << "the margin";
        });
    }
    // The page on show and the scroll position are what is drawn: page 2's box, scrolled into view.
    Preview("choose AdrockComboBox1 100%\nclick SpeedButton5\n", [&](TF_Preview& p) {
        p.ppViewer1.SetVertPosition(250);
        Shot s = Snapshot(p, "pagina2");
        Png png(s.png);
        const double mm = 96 / 25.4;
        EXPECT_EQ(s.page.y, s.box.y + kCaption + 30 - 250);
        EXPECT_EQ(png.At(s.page.x + static_cast<int>(90 * mm), s.page.y + static_cast<int>(135 * mm)), 0x000000u);
        EXPECT_EQ(png.At(s.page.x + static_cast<int>(10 * mm), s.page.y + static_cast<int>(100 * mm)), 0xFFFFFFu);
    });
}

// Home, End, the arrows and the page moves belong to the viewer: a number typed after them
// replaces the page number shown, and Ctrl+Home or Ctrl+End on the page already shown puts its
// number back in the box, over a number half typed.
TEST(PreviewPageBoxTest, ANumberTypedAfterTheViewersKeysReplacesThePageShown) {
    const char* keys[] = {
        "key Ctrl+End\n",
        "key Ctrl+End\nkey Ctrl+Home\n",
        "key Home\n",
        "key End\n",
        "key Right\n",
        "key Left\n",
        "key Down\nkey Up\n",
        "key PageDown\n",
        "key Ctrl+End\ntype 1\nkey Ctrl+End\n",   // on the last page already
        "type 3\nkey Ctrl+Home\n",                 // on the first page already
        "choose AdrockComboBox1 150%\nkey Right\nkey Right\nkey Left\n",
    };
    for (const char* k : keys) {
        SCOPED_TRACE(k);
        int page = 0;
        std::string box;
        Preview(std::string(k) + "type 2\nkey Enter\n", [&](TF_Preview& p) {
            page = p.ppViewer1.AbsolutePageNo();
            box = p.NumEdit1->Text();
        });
        EXPECT_EQ(page, 2);
        EXPECT_EQ(box, "2");
    }
    ui::App().SetUser(nullptr);
}

TEST_F(PreviewViewTest, WheelCtrlWheelBarAndDrag) {
    Preview("choose AdrockComboBox1 100%\n", [&](TF_Preview& p) {
        report::Viewer& v = p.ppViewer1;
        report::ViewerControl& box = *p.ViewerBox;
        const ui::Rect b = ui::ControlBounds(box);
        // 1280 x 884 between the tool bar and the status panel: at 100% only the vertical bar.
        ASSERT_EQ(b.w, 1280);
        ASSERT_EQ(b.h, 960 - 54 - 22);
        box.MouseWheel(0, -1, 400, 400);
        EXPECT_EQ(v.clientWidth, 1280 - 17);
        EXPECT_EQ(v.clientHeight, 884);
        EXPECT_EQ(v.vert.position, 48);
        box.MouseWheel(0, 1, 400, 400);
        EXPECT_EQ(v.vert.position, 0);
        // Past the top of page 1 nothing moves; past the bottom of a page, the next one's top.
        box.MouseWheel(0, 1, 400, 400);
        EXPECT_EQ(v.AbsolutePageNo(), 1);
        EXPECT_EQ(v.vert.position, 0);
        v.SetVertPosition(v.VertMax());
        box.MouseWheel(0, -1, 400, 400);
        EXPECT_EQ(v.AbsolutePageNo(), 2);
        EXPECT_EQ(v.vert.position, 0);
        EXPECT_EQ(p.NumEdit1->Text(), "2");
        box.MouseWheel(0, 1, 400, 400);
        EXPECT_EQ(v.AbsolutePageNo(), 1);
        EXPECT_EQ(v.vert.position, v.VertMax());

        // The bar at the right edge: arrows a step, the track a box's height, the thumb dragged.
        const int barX = 1280 - 8;
        v.SetVertPosition(0);
        box.MouseDown(ui::MouseButton::Left, 0, barX, 884 - 5);
        EXPECT_EQ(v.vert.position, 8);
        box.MouseDown(ui::MouseButton::Left, 0, barX, 5);
        EXPECT_EQ(v.vert.position, 0);
        box.MouseDown(ui::MouseButton::Left, 0, barX, 884 - 30);
        EXPECT_EQ(v.vert.position, v.VertMax()) << "a box's height is more than what is left";
        box.MouseDown(ui::MouseButton::Left, 0, barX, 20);
        EXPECT_EQ(v.vert.position, 0);
        box.MouseDown(ui::MouseButton::Left, 0, barX, 30);  // on the thumb
        box.MouseMove(0, barX, 2000);
        box.MouseUp(ui::MouseButton::Left, 0, barX, 2000);
        EXPECT_EQ(v.vert.position, v.VertMax());
        // A drag on the page moves it with the pointer.
        box.MouseDown(ui::MouseButton::Left, 0, 600, 500);
        box.MouseMove(0, 600, 600);
        box.MouseUp(ui::MouseButton::Left, 0, 600, 600);
        EXPECT_EQ(v.vert.position, v.VertMax() - 100);

        // Ctrl+wheel walks the list's percentages, and the list shows where it stands; the point of
        // the page under the pointer stays under it.
        auto underPointer = [&] {
            int ox = 0, oy = 0;
            v.PageOrigin(ox, oy);
            return std::pair<double, double>{(400 - ox) / v.PxPerMm(), (400 - oy) / v.PxPerMm()};
        };
        const auto [x0, y0] = underPointer();
        box.MouseWheel(ui::ssCtrl, 1, 400, 400);
        EXPECT_EQ(v.ZoomPercentage(), 150);
        const auto [x1, y1] = underPointer();
        if (v.horz.range > v.clientWidth) {  // a page narrower than the box stands centred
            EXPECT_NEAR(x1, x0, 1 / v.PxPerMm());
        }
        EXPECT_NEAR(y1, y0, 1 / v.PxPerMm());
        EXPECT_EQ(p.AdrockComboBox1->Text(), "150%");
        box.MouseWheel(ui::ssCtrl, 1, 400, 400);
        EXPECT_EQ(v.ZoomPercentage(), 150) << "no zoom beyond the list's largest";
        box.MouseWheel(ui::ssCtrl, -1, 400, 400);
        box.MouseWheel(ui::ssCtrl, -1, 400, 400);
        box.MouseWheel(ui::ssCtrl, -1, 400, 400);
        EXPECT_EQ(v.ZoomPercentage(), 50);
        EXPECT_EQ(p.AdrockComboBox1->Text(), "50%");
        EXPECT_TRUE(p.NumEdit1->Focused());
        // Shift+wheel goes sideways, where there is room to: a narrower window at 150%.
        p.Width = 1000;
        box.MouseWheel(ui::ssCtrl, 1, 400, 400);
        box.MouseWheel(ui::ssCtrl, 1, 400, 400);
        box.MouseWheel(ui::ssCtrl, 1, 400, 400);
        ASSERT_EQ(v.ZoomPercentage(), 150);
        v.SetHorzPosition(0);
        box.MouseWheel(ui::ssShift, -1, 400, 400);
        EXPECT_EQ(v.horz.position, 48);
    });
}

TEST_F(PreviewViewTest, AResizedWindowLaysThePageOutAgain) {
    Preview("", [&](TF_Preview& p) {
        Shot wide = Snapshot(p, "larga");
        const int before = p.ppViewer1.ZoomPercentage();
        ASSERT_GT(before, 150);
        // Page width is past the list's largest zoom: Ctrl+wheel up leaves it as it is.
        p.ViewerBox->MouseWheel(ui::ssCtrl, 1, 400, 400);
        EXPECT_EQ(p.ppViewer1.GetZoomSetting(), report::ZoomSetting::PageWidth);
        EXPECT_EQ(p.AdrockComboBox1->Text(), "Largura da Página");
        p.Width = 800;
        p.Height = 600;
        Shot narrow = Snapshot(p, "estreita");
        const int after = p.ppViewer1.ZoomPercentage();
        EXPECT_EQ(after, static_cast<int>((800 - 17 - 60) / (210 * 96 / 25.4) * 100));
        EXPECT_LT(after, before);
        EXPECT_LT(narrow.page.w, wide.page.w);
        Png png(narrow.png);
        ASSERT_TRUE(png.Ok());
        EXPECT_EQ(png.Width(), 800);
        const double mm = 96 / 25.4 * after / 100.0;
        EXPECT_EQ(png.At(narrow.page.x + static_cast<int>(8 * mm), narrow.page.y + static_cast<int>(8 * mm)), 0x000000u);
        // Still at page width, so the page's sides keep the dead space to the box's edges.
        EXPECT_EQ(narrow.page.x - narrow.box.x, (800 - 17 - narrow.page.w) / 2);
    });
}
