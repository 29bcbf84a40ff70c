// Stored texts that a print meets as they are: a long wrapped text is laid out a window at a time
// and must break where a layout of the whole text breaks; a name of many pages prints whole and in
// order; a NUL inside a stored text prints as nothing, the text around it whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "platform/db/engine.h"
#include "platform/report/devices.h"
#include "platform/report/fonts.h"
#include "platform/report/report.h"
#include "platform/report/text_metrics.h"

namespace {

// The whole text in one layout, as it was measured before: its height and the bytes of the lines
// that fit in maxMm.
struct Whole {
    // height is the whole layout's height in mm; used is the bottom of the last line that ends
    // within maxMm; fits is the byte offset just past that line, so it stays 0 when not even the
    // first line fits.
    double height = 0, used = 0;
    size_t fits = 0;
};
// Pango sizes come in Pango units, so each is divided by PANGO_SCALE and by kPtPerMm to give mm.
// The line walk stops at the first line whose bottom passes maxMm, so fits and used describe the
// lines that fit, counted from the start of the text.
Whole LayOutWhole(const std::string& text, const report::Font& font, double widthMm, double maxMm) {
    report::LayoutCache cache;
    PangoLayout* layout = report::MeasuredLayout(cache, text, font, widthMm, true);
    Whole w;
    int pw = 0, ph = 0;
    pango_layout_get_size(layout, &pw, &ph);
    w.height = static_cast<double>(ph) / PANGO_SCALE / report::kPtPerMm;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        const double bottom = static_cast<double>(logical.y + logical.height) / PANGO_SCALE / report::kPtPerMm;
        // The 1e-6 allowance lets a line that ends exactly on maxMm count as fitting despite
        // rounding in the division.
        if (bottom > maxMm + 1e-6) break;
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        // start_index + length is a byte offset into the text, so a multi-byte accent or a newline
        // inside the fitting lines is counted in bytes, as FitTextLines is expected to count.
        w.fits = static_cast<size_t>(line->start_index + line->length);
        w.used = bottom;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return w;
}

// Builds the same text for the same seed, so the cases can be repeated. With i = 1 the word is 1 +
// 7 % 13 = 8 copies of 'b', followed by a space. Every eleventh i adds an accented piece and every
// 37th ends its word with a newline. The loop stops once the size reaches n, so the text can run
// past n by one word.
std::string Words(size_t n, unsigned seed) {
    std::string s;
    const char* accents[] = {"ção", "Água", "é", "ü"};
    for (unsigned i = seed; s.size() < n; ++i) {
        s += std::string(1 + (i * 7) % 13, static_cast<char>('a' + i % 26));
        if (i % 11 == 0) s += accents[i % 4];
        s += i % 37 == 0 ? "\n" : " ";
    }
    return s;
}

TEST(LongTexts, AWrappedTextLaidOutInWindowsBreaksWhereTheWholeTextBreaks) {
    struct Case {
        const char* name;
        std::string text;
        double width;
    } cases[] = {
        {"words in a narrow column", Words(9000, 1), 40},
        {"words in a wide column", Words(12000, 5), 150},
        {"one word longer than many lines", std::string(7000, 'W') + " fim", 35},
        {"empty lines and a line break at the end", "a\n\n\n" + Words(5000, 9) + "\n\n", 60},
    };
    report::Font font;
    font.name = "Arial";
    font.size = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A window of 1e9 mm stops at no line, so all.height is the full text's height.
        const Whole all = LayOutWhole(c.text, font, c.width, 1e9);
        EXPECT_NEAR(report::MeasureTextHeight(c.text, font, c.width, true), all.height, 1e-3);
        // The windows cover a few lines, a body's 59 mm, several pages, half the text, and more
        // than the whole text, where fits must be the whole byte count.
        for (double max : {3.0, 59.0, 250.0, all.height / 2, all.height + 1}) {
            SCOPED_TRACE(max);
            const Whole ref = LayOutWhole(c.text, font, c.width, max);
            double used = 0;
            EXPECT_EQ(report::FitTextLines(c.text, font, c.width, max, used), ref.fits);
            EXPECT_NEAR(used, ref.used, 1e-3);
        }
    }
}

// A 100 x 80 mm page with a 59 mm body and a stretching, wrapping name column of 45 mm.
constexpr const char* kNames = R"({"name": "rNomes", "units": "mm",
  "page": {"paper": "Custom", "width": 100, "height": 80, "margins": {"left": 5, "top": 5, "right": 5, "bottom": 5}},
  "font": {"name": "Arial", "size": 8}, "pipeline": "pp",
  "pageHeader": {"name": "cab", "height": 6, "elements": [
    {"type": "label", "name": "lTit", "caption": "Produtos", "left": 0, "top": 0, "width": 40, "height": 5}]},
  "detail": {"name": "det", "height": 4, "elements": [
    {"type": "dbtext", "name": "tCod", "field": "COD", "left": 0, "top": 0, "width": 10, "height": 4},
    {"type": "dbtext", "name": "tNome", "field": "NOME", "left": 12, "top": 0, "width": 45, "height": 4, "wordWrap": true, "stretch": true},
    {"type": "dbtext", "name": "tCurto", "field": "CURTO", "left": 60, "top": 0, "width": 30, "height": 4}]},
  "pageFooter": {"name": "rod", "height": 5, "elements": [
    {"type": "system", "name": "sPag", "kind": "PageNumber", "left": 0, "top": 0, "width": 20, "height": 4}]}
})";

// Spaces and newlines are dropped before comparing, because wrapping a text into lines changes
// where its breaks fall but not its other characters.
std::string WithoutSpaces(std::string s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\n') out += c;
    return out;
}

TEST(LongTexts, ANameOfManyPagesPrintsWholeInOrderAboveEachFooter) {
    fixture::Db db;
    db.Exec("CREATE TABLE p(cod INTEGER, nome TEXT, curto TEXT)");
    const std::string longName = Words(40000, 3);
    db::Query q(&db.Connection());
    q.SQL().SetText("INSERT INTO p VALUES (:c, :n, 'x')");
    // Row 2 carries the 40000-byte name through a bound parameter, so the long text reaches the
    // table without being spliced into the SQL string.
    for (int i = 1; i <= 3; ++i) {
        q.ParamByName("c").SetAsInteger(i);
        q.ParamByName("n").SetAsString(i == 2 ? longName : "Produto " + std::to_string(i));
        q.ExecSQL();
    }
    db::Query rows(&db.Connection());
    rows.SQL().SetText("SELECT cod, nome, curto FROM p ORDER BY cod");
    auto r = report::Report::FromJson(kNames);
    r->BindQuery("pp", rows);
    r->Prepare();
    const report::Document& d = r->PreparedPages();
    ASSERT_GT(d.pages.size(), 20u);
    std::string joined;
    for (size_t pg = 0; pg < d.pages.size(); ++pg) {
        const report::Page& p = d.pages[pg];
        for (const report::Item& it : p.items) {
            // The name column's left edge is 12 mm plus the 5 mm margin, which is 17 mm. Only
            // items within half a millimetre of that edge are collected.
            if (it.kind != report::ItemKind::Text || it.x < 16.5 || it.x > 17.5) continue;  // the name column
            // 70 mm is the 80 mm page less its 5 mm bottom margin and its 5 mm footer, so no piece
            // of the name may reach into the footer.
            EXPECT_LE(it.y + it.h, 70 + 0.01) << "page " << pg + 1;
            joined += std::string(p.Text(it));
        }
    }
    const std::string printed = WithoutSpaces(joined), stored = WithoutSpaces("Produto 1" + longName + "Produto 3");
    // Counts the bytes of the common prefix, so a failure says where the printed text first
    // departs from the stored one.
    size_t same = 0;
    while (same < printed.size() && same < stored.size() && printed[same] == stored[same]) ++same;
    EXPECT_TRUE(printed == stored) << "printed " << printed.size() << " bytes, stored " << stored.size()
                                   << ", the same up to byte " << same;
}

TEST(LongTexts, ANulInsideAStoredTextPrintsTheTextWholeWithoutIt) {
    fixture::TempDir dir;
    fixture::Db db;
    db.Exec("CREATE TABLE p(cod INTEGER, nome TEXT, curto TEXT)");
    // Written past the layer's checks, as another program may have left it in the file.
    db.Connection().GetEngine().Exec(
        "INSERT INTO p VALUES (1, 'Antes' || char(0) || 'Depois do NUL, num nome que se quebra em linhas', "
        "'Curto' || char(0) || 'Fim')");
    db::Query rows(&db.Connection());
    rows.SQL().SetText("SELECT cod, nome, curto FROM p");
    auto r = report::Report::FromJson(kNames);
    r->BindQuery("pp", rows);
    r->Prepare();
    const std::string texts = r->PreparedPages().Texts(0);
    // The NUL must be dropped from the prepared text, not kept as a character.
    EXPECT_EQ(texts.find('\0'), std::string::npos);
    // The name wraps inside its 45 mm column, so it is compared without spaces, since the wrapping
    // changes where its breaks fall.
    EXPECT_NE(WithoutSpaces(texts).find("AntesDepoisdoNUL,numnomequesequebraemlinhas"), std::string::npos) << texts;
    EXPECT_NE(texts.find("CurtoFim"), std::string::npos) << texts;
    // The PDF a user gets holds the same texts.
    const std::string pdf = (dir.path / "nul.pdf").string();
    report::WritePdf(r->PreparedPages(), pdf);
    // The -layout option keeps each line's texts in order, and "-" sends the output to stdout, so
    // the PDF's text can be searched like the prepared pages.
    const std::string pdfText = fixture::Tool({"pdftotext", "-layout", pdf, "-"});
    EXPECT_NE(pdfText.find("CurtoFim"), std::string::npos) << pdfText;
    EXPECT_NE(pdfText.find("AntesDepois"), std::string::npos) << pdfText;
}

}  // namespace
