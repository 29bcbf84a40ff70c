// Finding text in the preview's pages: the folding of case and accents, every match of a grouped
// listing met in reading order forward and backward and round the ends, the page counts filled in
// the store found like any text, a match never running across two items, and the box a match is
// marked by.
#include <gtest/gtest.h>

#include <vector>

#include "platform/report/page_search.h"
#include "platform/report/page_store.h"
#include "platform/report/report.h"
#include "platform/report/search_fold.h"
#include "platform/report/text_metrics.h"
#include "fixture.h"

namespace {

TEST(SearchFoldTest, CaseAndAccentsFoldAsAPortugueseReaderExpects) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Devoluções", "devolucoes"}, {"AÇÃO É ÚTIL", "acao e util"}, {"Pão-de-Açúcar", "pao-de-acucar"},
        {"àáâãä ÀÁÂÃÄ", "aaaaa aaaaa"}, {"ñÑçÇüÜ", "nnccuu"}, {"Œuvre Łódź", "ouvre lodz"},
        // Kept as they are: ß, signs, other scripts, a cut sequence at the end.
        {"Straße × 2 ÷ 1", "straße × 2 ÷ 1"}, {"日本 €", "日本 €"}, {"abc\xC3", "abc\xC3"}, {"", ""}};
    for (const auto& [text, folded] : cases) EXPECT_EQ(report::FoldForSearch(text), folded) << text;
    // Each folded byte points at the first byte of the character it came from.
    std::string out;
    std::vector<uint32_t> from;
    report::FoldForSearch("aÇ€b", out, &from);
    EXPECT_EQ(out, "ac€b");
    EXPECT_EQ(from, (std::vector<uint32_t>{0, 1, 3, 3, 3, 6}));
}

// The grouped listing over 300 sales, a few of them returns with accented names.
class PageSearchTest : public fixture::GroupedRun {
protected:
    PageSearchTest()
        : GroupedRun("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                     "INSERT INTO vendas SELECT 'CLIENTE ' || (i / 45), "
                     "CASE WHEN i % 97 = 0 THEN 'Devoluções ' || i ELSE 'P' || i END, i * 1.5, i FROM n") {}

    // Every match in the pages held in memory, in reading order, found the plain way.
    static std::vector<report::TextMatch> AllMatches(const report::Document& doc, const std::string& text) {
        std::vector<report::TextMatch> out;
        const std::string needle = report::FoldForSearch(text);
        for (size_t p = 0; p < doc.pages.size(); ++p)
            for (size_t i = 0; i < doc.pages[p].items.size(); ++i) {
                const report::Item& it = doc.pages[p].items[i];
                if (it.kind != report::ItemKind::Text) continue;
                const std::string t(doc.pages[p].Text(it));
                for (size_t b = 0; b < t.size(); ++b) {
                    size_t e = b;
                    std::string folded;
                    while (e < t.size() && folded.size() < needle.size()) folded = report::FoldForSearch(t.substr(b, ++e - b));
                    if (folded == needle && (b == 0 || (static_cast<unsigned char>(t[b]) & 0xC0) != 0x80))
                        out.push_back({static_cast<int>(p), static_cast<uint32_t>(i), static_cast<uint32_t>(b), static_cast<uint32_t>(e - b)});
                }
            }
        return out;
    }
};

TEST_P(PageSearchTest, EveryMatchInReadingOrderBothWaysAndRoundTheEnds) {
    r->Prepare();
    const std::shared_ptr<report::Document> kept = r->TakePrepared();
    const report::Document& memory = *kept;
    const int count = r->PreparedPageCount();
    r->PrepareStored();
    report::PageStore& store = *r->StoredPages();
    ASSERT_GE(count, 20);
    for (const std::string& text : std::vector<std::string>{"devolucoes", "CLIENTE 3", "p29", "Página 2 de " + std::to_string(count)}) {
        SCOPED_TRACE(text);
        const std::vector<report::TextMatch> all = AllMatches(memory, text);
        ASSERT_FALSE(all.empty());
        // Forward from the first page: every match once, then round to the first again.
        report::TextMatch m = report::FindInPages(store, text, {}, 0, true);
        for (size_t k = 0; k <= all.size(); ++k) {
            ASSERT_EQ(m, all[k % all.size()]) << k;
            m = report::FindInPages(store, text, m, 0, true);
        }
        // Backward from the first page: the last match first.
        m = report::FindInPages(store, text, {}, 0, false);
        for (size_t k = 0; k <= all.size(); ++k) {
            ASSERT_EQ(m, all[(all.size() * 2 - 1 - k) % all.size()]) << k;
            m = report::FindInPages(store, text, m, 0, false);
        }
        // From a page in the middle, forward: the first match on it or after it.
        const int middle = count / 2;
        const report::TextMatch fromMiddle = report::FindInPages(store, text, {}, middle, true);
        for (const report::TextMatch& a : all)
            if (a.page >= middle) {
                EXPECT_EQ(fromMiddle, a);
                break;
            }
    }
    // The accented name, the count of the last page (filled as the store hands the page out).
    EXPECT_EQ(report::FindInPages(store, "Devoluções 97", {}, 0, true).page, AllMatches(memory, "devolucoes 97")[0].page);
    EXPECT_EQ(report::FindInPages(store, "página " + std::to_string(count) + " de", {}, 0, true).page, count - 1);
    // Nothing found: no page holds it, or it would run from one item into the next.
    EXPECT_FALSE(report::FindInPages(store, "xyzzy", {}, 3, true).Found());
    EXPECT_FALSE(report::FindInPages(store, "cliente:cliente", {}, 0, true).Found());
    EXPECT_FALSE(report::FindInPages(store, "", {}, 0, true).Found());
}

TEST_P(PageSearchTest, TheMarkCoversTheCharactersOfTheMatch) {
    r->PrepareStored();
    report::PageStore& store = *r->StoredPages();
    // "P29" at the start of a left-aligned name, "2" inside it, and a right-aligned figure's end.
    const report::TextMatch name = report::FindInPages(store, "p290", {}, 0, true);
    ASSERT_TRUE(name.Found());
    const report::Page& p = *store.At(name.page);
    const report::Item& it = p.items[name.item];
    const report::Font& f = store.Tables().FontAt(it.font);
    report::MatchBox b = report::BoxOfMatch(store.Tables(), p, name);
    EXPECT_DOUBLE_EQ(b.x, it.x);
    EXPECT_NEAR(b.w, report::TextAdvance("P290", f), 1e-9);
    EXPECT_DOUBLE_EQ(b.y, it.y);
    EXPECT_DOUBLE_EQ(b.h, it.h);
    report::TextMatch inner = name;
    inner.start = 1;
    inner.length = 1;
    b = report::BoxOfMatch(store.Tables(), p, inner);
    EXPECT_NEAR(b.x, it.x + report::TextAdvance("P", f), 1e-6);
    EXPECT_NEAR(b.w, report::TextAdvance("2", f), 1e-6);
    // The value 435,00 of P290 is right-aligned in its box: its last digits end at the box's edge.
    const report::TextMatch figure = report::FindInPages(store, "435,00", {}, 0, true);
    ASSERT_TRUE(figure.Found());
    const report::Page& fp = *store.At(figure.page);
    const report::Item& fi = fp.items[figure.item];
    ASSERT_EQ(fi.align, report::Align::Right);
    report::TextMatch cents = figure;
    cents.start = 4;
    cents.length = 2;
    b = report::BoxOfMatch(store.Tables(), fp, cents);
    EXPECT_NEAR(b.x + b.w, fi.x + fi.w, 1e-4);
    EXPECT_NEAR(b.w, report::TextAdvance("00", store.Tables().FontAt(fi.font)), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Passes, PageSearchTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "TwoPasses" : "OnePass"; });

}  // namespace
