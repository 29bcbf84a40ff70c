// The viewer while its report is laid out: page 1 on show from the first page on, the pages so far
// counted in the status and on the pages until the count is known, then read again with it; a run
// stopped from the window keeping its pages and leaving the report unprepared; a failing run
// showing nothing; the progress it tells counting the pages laid out; and the find bringing its
// match into view with the page number following.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/report/devices.h"
#include "platform/report/page_store.h"
#include "platform/report/report.h"
#include "platform/report/viewer.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "fixture.h"

namespace {

class ViewerRunTest : public fixture::GroupedRun {
protected:
    ViewerRunTest()
        : GroupedRun("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                     "INSERT INTO vendas SELECT 'CLIENTE ' || (i / 45), "
                     "CASE WHEN i = 280 THEN 'Devolução final' ELSE 'P' || i END, i * 1.5, i FROM n") {}
    // The text of the first page's "Página n de N" on show.
    static std::string CountText(const report::Viewer& v) {
        const std::shared_ptr<const report::Page> p = v.CurrentPage();
        for (const report::Item& it : p->items)
            if (it.kind == report::ItemKind::Text && p->Text(it).rfind("Página ", 0) == 0) return std::string(p->Text(it));
        return "";
    }
};

TEST_P(ViewerRunTest, TheFirstPageShowsWhileTheRestIsLaidOut) {
    r->Prepare();
    const int count = r->PreparedPageCount();
    ASSERT_GE(count, 20);
    report::Viewer v;
    v.SetReport(r.get());
    struct Seen {
        int pages, shown;
        bool running;
        std::string status, onPage;
    };
    std::vector<Seen> seen;
    v.OnPagesGrow = [&] {
        seen.push_back({v.PageCount(), v.AbsolutePageNo(), v.Running(), v.Status(), CountText(v)});
        // The page on show draws with the tables of the run so far.
        if (seen.size() == 1) {
            EXPECT_GT(report::RenderPage(v.Pages()->Tables(), *v.CurrentPage(), 48).width, 0);
        }
        if (seen.size() == 5) v.GotoPage(3);  // paged by the person while the run goes on
    };
    int hooks = 0;
    r->AfterPrint = [&](report::Report&) { ++hooks; };
    v.PrintToDevices();
    ASSERT_EQ(static_cast<int>(seen.size()), count);
    EXPECT_EQ(seen[0].pages, 1);
    EXPECT_EQ(seen[0].shown, 1);
    EXPECT_TRUE(seen[0].running);
    EXPECT_EQ(seen[0].status, "Página 1 de 1…");
    EXPECT_EQ(seen[0].onPage, "Página 1 de 1");  // the pages so far, until the count is known
    EXPECT_EQ(seen[9].status, "Página 3 de 10…");
    EXPECT_EQ(seen[9].shown, 3);
    EXPECT_EQ(hooks, 1);
    // Over: the count is known, the page on show is read again with it.
    EXPECT_TRUE(v.CountKnown());
    EXPECT_FALSE(v.Running());
    EXPECT_EQ(v.AbsolutePageNo(), 3);
    EXPECT_EQ(v.Status(), "Página 3 de " + std::to_string(count));
    EXPECT_EQ(CountText(v), "Página 3 de " + std::to_string(count));
    EXPECT_EQ(r->PreparedPageCount(), count);
    EXPECT_TRUE(v.Pages()->Complete());
    // The pages are those of the run in memory, with one pass or two.
    for (int i : {0, count / 2, count - 1}) {
        report::Document one = v.Pages()->Tables();
        one.pages = {*const_cast<report::PageStore*>(v.Pages())->At(i)};
        EXPECT_EQ(one.Dump(0), r->PreparedPages().Dump(i)) << i;
    }
}

TEST_P(ViewerRunTest, AStoppedRunKeepsItsPagesAndLeavesTheReportUnprepared) {
    report::Viewer v;
    v.SetReport(r.get());
    int hooks = 0;
    r->AfterPrint = [&](report::Report&) { ++hooks; };
    v.OnPagesGrow = [&] {
        if (v.PageCount() == 4) v.Stop();
    };
    v.PrintToDevices();
    EXPECT_TRUE(v.Stopped());
    EXPECT_FALSE(v.CountKnown());
    EXPECT_EQ(v.PageCount(), 4);
    EXPECT_EQ(v.Status(), "Página 1 de 4 (interrompido)");
    v.LastPage();
    ASSERT_TRUE(v.CurrentPage());
    EXPECT_GT(report::RenderPage(v.Pages()->Tables(), *v.CurrentPage(), 48).width, 0);
    EXPECT_EQ(CountText(v), "Página 4 de 4");
    EXPECT_EQ(hooks, 0);
    EXPECT_EQ(r->PreparedPageCount(), 0);  // nobody writes the part made as if it were the report
    EXPECT_FALSE(v.Pages()->Complete());
    // Stop outside a run does nothing to the next one.
    v.Stop();
    v.OnPagesGrow = {};
    v.PrintToDevices();
    EXPECT_TRUE(v.CountKnown());
    EXPECT_GT(v.PageCount(), 4);
}

TEST_P(ViewerRunTest, ARunThatFailsShowsNothingAndAnAbortFromElsewherePassesOn) {
    report::Viewer v;
    v.SetReport(r.get());
    v.OnPagesGrow = [&] {
        if (v.PageCount() == 3) throw rtl::Exception("falhou no meio");
    };
    EXPECT_THROW(v.PrintToDevices(), rtl::Exception);
    EXPECT_FALSE(v.Rendered());
    EXPECT_EQ(v.PageCount(), 0);
    // The progress window's Cancel (an abort the viewer did not ask for) ends the preview too.
    v.OnPagesGrow = [&] {
        if (v.PageCount() == 2) throw rtl::EAbort();
    };
    EXPECT_THROW(v.PrintToDevices(), rtl::EAbort);
    EXPECT_FALSE(v.Rendered());
}

// The steps of the work as a desktop is told them.
struct Steps : ui::WindowSystem {
    std::vector<std::string> said;
    void FormShown(ui::Form&) override {}
    void FormHidden(ui::Form&) override {}
    void Invalidate() override {}
    void ShowPopupMenu(ui::PopupMenu&, ui::Form&, int, int) override {}
    bool KeepAlive(const std::string& status) override {
        said.push_back(status);
        return true;
    }
    void WorkDone() override {}
};

// The steps a viewer's run of the report tells the desktop.
std::vector<std::string> StepsOfARun(report::Viewer& v, report::Report* r) {
    v.SetReport(r);
    Steps steps;
    ui::App().SetWindowSystem(&steps);
    v.PrintToDevices();
    ui::App().SetWindowSystem(nullptr);
    return steps.said;
}

TEST_P(ViewerRunTest, TheProgressCountsThePagesLaidOut) {
    report::Viewer v;
    std::vector<std::string> pages;
    for (const std::string& s : StepsOfARun(v, r.get()))
        if (s.rfind("Páginas montadas: ", 0) == 0) pages.push_back(s);
    ASSERT_EQ(static_cast<int>(pages.size()), v.PageCount());  // one pass: each page once
    EXPECT_EQ(pages.front(), "Páginas montadas: 1");
    EXPECT_EQ(pages.back(), "Páginas montadas: " + std::to_string(v.PageCount()));
}

TEST_P(ViewerRunTest, TheProgressSpeaksTheRunsLanguage) {
    // The engine's own steps in each language: the 300 rows pass the count of rows at row 256.
    struct Case {
        int language;
        const char* pages;
        const char* rowsWord;
        const char* rows;
    };
    const Case cases[] = {{1, "Páginas montadas: ", "Registros ", "Registros processados: 256 de 300"},
                          {2, "Páginas montadas: ", "Registros ", "Registros procesados: 256 de 300"},
                          {3, "Pages built: ", "Records ", "Records processed: 256 of 300"}};
    for (const Case& c : cases) {
        ui::App().Language = c.language;
        report::Viewer v;
        const std::vector<std::string> said = StepsOfARun(v, r.get());
        ui::App().Language = 1;
        EXPECT_NE(std::find(said.begin(), said.end(), c.rows), said.end()) << c.language;
        EXPECT_NE(std::find(said.begin(), said.end(), c.pages + std::to_string(v.PageCount())), said.end()) << c.language;
        for (const std::string& s : said)  // no step of another language
            EXPECT_TRUE(s.rfind(c.pages, 0) == 0 || s.rfind(c.rowsWord, 0) == 0) << c.language << ": " << s;
    }
}

TEST_P(ViewerRunTest, FindShowsTheMatchsPageWithTheMatchInView) {
    report::Viewer v;
    v.SetReport(r.get());
    v.clientWidth = 900;
    v.clientHeight = 500;
    v.PrintToDevices();
    v.SetZoomPercentage(400);  // the page far taller and wider than the box
    int changes = 0;
    v.OnPageChange = [&] { ++changes; };
    ASSERT_TRUE(v.Find("devolucao", true));
    const int page = v.AbsolutePageNo();
    EXPECT_GT(page, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(v.Status(), "Página " + std::to_string(page) + " de " + std::to_string(v.PageCount()));
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(v.MatchRect(x, y, w, h));
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + w, v.clientWidth);
    EXPECT_LE(y + h, v.clientHeight);
    EXPECT_GT(v.vert.position, 0);  // scrolled to it
    // The only match: found again from itself; elsewhere the mark is not drawn.
    EXPECT_TRUE(v.Find("DEVOLUÇÃO", false));
    EXPECT_EQ(v.AbsolutePageNo(), page);
    v.GotoPage(1);
    EXPECT_FALSE(v.MatchRect(x, y, w, h));
    EXPECT_FALSE(v.Find("nada disso", true));
    EXPECT_FALSE(v.Match().Found());
    EXPECT_EQ(v.AbsolutePageNo(), 1);
}

INSTANTIATE_TEST_SUITE_P(Passes, ViewerRunTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "TwoPasses" : "OnePass"; });

}  // namespace
