// The preview's screen device: page moves stay inside the report, zoom settings and the scroll
// geometry follow the page at 96 dpi, and the current page renders at the current zoom.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/report/report.h"
#include "platform/report/viewer.h"
#include "fixture.h"

namespace {

TEST(ViewerTest, PageMovesClampAndNotify) {
    auto r = fixture::ThreePages();
    report::Viewer v;
    v.SetReport(r.get());
    int changes = 0;
    std::vector<std::string> statuses;
    v.OnPageChange = [&] { ++changes; };
    v.OnStatusChange = [&] { statuses.push_back(v.Status()); };
    v.PrintToDevices();
    ASSERT_EQ(v.PageCount(), 3);
    EXPECT_EQ(v.AbsolutePageNo(), 1);
    EXPECT_EQ(statuses.back(), "Página 1 de 3");
    v.LastPage();
    EXPECT_EQ(v.AbsolutePageNo(), 3);
    v.NextPage();
    EXPECT_EQ(v.AbsolutePageNo(), 3);
    v.GotoPage(0);
    EXPECT_EQ(v.AbsolutePageNo(), 1);
    v.PriorPage();
    EXPECT_EQ(v.AbsolutePageNo(), 1);
    v.GotoPage(99);
    EXPECT_EQ(v.AbsolutePageNo(), 3);
    EXPECT_EQ(changes, 4);  // 1 (render), 3, 1, 3
    EXPECT_EQ(statuses.back(), "Página 3 de 3");
    // A typed page number beyond the integer range is the last page, not a wrapped one.
    for (auto [typed, page] : std::vector<std::pair<double, int>>{
             {2147483648.0, 3}, {1e19, 3}, {2.0, 2}, {-2147483649.0, 1}, {0.0, 1}, {3.0, 3}}) {
        v.GotoPage(typed);
        EXPECT_EQ(v.AbsolutePageNo(), page) << typed;
    }
}

TEST(ViewerTest, ZoomAndScrollGeometry) {
    auto r = fixture::ThreePages();
    report::Viewer v;
    v.SetReport(r.get());
    v.clientWidth = 1000;
    v.clientHeight = 700;
    v.PrintToDevices();
    // Page width: the page fills the client width less the dead space.
    EXPECT_EQ(v.ZoomPercentage(), static_cast<int>((1000 - 60) / (210 * 96 / 25.4) * 100));
    v.SetZoomSetting(report::ZoomSetting::WholePage);
    EXPECT_LE(v.vert.range, 700);
    EXPECT_EQ(v.VertMax(), 0);
    v.SetZoomPercentage(100);
    EXPECT_EQ(v.vert.range, 1123 + 60);
    EXPECT_EQ(v.horz.range, 794 + 60);
    v.SetVertPosition(10000);
    EXPECT_EQ(v.vert.position, 1123 + 60 - 700);
    v.SetVertPosition(-5);
    EXPECT_EQ(v.vert.position, 0);
    // The current page at 50% is a picture of half the size.
    v.SetZoomPercentage(50);
    char tmpl[] = "/tmp/relp-viewer-XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl);
    std::string png = (dir / "p.png").string();
    v.SaveCurrentPagePng(png);
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    EXPECT_EQ(cairo_image_surface_get_width(s), 397);
    EXPECT_EQ(cairo_image_surface_get_height(s), 561);
    cairo_surface_destroy(s);
    std::filesystem::remove_all(dir);
}

}  // namespace
