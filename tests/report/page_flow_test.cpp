// Where the engine puts bands when a page ends: group headers that are not repeated on the page
// their own height opened, page totals that count each record where its row printed, memos that
// continue over pages, sub-report titles kept with their first row, and the layout checks that
// refuse elements outside their band and fields the query does not return.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/report/devices.h"
#include "platform/report/page_sink.h"
#include "platform/report/report.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"
#include "fixture.h"

namespace {

// A 100 x 80 mm page: header 6 mm, footer 5 mm, so the body runs from 11 to 70 mm (59 mm).
constexpr const char* kPage =
    R"("units": "mm", "page": {"paper": "Custom", "width": 100, "height": 80,
       "margins": {"left": 5, "top": 5, "right": 5, "bottom": 5}}, "font": {"name": "Arial", "size": 8},)";
constexpr double kBodyBottom = 70;

std::string Grouped(double headerHeight) {
    std::string h = std::to_string(headerHeight);
    return std::string(R"({"name": "rQuebra", )") + kPage + R"(
      "pipeline": "pp",
      "pageHeader": {"name": "cab", "height": 6, "elements": [
        {"type": "label", "name": "lTit", "caption": "Titulo", "left": 0, "top": 0, "width": 40, "height": 5}]},
      "groups": [{"name": "gCli", "breakField": "CLIENTE",
        "header": {"name": "GroupHeaderCli", "height": )" + h + R"(, "elements": [
          {"type": "label", "name": "lCli", "caption": "Cliente:", "left": 0, "top": 0, "width": 15, "height": 4},
          {"type": "dbtext", "name": "tCli", "field": "CLIENTE", "left": 16, "top": 0, "width": 40, "height": 4}]}}],
      "detail": {"name": "det", "height": 4, "elements": [
        {"type": "dbtext", "name": "tValor", "field": "VALOR", "left": 50, "top": 0, "width": 30, "height": 4, "align": "right"}]},
      "pageFooter": {"name": "rod", "height": 5, "elements": [
        {"type": "calc", "name": "cPag", "func": "sum", "field": "VALOR", "reset": "page", "format": "0", "left": 0, "top": 0, "width": 30, "height": 4},
        {"type": "calc", "name": "cConta", "func": "count", "reset": "page", "left": 40, "top": 0, "width": 20, "height": 4}]}
    })";
}

class PageFlowTest : public ::testing::Test {
protected:
    void SetUp() override { db.Exec("CREATE TABLE v(cliente TEXT, seq INTEGER, valor INTEGER)"); }
    void Rows(const std::string& cliente, int n, int first = 1) {
        for (int i = 0; i < n; ++i)
            db.Exec("INSERT INTO v VALUES('" + cliente + "'," + std::to_string(i) + "," + std::to_string(first + i) + ")");
    }
    fixture::Db db;
};

// Texts of one page by the item kind the tests look at.
std::vector<const report::Item*> TextItems(const report::Page& p) {
    std::vector<const report::Item*> out;
    for (const report::Item& it : p.items)
        if (it.kind == report::ItemKind::Text) out.push_back(&it);
    return out;
}

TEST_F(PageFlowTest, AGroupHeaderIsNeverPrintedTwiceOnAPageWhateverWhereTheBreakFalls) {
    // Group A's rows push group B's header across the foot of page 1, one row at a time, for
    // headers of a row's height and of several; B's header shows once, on the page of B's rows.
    for (double header : {4.0, 9.0, 14.0}) {
        for (int n = 9; n <= 14; ++n) {
            SCOPED_TRACE("header " + std::to_string(header) + " mm, " + std::to_string(n) + " rows of A");
            db.Exec("DELETE FROM v");
            Rows("A", n);
            Rows("B", 20, 100);
            fixture::QueryFixture pp(db, "SELECT * FROM v ORDER BY cliente, seq");
            auto r = report::Report::FromJson(Grouped(header));
            r->BindPipeline("pp", pp);
            r->Prepare();
            const report::Document& d = r->PreparedPages();
            for (size_t pg = 0; pg < d.pages.size(); ++pg) {
                const report::Page& p = d.pages[pg];
                std::map<std::string, int> headers;
                bool rowsOfB = false;
                auto texts = TextItems(p);
                for (size_t i = 0; i + 1 < texts.size(); ++i) {
                    if (p.Text(*texts[i]) == "Cliente:") ++headers[std::string(p.Text(*texts[i + 1]))];
                    if (texts[i]->x > 40 && texts[i]->y < kBodyBottom && std::stoi(std::string(p.Text(*texts[i]))) >= 100)
                        rowsOfB = true;
                }
                for (auto& [cliente, count] : headers) EXPECT_EQ(count, 1) << "page " << pg + 1 << ", " << cliente;
                if (rowsOfB) {
                    EXPECT_EQ(headers["B"], 1) << "page " << pg + 1 << " shows B's rows under B's header";
                }
            }
        }
    }
}

TEST_F(PageFlowTest, PageTotalsCountEachRecordOnThePageWhereItsRowPrinted) {
    Rows("A", 40);  // 14 rows a page after the header: three pages
    fixture::QueryFixture pp(db, "SELECT * FROM v ORDER BY cliente, seq");
    auto r = report::Report::FromJson(Grouped(4));
    r->BindPipeline("pp", pp);
    r->Prepare();
    const report::Document& d = r->PreparedPages();
    ASSERT_GE(d.pages.size(), 3u);
    int all = 0;
    for (size_t pg = 0; pg < d.pages.size(); ++pg) {
        const report::Page& p = d.pages[pg];
        int sum = 0, count = 0;
        std::string footerSum, footerCount;
        for (const report::Item* it : TextItems(p)) {
            std::string t(p.Text(*it));
            if (it->y >= kBodyBottom) (it->x < 40 ? footerSum : footerCount) = t;
            else if (it->x > 40) sum += std::stoi(t), ++count;
        }
        EXPECT_EQ(footerSum, std::to_string(sum)) << "page " << pg + 1;
        EXPECT_EQ(footerCount, std::to_string(count)) << "page " << pg + 1;
        all += count;
    }
    EXPECT_EQ(all, 40);
}

TEST_F(PageFlowTest, AMemoTallerThanThePageContinuesOnTheNextPagesAboveTheFooter) {
    std::string longText;
    for (int i = 1; i <= 60; ++i) longText += "linha " + std::to_string(i) + " do memo comprido\n";
    longText.pop_back();
    auto r = report::Report::FromJson(std::string(R"({"name": "rMemo", )") + kPage + R"(
      "title": {"name": "tit", "height": 10, "elements": [
        {"type": "label", "name": "lTit", "caption": "Antes", "left": 0, "top": 0, "width": 40, "height": 4},
        {"type": "memo", "name": "mLongo", "stretch": true, "wordWrap": true, "left": 0, "top": 5, "width": 80, "height": 4},
        {"type": "label", "name": "lDepois", "caption": "Depois", "shiftRelativeTo": "mLongo", "left": 0, "top": 9.5, "width": 40, "height": 0.5}]},
      "pageFooter": {"name": "rod", "height": 5, "elements": [
        {"type": "system", "name": "sPag", "kind": "PageNumber", "left": 0, "top": 0, "width": 20, "height": 4}]}
    })");
    r->Component("mLongo").lines.clear();
    for (int i = 1; i <= 60; ++i) r->Component("mLongo").lines.push_back("linha " + std::to_string(i) + " do memo comprido");
    r->Prepare();
    const report::Document& d = r->PreparedPages();
    ASSERT_GE(d.pages.size(), 3u);  // 60 lines of 8 pt do not fit on two 59 mm bodies
    std::string joined;
    for (size_t pg = 0; pg < d.pages.size(); ++pg) {
        const report::Page& p = d.pages[pg];
        for (const report::Item* it : TextItems(p)) {
            std::string t(p.Text(*it));
            if (t.rfind("linha", 0) == 0) {
                EXPECT_LE(it->y + it->h, kBodyBottom + 0.01) << "page " << pg + 1 << " draws over its footer";
                joined += (joined.empty() ? "" : "\n") + t;
            }
        }
        EXPECT_EQ(p.Text(*TextItems(p).back()), std::to_string(pg + 1));  // each page keeps its footer
    }
    EXPECT_EQ(joined, longText);  // every line once, in order
    EXPECT_NE(d.Texts(static_cast<int>(d.pages.size()) - 1).find("Depois"), std::string::npos) << d.DumpAll();
}

// The pass that counts pages lays out what the printed pass will: memos of the records that run
// over a page's foot are cut at the same line, so a print's "Página x de y" and pages are the
// preview's, whose count is taken from the pages themselves.
TEST_F(PageFlowTest, TheCountingPassCutsMemosWhereThePrintedPassDoes) {
    db.Exec("CREATE TABLE m(seq INTEGER, valor REAL, texto TEXT)");
    for (int i = 1; i <= 6; ++i) {
        std::string text;
        for (int l = 1; l <= 12 * i; ++l) text += (l > 1 ? " " : "") + std::string("palavra") + std::to_string(l);
        db.Exec("INSERT INTO m VALUES(" + std::to_string(i) + "," + std::to_string(i * 1234.5) + ",'" + text + "')");
    }
    fixture::QueryFixture pp(db, "SELECT * FROM m ORDER BY seq");
    auto r = report::Report::FromJson(std::string(R"({"name": "rMemos", )") + kPage + R"("settings": {"twoPass": true},
      "pipeline": "pp",
      "detail": {"name": "det", "height": 8, "elements": [
        {"type": "dbtext", "name": "tValor", "field": "VALOR", "format": "#,0.00;-#,0.00", "left": 0, "top": 0, "width": 20, "height": 4},
        {"type": "dbmemo", "name": "mTexto", "field": "TEXTO", "stretch": true, "wordWrap": true, "left": 22, "top": 0, "width": 25, "height": 4},
        {"type": "label", "name": "lFim", "caption": "fim", "shiftRelativeTo": "mTexto", "left": 22, "top": 4, "width": 10, "height": 4}]},
      "pageFooter": {"name": "rod", "height": 5, "elements": [
        {"type": "system", "name": "sPagDe", "kind": "PageSetDesc", "left": 0, "top": 0, "width": 30, "height": 4}]}
    })");
    r->BindPipeline("pp", pp);
    r->Prepare();
    const report::Document& d = r->PreparedPages();
    const int n = static_cast<int>(d.pages.size());
    ASSERT_GE(n, 4);  // the longer memos run over the page
    EXPECT_NE(d.Texts(n - 1).find("Página " + std::to_string(n) + " de " + std::to_string(n)), std::string::npos);
    EXPECT_NE(d.Texts(0).find("1.234,50"), std::string::npos);
    const std::string kept = d.DumpAll();

    fixture::TempDir dir;
    r->settings.device = report::DeviceType::PDFFile;
    r->settings.textFileName = (dir.path / "memos.pdf").string();
    report::PrintCapture capture;
    r->Print();
    EXPECT_EQ(capture.Pages().DumpAll(), kept);
}

TEST_F(PageFlowTest, ASubReportTitleStaysWithItsFirstRow) {
    db.Exec("CREATE TABLE p(produto TEXT, total INTEGER)");
    db.Exec("INSERT INTO p VALUES('X',1),('Y',2),('Z',3)");
    fixture::QueryFixture sub(db, "SELECT * FROM p ORDER BY produto");
    for (int n = 8; n <= 14; ++n) {
        SCOPED_TRACE(std::to_string(n) + " rows before the summary");
        db.Exec("DELETE FROM v");
        Rows("A", n);
        fixture::QueryFixture pp(db, "SELECT * FROM v ORDER BY seq");
        auto r = report::Report::FromJson(std::string(R"({"name": "rResumo", )") + kPage + R"(
          "pipeline": "pp",
          "detail": {"name": "det", "height": 4, "elements": [
            {"type": "dbtext", "name": "tValor", "field": "VALOR", "left": 0, "top": 0, "width": 30, "height": 4}]},
          "summary": {"name": "sum", "height": 4, "elements": [
            {"type": "subreport", "name": "srProduto", "left": 0, "top": 0, "width": 90, "height": 4, "report": {
              "name": "rProduto", "pipeline": "ppProd",
              "title": {"name": "titProd", "height": 8, "elements": [
                {"type": "label", "name": "lResumo", "caption": "Resumo por Produto", "left": 0, "top": 0, "width": 60, "height": 4},
                {"type": "label", "name": "lColProd", "caption": "Produto", "left": 0, "top": 4, "width": 30, "height": 4}]},
              "detail": {"name": "detProd", "height": 4, "elements": [
                {"type": "dbtext", "name": "tProd", "field": "PRODUTO", "left": 0, "top": 0, "width": 30, "height": 4}]}}}]},
          "pageFooter": {"name": "rod", "height": 5}
        })");
        r->BindPipeline("pp", pp);
        r->BindPipeline("ppProd", sub);
        r->Prepare();
        const report::Document& d = r->PreparedPages();
        int titlePage = -1, firstRowPage = -1;
        for (size_t pg = 0; pg < d.pages.size(); ++pg) {
            std::string t = d.Texts(static_cast<int>(pg));
            if (t.find("Resumo por Produto") != std::string::npos && titlePage < 0) titlePage = static_cast<int>(pg);
            if (t.find("\nX\n") != std::string::npos && firstRowPage < 0) firstRowPage = static_cast<int>(pg);
        }
        ASSERT_GE(titlePage, 0);
        EXPECT_EQ(titlePage, firstRowPage);
    }
}

TEST_F(PageFlowTest, AFieldTheQueryDoesNotReturnStopsThePrintNamingLayoutBandAndElement) {
    Rows("A", 2);
    fixture::QueryFixture pp(db, "SELECT cliente, valor FROM v");
    std::string layout = Grouped(4);
    layout.replace(layout.find(R"("field": "VALOR", "left": 50)"), 16, R"("field": "PERC_GERAL")");
    auto r = report::Report::FromJson(layout);
    r->BindPipeline("pp", pp);
    try {
        r->Prepare();
        FAIL() << "printed with a field the query lacks";
    } catch (const rtl::Exception& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("rQuebra"), std::string::npos) << m;
        EXPECT_NE(m.find("det"), std::string::npos) << m;
        EXPECT_NE(m.find("tValor"), std::string::npos) << m;
        EXPECT_NE(m.find("PERC_GERAL"), std::string::npos) << m;
    }
    // An element reading another pipeline that nobody bound is named too.
    auto r2 = report::Report::FromJson(Grouped(4));
    r2->BindPipeline("pp", pp);
    r2->Component("tValor").pipeline = "ppNenhum";
    EXPECT_THROW(r2->Prepare(), rtl::Exception);
}

// Loading `json` fails with a message that names each of `parts` (layout, band, what is wrong).
void ExpectRefusedNaming(const std::string& json, std::initializer_list<std::string> parts) {
    try {
        report::Report::FromJson(json);
        ADD_FAILURE() << "loaded";
    } catch (const rtl::Exception& e) {
        std::string m = e.what();
        for (const std::string& p : parts) EXPECT_NE(m.find(p), std::string::npos) << m;
    }
}

TEST(LayoutCheckTest, AnElementOutsideItsFixedBandIsRefusedAtLoad) {
    struct Case {
        const char* element;  // inside a 5 mm band
        bool dynamic;
        bool ok;
    } cases[] = {
        {R"({"type": "label", "name": "lDentro", "top": 1, "height": 4})", false, true},
        {R"({"type": "label", "name": "lAbaixo", "top": 3.6, "height": 3.1})", false, false},
        {R"({"type": "label", "name": "lAcima", "top": -1, "height": 3})", false, false},
        {R"({"type": "region", "name": "rg", "top": 0, "height": 5, "elements": [
             {"type": "label", "name": "lFilho", "top": 4, "height": 2}]})", false, false},
        {R"({"type": "label", "name": "lDinamica", "top": 3.6, "height": 3.1})", true, true},
    };
    for (const Case& c : cases) {
        std::string json = std::string(R"({"name": "rBanda", "detail": {"name": "detX", "height": 5, "dynamic": )") +
                           (c.dynamic ? "true" : "false") + R"(, "elements": [)" + c.element + "]}}";
        SCOPED_TRACE(json);
        if (c.ok) {
            EXPECT_NO_THROW(report::Report::FromJson(json));
            continue;
        }
        ExpectRefusedNaming(json, {"rBanda", "detX", "fora da banda"});
    }
}

// A name an element gives (a calc's reset group, the element it shifts below) must exist: a
// misspelt one is refused at load with the layout, band and element, not a total that never resets.
TEST(LayoutCheckTest, AnElementNamingAnUnknownGroupOrElementIsRefusedAtLoad) {
    struct Case {
        const char* element;  // in the footer of group gA
        const char* fault;    // "" = loads
    } cases[] = {
        {R"({"type": "calc", "name": "cSoma", "field": "V", "reset": "gA", "height": 4})", ""},
        {R"({"type": "calc", "name": "cSoma", "field": "V", "reset": "page", "height": 4})", ""},
        {R"({"type": "calc", "name": "cSoma", "field": "V", "reset": "gB", "height": 4})", "grupo de reinício desconhecido \"gB\""},
        {R"({"type": "label", "name": "lBaixo", "shiftRelativeTo": "lOutro", "height": 4})", "elemento de referência desconhecido \"lOutro\""},
        {R"({"type": "label", "name": "lBaixo", "shiftRelativeTo": "lBaixo", "height": 4})", "elemento de referência desconhecido \"lBaixo\""},
        {R"({"type": "system", "name": "sVar", "kind": "PaginaAtual", "height": 4})", "variável de sistema inválida \"PaginaAtual\""},
    };
    for (const Case& c : cases) {
        std::string json = std::string(R"({"name": "rNomes", "groups": [{"name": "gA", "breakField": "K",
            "footer": {"name": "rodA", "height": 5, "elements": [)") + c.element + "]}}]}";
        SCOPED_TRACE(json);
        if (!*c.fault) {
            EXPECT_NO_THROW(report::Report::FromJson(json));
            continue;
        }
        ExpectRefusedNaming(json, {"rNomes", "rodA", c.fault});
    }
}

}  // namespace

#include "tests/support/page_text_check.h"

namespace {

TEST(PageTextCheckTest, FindsTextsThatMeetAndFiguresTooWideForTheirBox) {
    auto r = report::Report::FromJson(std::string(R"({"name": "rTexto", )") + kPage + R"(
      "title": {"name": "tit", "height": 20, "elements": [
        {"type": "label", "name": "a", "caption": "Custo Total", "left": 0, "top": 0, "width": 16, "height": 4},
        {"type": "label", "name": "b", "caption": "Contribuição", "left": 30, "top": 0, "width": 20, "height": 4},
        {"type": "label", "name": "c", "caption": "1.052,26", "align": "right", "left": 60, "top": 0, "width": 20, "height": 4},
        {"type": "label", "name": "d", "caption": "abaixo", "left": 0, "top": 10, "width": 20, "height": 4}]}
    })");
    r->Prepare();
    EXPECT_TRUE(pagecheck::Faults(r->PreparedPages()).empty()) << pagecheck::Report(pagecheck::Faults(r->PreparedPages()));
    // Two captions that run into each other, and a figure wider than its column.
    r->Component("b").left = 10;
    r->Component("c").width = 6;
    r->Component("d").top = 1.5;
    r->Prepare();
    std::string faults = pagecheck::Report(pagecheck::Faults(r->PreparedPages()));
    EXPECT_NE(faults.find("\"Custo Total\" (tinta "), std::string::npos) << faults;
    EXPECT_NE(faults.find("sobre \"Contribuição\""), std::string::npos) << faults;
    EXPECT_NE(faults.find("\"1.052,26\""), std::string::npos) << faults;
    EXPECT_NE(faults.find("começa à esquerda"), std::string::npos) << faults;
    EXPECT_NE(faults.find("\"abaixo\""), std::string::npos) << faults;
}

}  // namespace

namespace {

TEST_F(PageFlowTest, ThePageTextCheckFindsAGroupHeaderPrintedTwiceOnAPage) {
    Rows("A", 3);
    fixture::QueryFixture pp(db, "SELECT * FROM v ORDER BY cliente, seq");
    auto r = report::Report::FromJson(Grouped(4));
    r->BindPipeline("pp", pp);
    r->Prepare();
    EXPECT_TRUE(pagecheck::Faults(r->PreparedPages()).empty());
    // The header band printed again on its own page, as a reprint over the break would.
    report::Document d = r->PreparedPages();
    report::Page& p = d.pages[0];
    for (size_t i = 0; i < p.bands.size(); ++i) {
        const report::BandSpan s = p.bands[i];
        if (d.BandNameAt(s.name) != "GroupHeaderCli") continue;
        for (const report::Item it : std::vector<report::Item>(p.items))
            if (it.kind == report::ItemKind::Text && it.y >= s.top && it.y < s.top + s.height) {
                report::Item again = it;
                again.x += 60;  // beside, so no ink meets: only the repetition is at fault
                p.items.push_back(again);
            }
        p.bands.insert(p.bands.begin() + static_cast<ptrdiff_t>(i) + 1, s);
        break;
    }
    std::string faults = pagecheck::Report(pagecheck::Faults(d));
    EXPECT_NE(faults.find("cabeçalho GroupHeaderCli impresso duas vezes"), std::string::npos) << faults;
}

}  // namespace

namespace {

// The texts of a page's body (between its header and its footer), top to bottom.
std::vector<std::string> BodyTexts(const report::Page& p) {
    std::vector<const report::Item*> items;
    for (const report::Item* it : TextItems(p))
        if (it->y >= 11 - 0.01 && it->y < kBodyBottom) items.push_back(it);
    std::stable_sort(items.begin(), items.end(), [](const report::Item* a, const report::Item* b) { return a->y < b->y; });
    std::vector<std::string> out;
    for (const report::Item* it : items) out.emplace_back(p.Text(*it));
    return out;
}

TEST_F(PageFlowTest, AGroupHeaderNeverEndsAPageWithoutARowOfItsGroup) {
    // B's header lands at every place of page 1's foot, for headers of one row's height and of two.
    for (double header : {4.0, 8.0}) {
        for (int n = 10; n <= 14; ++n) {
            SCOPED_TRACE("header " + std::to_string(header) + " mm, " + std::to_string(n) + " rows of A");
            db.Exec("DELETE FROM v");
            Rows("A", n);
            Rows("B", 5, 100);
            fixture::QueryFixture pp(db, "SELECT * FROM v ORDER BY cliente, seq");
            auto r = report::Report::FromJson(Grouped(header));
            r->BindPipeline("pp", pp);
            r->Prepare();
            const report::Document& d = r->PreparedPages();
            for (size_t pg = 0; pg < d.pages.size(); ++pg) {
                std::vector<std::string> body = BodyTexts(d.pages[pg]);
                ASSERT_FALSE(body.empty()) << "page " << pg + 1 << " has an empty body";
                // The last header of the page is followed by a row (a figure) of its group.
                auto last = std::find(body.rbegin(), body.rend(), "Cliente:");
                if (last == body.rend()) continue;
                const size_t at = static_cast<size_t>(body.rend() - last - 1);
                ASSERT_LT(at + 2, body.size()) << "page " << pg + 1 << " ends with a header:\n" << d.Dump(static_cast<int>(pg));
                EXPECT_NO_THROW((void)std::stoi(body[at + 2])) << body[at + 2];
            }
        }
    }
}

TEST_F(PageFlowTest, ASubReportWithoutRowsKeepsItsTitleWithItsTotal) {
    db.Exec("CREATE TABLE p(produto TEXT, total INTEGER)");
    fixture::QueryFixture sub(db, "SELECT * FROM p");
    for (int n = 10; n <= 14; ++n) {
        SCOPED_TRACE(std::to_string(n) + " rows before the summary");
        db.Exec("DELETE FROM v");
        Rows("A", n);
        fixture::QueryFixture pp(db, "SELECT * FROM v ORDER BY seq");
        auto r = report::Report::FromJson(std::string(R"({"name": "rDev", )") + kPage + R"(
          "pipeline": "pp",
          "detail": {"name": "det", "height": 4, "elements": [
            {"type": "dbtext", "name": "tValor", "field": "VALOR", "left": 0, "top": 0, "width": 30, "height": 4}]},
          "summary": {"name": "sum", "height": 4, "elements": [
            {"type": "subreport", "name": "srDev", "left": 0, "top": 0, "width": 90, "height": 4, "report": {
              "name": "rDevolucoes", "pipeline": "ppProd",
              "title": {"name": "titDev", "height": 4, "elements": [
                {"type": "label", "name": "lDev", "caption": "Devoluções", "left": 0, "top": 0, "width": 60, "height": 4}]},
              "detail": {"name": "detDev", "height": 4, "elements": [
                {"type": "dbtext", "name": "tProd", "field": "PRODUTO", "left": 0, "top": 0, "width": 30, "height": 4}]},
              "summary": {"name": "sumDev", "height": 4, "elements": [
                {"type": "label", "name": "lTotal", "caption": "Total Devoluções:", "left": 0, "top": 0, "width": 60, "height": 4}]}}}]},
          "pageFooter": {"name": "rod", "height": 5}
        })");
        r->BindPipeline("pp", pp);
        r->BindPipeline("ppProd", sub);
        r->Prepare();
        const report::Document& d = r->PreparedPages();
        int titlePage = -1, totalPage = -1;
        for (size_t pg = 0; pg < d.pages.size(); ++pg) {
            std::string t = d.Texts(static_cast<int>(pg));
            if (t.find("Devoluções\n") != std::string::npos) titlePage = static_cast<int>(pg);
            if (t.find("Total Devoluções:") != std::string::npos) totalPage = static_cast<int>(pg);
        }
        ASSERT_GE(titlePage, 0);
        EXPECT_EQ(titlePage, totalPage);
    }
}

// A row whose memo is taller than a page's body below its header but shorter than the paper's
// margins allow: cut at the foot of the page it starts on, never printed over the next footer.
TEST_F(PageFlowTest, AMemoMovedOrCutStaysAboveTheFooter) {
    db.Exec("CREATE TABLE m(seq INTEGER, texto TEXT)");
    db.Exec("INSERT INTO m VALUES(1, 'curto')");
    for (int lines : {16, 17, 18, 19}) {
        SCOPED_TRACE(std::to_string(lines) + " lines");
        db.Exec("DELETE FROM m WHERE seq = 2");
        std::string text;
        for (int l = 1; l <= lines; ++l) text += (l > 1 ? "\n" : "") + std::string("linha ") + std::to_string(l);
        db.Exec("INSERT INTO m VALUES(2, '" + text + "')");
        fixture::QueryFixture pp(db, "SELECT * FROM m ORDER BY seq");
        auto r = report::Report::FromJson(std::string(R"({"name": "rMemo2", )") + kPage + R"(
          "pipeline": "pp",
          "pageHeader": {"name": "cab", "height": 6, "elements": [
            {"type": "label", "name": "lTit", "caption": "Titulo", "left": 0, "top": 0, "width": 40, "height": 5}]},
          "detail": {"name": "det", "height": 4, "dynamic": true, "elements": [
            {"type": "dbmemo", "name": "mTexto", "field": "TEXTO", "stretch": true, "wordWrap": true, "left": 0, "top": 0, "width": 80, "height": 4}]},
          "pageFooter": {"name": "rod", "height": 5, "elements": [
            {"type": "line", "name": "lRegua", "position": "top", "left": 0, "top": 0, "width": 90, "height": 1},
            {"type": "system", "name": "sPag", "kind": "PageNumber", "left": 0, "top": 1, "width": 20, "height": 4}]}
        })");
        r->BindPipeline("pp", pp);
        r->Prepare();
        const report::Document& d = r->PreparedPages();
        std::string joined;
        for (size_t pg = 0; pg < d.pages.size(); ++pg) {
            const report::Page& p = d.pages[pg];
            for (const report::Item* it : TextItems(p)) {
                std::string t(p.Text(*it));
                if (t.find("linha") == std::string::npos) continue;
                const double h = report::MeasureTextHeight(t, d.FontAt(it->font), it->w, true);
                EXPECT_LE(it->y + h, kBodyBottom + 0.01) << "page " << pg + 1 << " draws its memo over the footer";
                joined += (joined.empty() ? "" : "\n") + t;
            }
            ASSERT_FALSE(BodyTexts(p).empty()) << "page " << pg + 1 << " has an empty body";
        }
        EXPECT_EQ(joined, text);
    }
}

TEST_F(PageFlowTest, BlankSpaceAtTheEndOpensNoPageOfItsOwn) {
    for (int n = 12; n <= 15; ++n) {
        SCOPED_TRACE(std::to_string(n) + " rows");
        db.Exec("DELETE FROM v");
        Rows("A", n);
        fixture::QueryFixture pp(db, "SELECT * FROM v ORDER BY seq");
        auto r = report::Report::FromJson(std::string(R"({"name": "rBranco", )") + kPage + R"(
          "pipeline": "pp",
          "pageHeader": {"name": "cab", "height": 6, "elements": [
            {"type": "label", "name": "lTit", "caption": "Titulo", "left": 0, "top": 0, "width": 40, "height": 5}]},
          "detail": {"name": "det", "height": 4, "elements": [
            {"type": "dbtext", "name": "tValor", "field": "VALOR", "left": 0, "top": 0, "width": 30, "height": 4}]},
          "summary": {"name": "sum", "height": 12, "elements": [
            {"type": "label", "name": "lOculto", "caption": "oculto", "visible": false, "left": 0, "top": 0, "width": 30, "height": 4}]},
          "pageFooter": {"name": "rod", "height": 5}
        })");
        r->BindPipeline("pp", pp);
        r->Prepare();
        const report::Document& d = r->PreparedPages();
        for (size_t pg = 0; pg < d.pages.size(); ++pg)
            EXPECT_FALSE(BodyTexts(d.pages[pg]).empty()) << "page " << pg + 1 << " of " << d.pages.size() << " is blank";
    }
}

// A figure too wide for its column steps its font down to 5 pt, then takes the free room on its
// left, keeping its right edge and baseline; it is never cut or run into its neighbour.
TEST_F(PageFlowTest, AFigureTooWideForItsBoxShrinksThenGrowsLeftAndNeverMeetsItsNeighbour) {
    db.Exec("CREATE TABLE f(seq INTEGER, valor REAL)");
    const double values[] = {12.5, 12345.67, 1234567.89, 123456789.01, 999999999999.99};
    for (size_t i = 0; i < std::size(values); ++i)
        db.Exec("INSERT INTO f VALUES(" + std::to_string(i) + "," + std::to_string(values[i]) + ")");
    fixture::QueryFixture pp(db, "SELECT * FROM f ORDER BY seq");
    // The figure's box is 10 mm at 8 pt; 6 mm of room lie between it and the caption on its left.
    auto r = report::Report::FromJson(std::string(R"({"name": "rFigura", )") + kPage + R"(
      "pipeline": "pp",
      "detail": {"name": "det", "height": 4, "elements": [
        {"type": "label", "name": "lRot", "caption": "Total:", "left": 0, "top": 0, "width": 20, "height": 4},
        {"type": "dbtext", "name": "tValor", "field": "VALOR", "format": "#,0.00;-#,0.00", "align": "right", "left": 26, "top": 0, "width": 10, "height": 4},
        {"type": "dbtext", "name": "tViz", "field": "VALOR", "format": "#,0.00;-#,0.00", "align": "right", "left": 36.5, "top": 0, "width": 10, "height": 4}]}
    })");
    r->BindPipeline("pp", pp);
    r->Prepare();
    const report::Document& d = r->PreparedPages();
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_TRUE(pagecheck::Faults(d).empty()) << pagecheck::Report(pagecheck::Faults(d));
    const report::Page& p = d.pages[0];
    std::map<std::string, std::vector<const report::Item*>> figures;  // text -> its two items
    for (const report::Item* it : TextItems(p))
        if (it->align == report::Align::Right) figures[std::string(p.Text(*it))].push_back(it);
    ASSERT_EQ(figures.size(), std::size(values));
    const report::Item* small = figures.at("12,50").front();
    report::Font design = d.FontAt(small->font), least = design;
    least.size = 5;
    for (const auto& [text, items] : figures) {
        ASSERT_EQ(items.size(), 2u) << text;
        for (size_t k = 0; k < 2; ++k) {
            const report::Item* it = items[k];
            const double boxLeft = k == 0 ? 5 + 26 : 5 + 36.5, boxRight = boxLeft + 10, room = k == 0 ? 6 : 0.5;
            const report::Font& font = d.FontAt(it->font);
            SCOPED_TRACE(text + (k == 0 ? " with room" : " without room"));
            EXPECT_NEAR(it->x + it->w, boxRight, 1e-3);  // the column's edge stays
            EXPECT_LE(report::TextAdvance(text, font), it->w + 0.011) << "cut";
            EXPECT_GE(it->x, boxLeft - room - 1e-3) << "over its neighbour";
            // The baseline stays where the row's others are (rows of 4 mm from the top margin).
            const double rowTop = 5 + 4 * std::floor((it->y - 5) / 4);
            EXPECT_NEAR(it->y + report::FontAscent(font), rowTop + report::FontAscent(design), 0.01);
            if (report::TextAdvance(text, design) <= 10) {
                EXPECT_EQ(font.size, design.size);
                EXPECT_NEAR(it->x, boxLeft, 1e-3);
            } else if (report::TextAdvance(text, least) <= 10) {
                EXPECT_GE(font.size, 5);
                EXPECT_LT(font.size, design.size);
                EXPECT_NEAR(it->x, boxLeft, 1e-3);
            } else if (report::TextAdvance(text, least) <= 10 + room) {
                EXPECT_EQ(font.size, 5);
                EXPECT_LT(it->x, boxLeft) << "it grows into the room on its left";
            } else {
                EXPECT_LT(font.size, 5);
                EXPECT_NEAR(it->x, boxLeft - room, 0.02);
            }
        }
    }
    // Every branch above was taken by some figure.
    EXPECT_LE(report::TextAdvance("12,50", design), 10);
    EXPECT_GT(report::TextAdvance("999.999.999.999,99", least), 10.5);
    EXPECT_LE(report::TextAdvance("999.999.999.999,99", least), 16);
}

}  // namespace

namespace {

// A total column is checked for the figures it must hold: twelve integer digits with its mask's
// decimals at 5 pt, in its box and the free room on its left. A column too narrow is named with
// what it needs; room taken by a neighbour does not count, a frame around the line does. Only the
// figures the layout marks as totals are checked: a percentage beside them is not.
TEST(LayoutCheckTest, TotalColumnsAreCheckedForTwelveDigitsAtTheSmallestFigureFont) {
    auto layout = [](double left, double width, const char* neighbour) {
        return std::string(R"({"name": "rTotais", "font": {"name": "Arial", "size": 7},
          "summary": {"name": "somaGeral", "height": 5, "elements": [
            {"type": "shape", "name": "moldura", "left": 0, "top": 0, "width": 200, "height": 5},
            {"type": "label", "name": "lTotal", "caption": "Total:", "left": 0, "top": 0, "width": 20, "height": 4},)") +
               neighbour + R"(
            {"type": "dbtext", "name": "tPerc", "field": "P", "format": "#,0.00;-#,0.00", "align": "right", "left": 45, "top": 0, "width": 6, "height": 4},
            {"type": "calc", "name": "cBruta", "field": "V", "format": "#,0.00;-#,0.00", "align": "right", "total": true, "left": )" +
               std::to_string(left) + R"(, "top": 0, "width": )" + std::to_string(width) + R"(, "height": 4}]}})";
    };
    // The check itself, on a layout read without it (its figures fit), then with a neighbour.
    const std::string fits = layout(30, 10, "");
    EXPECT_TRUE(report::FiguresWithoutRoom(*report::Report::FromJson(layout(30, 17, "")), 12).empty());
    EXPECT_TRUE(report::FiguresWithoutRoom(*report::Report::FromJson(fits), 12).empty()) << "10 mm of room";
    EXPECT_EQ(report::FiguresWithoutRoom(*report::Report::FromJson(fits), 16).size(), 1u) << "the 6 mm percentage is no total";
    // "999.999.999.999,99" at 5 pt is some 15.7 mm: 10 mm and 0.5 mm of room is too little, and
    // loading such a layout fails naming the layout, the band and the element.
    const std::string narrow =
        layout(30, 10, R"({"type": "dbtext", "name": "tQtde", "field": "Q", "left": 21, "top": 0, "width": 8.5, "height": 4},)");
    try {
        report::Report::FromJson(narrow);
        ADD_FAILURE() << "a total column without room loaded";
    } catch (const rtl::Exception& e) {
        const std::string m = e.what();
        for (const char* part : {"Layout inválido (rTotais)", "banda somaGeral", "elemento cBruta", "\"999.999.999.999,99\""})
            EXPECT_NE(m.find(part), std::string::npos) << part << " in: " << m;
        EXPECT_EQ(m.find("tPerc"), std::string::npos) << m;
    }
    // Only a right-aligned number of a footer or summary is a total.
    std::string inDetail = fits;
    inDetail.replace(inDetail.find(R"("summary")"), 9, R"("detail")");
    EXPECT_THROW(report::Report::FromJson(inDetail), rtl::Exception);
}

}  // namespace

// A sum and an average of fetched decimals are decimal: 0.1 + 0.2 - 0.3 totals exactly 0, with no
// binary residue for a zero test or a sign to see.
TEST(CalcSumTest, TotalsOfDecimalsCarryNoBinaryResidue) {
    fixture::Db db;
    db.Exec("CREATE TABLE v(cliente TEXT, seq INTEGER, valor NUMBER(10,2))");
    db.Exec("INSERT INTO v VALUES('A', 1, 0.1)");
    db.Exec("INSERT INTO v VALUES('A', 2, 0.2)");
    db.Exec("INSERT INTO v VALUES('A', 3, -0.3)");
    fixture::QueryFixture pp(db, "SELECT * FROM v ORDER BY cliente, seq");
    auto r = report::Report::FromJson(Grouped(4));
    r->BindPipeline("pp", pp);
    r->Prepare();
    const report::Element* soma = r->FindComponent("cPag");
    ASSERT_NE(soma, nullptr);
    EXPECT_EQ(soma->calcCount, 3);
    EXPECT_EQ(soma->calcSum, 0.0);
    EXPECT_FALSE(std::signbit(soma->calcSum)) << "a total of zero prints no minus sign";
    EXPECT_NE(0.1 + 0.2 - 0.3, 0.0) << "the binary sum the total must not be";
}
