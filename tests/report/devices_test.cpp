// Devices: the PDF keeps its texts as text and in order and draws what the page picture shows,
// page pictures match a golden PNG per paper size within a tolerance, 96-dpi slip bitmaps have the
// expected size and two colours, and a write that cannot happen raises and leaves no file behind.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/report/devices.h"
#include "platform/report/pdf_file.h"
#include "platform/report/printer.h"
#include "platform/report/report.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"
#include "fixture.h"

namespace fs = std::filesystem;

namespace {

using fixture::TempDir;

// A one-page sample on a paper: boxes, lines, texts in three alignments, a check box.
std::unique_ptr<report::Report> Sample(const std::string& paper, const std::string& orientation) {
    return report::Report::FromJson(R"({
      "name": "amostra", "page": {"paper": ")" + paper + R"(", "orientation": ")" + orientation + R"(",
      "margins": {"left": 6.35, "top": 6.35, "right": 6.35, "bottom": 6.35}},
      "font": {"name": "Arial", "size": 10},
      "settings": {"title": "Amostra"},
      "title": {"name": "t", "height": 60, "elements": [
        {"type": "shape", "name": "caixa", "left": 0, "top": 0, "width": 120, "height": 40, "penWidth": 0.5, "brushColor": "silver"},
        {"type": "label", "name": "a", "caption": "Demonstrativo de Resultado de Venda", "left": 2, "top": 2, "width": 116, "height": 6, "font": {"size": 12, "bold": true}},
        {"type": "label", "name": "b", "caption": "Centro", "align": "center", "left": 2, "top": 12, "width": 116, "height": 5},
        {"type": "label", "name": "c", "caption": "1.234,56", "align": "right", "left": 2, "top": 20, "width": 116, "height": 5},
        {"type": "line", "name": "l", "position": "bottom", "left": 0, "top": 42, "width": 180, "height": 2, "penWidth": 0.4},
        {"type": "checkbox", "name": "ck", "caption": "Vendas", "checked": true, "left": 0, "top": 48, "width": 30, "height": 5},
        {"type": "shape", "name": "circ", "shape": "ellipse", "left": 130, "top": 0, "width": 30, "height": 30}
      ]},
      "detail": {"name": "d", "height": 5, "elements": [
        {"type": "label", "name": "e", "caption": "Página de amostra", "left": 0, "top": 0, "width": 80, "height": 5}]}
    })");
}

using fixture::Tool;

// Fraction of pixels whose grey levels differ by more than 64.
double Difference(const report::Bitmap& b, const std::string& goldenPath) {
    cairo_surface_t* g = cairo_image_surface_create_from_png(goldenPath.c_str());
    if (cairo_surface_status(g) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(g);
        return 1.0;
    }
    int w = cairo_image_surface_get_width(g), h = cairo_image_surface_get_height(g);
    if (w != b.width || h != b.height) {
        cairo_surface_destroy(g);
        return 1.0;
    }
    cairo_surface_flush(g);
    const unsigned char* data = cairo_image_surface_get_data(g);
    int stride = cairo_image_surface_get_stride(g);
    long diff = 0;
    auto grey = [](uint32_t p) { return static_cast<int>(((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t gp;
            std::memcpy(&gp, data + static_cast<ptrdiff_t>(y) * stride + x * 4, 4);
            if (std::abs(grey(gp) - grey(b.At(x, y))) > 64) ++diff;
        }
    cairo_surface_destroy(g);
    return static_cast<double>(diff) / (static_cast<double>(w) * h);
}

// Of the dark pixels of either picture, the share with no dark pixel of the other within two
// pixels: renderers that hint and round differently still agree on where the ink is.
double InkApart(const report::Bitmap& a, const report::Bitmap& b) {
    if (a.width != b.width || a.height != b.height) return 1.0;
    auto dark = [](const report::Bitmap& m, int x, int y) {
        uint32_t p = m.At(x, y);
        return (((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10 < 128;
    };
    long ink = 0, apart = 0;
    for (const auto& [from, to] : {std::pair{&a, &b}, std::pair{&b, &a}})
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                if (!dark(*from, x, y)) continue;
                ++ink;
                bool near = false;
                for (int dy = -2; dy <= 2 && !near; ++dy)
                    for (int dx = -2; dx <= 2 && !near; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        near = nx >= 0 && ny >= 0 && nx < a.width && ny < a.height && dark(*to, nx, ny);
                    }
                if (!near) ++apart;
            }
    return ink ? static_cast<double>(apart) / static_cast<double>(ink) : 0.0;
}

}  // namespace

TEST(DevicesTest, PdfKeepsTextsAsTextInOrder) {
    TempDir dir;
    auto r = Sample("A4", "landscape");
    r->settings.device = report::DeviceType::PDFFile;
    r->settings.textFileName = (dir.path / "amostra.pdf").string();
    r->Print();
    std::string text = Tool({"pdftotext", "-layout", r->settings.textFileName, "-"});
    size_t a = text.find("Demonstrativo de Resultado de Venda");
    size_t b = text.find("Centro");
    size_t c = text.find("1.234,56");
    size_t e = text.find("Página de amostra");
    ASSERT_NE(a, std::string::npos) << text;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, e);
    std::string info = Tool({"pdfinfo", r->settings.textFileName});
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    EXPECT_NE(info.find("841.89 x 595.276"), std::string::npos) << info;  // A4 landscape in points
    EXPECT_NE(info.find("Amostra"), std::string::npos);
    // Only the final file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

// The PDF file draws what the page picture shows: wrapped and underlined texts, a text clipped to
// its box, a picture with see-through pixels, rounded and dashed shapes, in their places.
TEST(DevicesTest, PdfPagesLookLikeTheirPictures) {
    TempDir dir;
    report::Bitmap logo;
    logo.width = 40;
    logo.height = 20;
    logo.pixels.assign(800, 0xFF2060C0u);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x) logo.pixels[static_cast<size_t>(y * 40 + x)] = 0x00000000u;
    logo.SavePng((dir.path / "logo.png").string());
    auto r = Sample("A4", "portrait");
    report::Band& t = r->BandByName("t");
    auto add = [&](const std::string& json) {
        auto extra = report::Report::FromJson(R"({"name": "x", "title": {"name": "t", "height": 60, "elements": [)" + json + "]}}");
        for (auto& e : extra->title->elements) t.elements.push_back(std::move(e));
    };
    add(R"({"type": "memo", "name": "m", "wordWrap": true, "lines": ["Primeira linha de um texto longo que quebra dentro da caixa", "segunda"], "left": 130, "top": 34, "width": 45, "height": 20},
           {"type": "label", "name": "u", "caption": "Sublinhado", "font": {"underline": true, "size": 14}, "left": 60, "top": 48, "width": 50, "height": 7},
           {"type": "label", "name": "w", "caption": "Um texto largo demais para a caixa estreita", "left": 2, "top": 28, "width": 40, "height": 5},
           {"type": "shape", "name": "rr", "shape": "roundrect", "left": 165, "top": 0, "width": 30, "height": 20, "penWidth": 0.8, "brushColor": "blue"},
           {"type": "line", "name": "cut", "position": "top", "dashed": true, "left": 0, "top": 57, "width": 190, "height": 1, "penWidth": 0.3},
           {"type": "image", "name": "img", "left": 60, "top": 30, "width": 30, "height": 15, "stretchImage": true})");
    r->Component("img").SetPictureFromBytes(fixture::ReadFile((dir.path / "logo.png").string()));
    r->Prepare();
    report::Bitmap picture = report::RenderPage(r->PreparedPages(), 0, 96);
    r->settings.device = report::DeviceType::PDFFile;
    r->settings.textFileName = (dir.path / "pagina.pdf").string();
    r->Print();
    Tool({"pdftoppm", "-r", "96", "-png", "-singlefile", r->settings.textFileName, (dir.path / "pdf").string()});
    const report::Bitmap pdf = report::Bitmap::LoadPng((dir.path / "pdf.png").string());
    EXPECT_LT(InkApart(picture, pdf), 0.01);
    std::string text = Tool({"pdftotext", r->settings.textFileName, "-"});
    for (const char* word : {"Primeira", "quebra", "segunda", "Sublinhado", "Um texto", "Página de amostra"})
        EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
    EXPECT_EQ(text.find("estreita"), std::string::npos) << "the clipped tail is not in the text layer\n" << text;
    // The same page with the title moved down is told apart.
    r->Component("a").top = 30;
    r->Prepare();
    EXPECT_GT(InkApart(report::RenderPage(r->PreparedPages(), 0, 96), pdf), 0.03);
}

// A thin dashed rule on a 96-dpi monochrome picture (the slips' cut line) lands on whole pixels as
// dashes and gaps, like a solid rule, instead of fading to grey that rounds to white.
TEST(DevicesTest, ADashedRuleShowsOnALowResolutionMonochromePicture) {
    for (double pen : {0.1, 0.2, 0.57}) {
        SCOPED_TRACE(pen);
        auto r = report::Report::FromJson(R"({"name": "corte", "title": {"name": "t", "height": 40, "elements": [
            {"type": "line", "name": "solida", "position": "top", "left": 10, "top": 10, "width": 150, "height": 1, "penWidth": )" +
                                          std::to_string(pen) + R"(},
            {"type": "line", "name": "tracejada", "position": "top", "dashed": true, "left": 10, "top": 30, "width": 150, "height": 1, "penWidth": )" +
                                          std::to_string(pen) + R"(}]}})");
        r->Prepare();
        const report::Bitmap page = report::RenderPage(r->PreparedPages(), 0, 96, true);
        // The rows holding ink, and how much of each is black.
        std::vector<std::pair<int, int>> rows;  // (row, black pixels)
        for (int y = 0; y < page.height; ++y) {
            int black = 0;
            for (int x = 0; x < page.width; ++x) black += (page.At(x, y) & 0xFFFFFF) == 0;
            if (black > 0) rows.emplace_back(y, black);
        }
        ASSERT_GE(rows.size(), 2u) << "both rules leave ink";
        const int solid = rows.front().second;
        const int dashedRow = rows.back().first, dashed = rows.back().second;
        EXPECT_GT(rows.back().first - rows.front().first, 50) << "the second row of ink is the dashed rule's";
        EXPECT_GT(solid, 500);  // 150 mm at 96 dpi is about 567 pixels
        EXPECT_GT(dashed, solid * 4 / 10) << "dashes of three points, gaps of two";
        EXPECT_LT(dashed, solid * 8 / 10);
        int runs = 0;
        for (int x = 1; x < page.width; ++x)
            runs += (page.At(x, dashedRow) & 0xFFFFFF) == 0 && (page.At(x - 1, dashedRow) & 0xFFFFFF) != 0;
        // About 85 dashes of five points in 150 mm, each of whole pixels.
        EXPECT_GT(runs, 60) << "a dash every five points";
        EXPECT_LT(runs, 110);
    }
}

// What a box clips is not in the PDF's text layer either: a search or a copy reads what the page
// shows. A character stays when its glyph is more than half inside the clip (the box and a point
// around it), across for a figure that runs out of its box, down for a memo's lines; a text that
// starts at its box's left is not clipped but ends in an ellipsis inside the box.
TEST(DevicesTest, PdfTextLayerHoldsOnlyTheCharactersTheClipShows) {
    TempDir dir;
    auto r = report::Report::FromJson(R"({"name": "corte", "font": {"name": "Arial", "size": 10},
      "title": {"name": "t", "height": 60, "elements": [
        {"type": "label", "name": "esq", "caption": "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "left": 0, "top": 0, "width": 30.3, "height": 5},
        {"type": "label", "name": "viz", "caption": "vizinho", "left": 40, "top": 0, "width": 30, "height": 5},
        {"type": "label", "name": "dir", "caption": "abcdefghijklmnopqrstuvwxyz", "align": "right", "left": 0, "top": 10, "width": 30.3, "height": 5},
        {"type": "memo", "name": "m", "wordWrap": true, "lines": ["primeira", "segunda", "terceira"], "left": 0, "top": 20, "width": 40, "height": 5}]}
    })");
    r->settings.device = report::DeviceType::PDFFile;
    r->settings.textFileName = (dir.path / "corte.pdf").string();
    r->Print();
    const std::string text = Tool({"pdftotext", r->settings.textFileName, "-"});
    // The characters whose middle lies inside the clip, from the side the text starts at.
    report::Font f;
    f.size = 10;
    const double clip = 30.3 + 2 * 25.4 / 72;  // the box and a point on each side
    auto shown = [&](const std::string& s, bool fromRight) {
        std::string out;
        const double total = report::TextAdvance(s, f);
        for (size_t k = 0; k < s.size(); ++k) {
            const double start = report::TextAdvance(s.substr(0, k), f), w = report::TextAdvance(s.substr(k, 1), f);
            const double mid = fromRight ? total - start - w / 2 : start + w / 2;  // from the text's own side
            if (mid < clip - 25.4 / 72) out += s[k];
        }
        return out;
    };
    const std::string esq = report::CutWithEllipsis("ABCDEFGHIJKLMNOPQRSTUVWXYZ", f, 30.3),
                      direita = shown("abcdefghijklmnopqrstuvwxyz", true);
    ASSERT_GT(esq.size(), 5u);
    ASSERT_LT(esq.size(), 26u);
    EXPECT_EQ(esq.substr(esq.size() - std::string("…").size()), "…");
    EXPECT_LE(report::TextAdvance(esq, f), 30.3);
    EXPECT_NE(text.find(esq + "\n"), std::string::npos) << esq << "\n" << text;
    EXPECT_NE(text.find("\n" + direita + "\n"), std::string::npos) << direita << "\n" << text;
    EXPECT_NE(text.find("vizinho"), std::string::npos) << text;
    EXPECT_NE(text.find("primeira"), std::string::npos) << text;
    EXPECT_EQ(text.find("segunda"), std::string::npos) << "a memo line below its box\n" << text;
    EXPECT_EQ(text.find("terceira"), std::string::npos) << text;
}

TEST(DevicesTest, PagePicturesMatchTheGoldenPngOfEachPaper) {
    struct Case {
        const char* paper;
        const char* orientation;
        const char* golden;
        int width, height;
    } cases[] = {
        {"A4", "portrait", "a4_portrait.png", 794, 1123},
        {"Carta", "landscape", "carta_landscape.png", 1056, 816},
    };
    for (const Case& c : cases) {
        auto r = Sample(c.paper, c.orientation);
        r->Prepare();
        report::Bitmap b = report::RenderPage(r->PreparedPages(), 0, 96);
        EXPECT_EQ(b.width, c.width) << c.paper;
        EXPECT_EQ(b.height, c.height) << c.paper;
        std::string golden = std::string(RELP_TEST_DATA) + "/golden/" + c.golden;
        if (std::getenv("RELP_UPDATE_GOLDEN")) b.SavePng(golden);
        EXPECT_LT(Difference(b, golden), 0.002) << c.golden;
        // A picture that is not the same fails the comparison.
        r->Component("a").caption = "Outro título, bem diferente, e mais comprido que o primeiro";
        r->Component("caixa").brushColor = 0x000000;
        r->Prepare();
        EXPECT_GT(Difference(report::RenderPage(r->PreparedPages(), 0, 96), golden), 0.002) << c.golden;
    }
}

TEST(DevicesTest, MonochromeSlipBitmapsAndTheirCutOut) {
    auto r = Sample("A4", "portrait");
    r->Prepare();
    report::Bitmap b = report::RenderPage(r->PreparedPages(), 0, 96, true);
    ASSERT_EQ(b.width, 794);
    ASSERT_EQ(b.height, 1123);
    long black = 0;
    for (uint32_t p : b.pixels) {
        ASSERT_TRUE(p == 0xFF000000u || p == 0xFFFFFFFFu);
        black += p == 0xFF000000u;
    }
    EXPECT_GT(black, 1000);
    report::Bitmap cut = b.CopyStretched(35, 720, 762, b.height, b.width, b.height - 719);
    EXPECT_EQ(cut.width, 794);
    EXPECT_EQ(cut.height, 404);
    // Slip pages drawn onto A4 pages keep their page count.
    TempDir dir;
    std::string path = (dir.path / "slip.pdf").string();
    report::WritePagesOnA4Pdf(r->PreparedPages(), path);
    std::string info = Tool({"pdfinfo", path});
    EXPECT_NE(info.find("595.276 x 841.89"), std::string::npos) << info;
}

// A written page reads back as the rendered picture, pixel for pixel; a bitmap with see-through
// pixels keeps them and its colours.
TEST(DevicesTest, PngFilesHoldThePictureTheyWereWrittenFrom) {
    auto r = Sample("A4", "portrait");
    r->Prepare();
    TempDir dir;
    const std::string page = (dir.path / "p1.png").string();
    report::WritePng(r->PreparedPages(), 0, page);
    report::Bitmap b = report::RenderPage(r->PreparedPages(), 0, 96);
    EXPECT_EQ(Difference(b, page), 0.0);

    report::Bitmap t;
    t.width = 3;
    t.height = 2;
    t.pixels = {0x00000000u, 0xFFFF0000u, 0x80400000u, 0xFF0000FFu, 0xFFFFFFFFu, 0x01010101u};
    const std::string bitmap = (dir.path / "t.png").string();
    t.SavePng(bitmap);
    cairo_surface_t* g = cairo_image_surface_create_from_png(bitmap.c_str());
    ASSERT_EQ(cairo_surface_status(g), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_format(g), CAIRO_FORMAT_ARGB32);
    cairo_surface_flush(g);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            uint32_t v;
            std::memcpy(&v, cairo_image_surface_get_data(g) + y * cairo_image_surface_get_stride(g) + x * 4, 4);
            EXPECT_EQ(v, t.At(x, y)) << x << "," << y;
        }
    cairo_surface_destroy(g);
}

TEST(DevicesTest, FailedWritesRaiseAndLeaveNothing) {
    auto r = Sample("A4", "portrait");
    r->Prepare();
    const report::Document& d = r->PreparedPages();
    TempDir dir;
    fs::path ro = dir.path / "somente-leitura";
    fs::create_directory(ro);
    fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
    if (access(ro.c_str(), W_OK) == 0) ro = "/sys/kernel";  // root writes anywhere: use a folder the kernel refuses
    std::vector<std::string> targets = {(ro / "x.pdf").string(), (dir.path / "nao-existe" / "x.pdf").string(),
                                        dir.path.string() + "/"};
    for (const std::string& t : targets) {
        EXPECT_THROW(report::WritePdf(d, t), rtl::Exception) << t;
        EXPECT_THROW(report::WritePng(d, 0, t), rtl::Exception) << t;
    }
    EXPECT_FALSE(fs::exists(ro / "x.pdf"));
    if (ro != "/sys/kernel") {
        EXPECT_EQ(std::distance(fs::directory_iterator(ro), fs::directory_iterator()), 0);
    }
    // The report's own PDF device raises the same way.
    r->settings.device = report::DeviceType::PDFFile;
    r->settings.textFileName = (ro / "r.pdf").string();
    EXPECT_THROW(r->Print(), rtl::Exception);
    EXPECT_FALSE(fs::exists(ro / "r.pdf"));
}

TEST(PrinterTest, FilePrinterAlwaysListedAndDialogDecides) {
    report::SetPrinters({"Laser_Sala", "PDF_Virtual"});
    std::vector<std::string> list = report::Printers();
    EXPECT_EQ(list, (std::vector<std::string>{"Laser_Sala", "PDF_Virtual", "file"}));
    TempDir dir;
    auto r = Sample("A4", "portrait");
    r->settings.device = report::DeviceType::Printer;
    r->settings.allowPrintToFile = true;
    std::vector<std::string> shown;
    report::SetPrintDialog([&](report::PrintJob& job, const std::vector<std::string>& printers) {
        shown = printers;
        EXPECT_TRUE(job.allowPrintToFile);
        EXPECT_EQ(job.title, "Amostra");
        job.printerIndex = 2;
        job.fileName = (dir.path / "impresso.pdf").string();
        return true;
    });
    r->Print();
    EXPECT_EQ(shown, list);
    EXPECT_TRUE(fs::exists(dir.path / "impresso.pdf"));
    EXPECT_EQ(r->settings.printerIndex, 2);  // the report keeps the choice
    // Cancelled: nothing printed.
    fs::remove(dir.path / "impresso.pdf");
    report::SetPrintDialog([](report::PrintJob&, const std::vector<std::string>&) { return false; });
    r->Print();
    EXPECT_FALSE(fs::exists(dir.path / "impresso.pdf"));
    // A destination lp cannot reach fails loudly.
    report::SetPrintDialog({});
    r->settings.printerIndex = 0;
    EXPECT_THROW(r->Print(), rtl::Exception);
    r->settings.printerIndex = 7;
    EXPECT_THROW(r->Print(), rtl::Exception);
    report::SetPrinters({});
}

TEST(PrinterTest, APageRangeOutsideTheDocumentIsRefusedAndWritesNothing) {
    TempDir dir;
    auto r = fixture::ThreePages();
    r->settings.device = report::DeviceType::Printer;
    r->settings.printToFile = true;
    r->settings.printFileName = (dir.path / "faixa.pdf").string();
    int boundMax = -1;
    struct Case {
        int from, to;
        const char* refusal;  // nullptr: prints
    } cases[] = {
        {2, 3, nullptr},
        {0, 0, nullptr},
        {4, 5, "Intervalo de páginas inválido: 4 a 5 (o relatório tem 3 páginas)"},
        {2, 9, "Intervalo de páginas inválido: 2 a 9 (o relatório tem 3 páginas)"},
        {3, 2, "Intervalo de páginas inválido: 3 a 2 (o relatório tem 3 páginas)"},
        {-1, 2, "Intervalo de páginas inválido: -1 a 2 (o relatório tem 3 páginas)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " a " + std::to_string(c.to));
        report::SetPrintDialog([&](report::PrintJob& job, const std::vector<std::string>&) {
            boundMax = job.pageCount;  // the dialog is offered the document's pages
            job.fromPage = c.from;
            job.toPage = c.to;
            return true;
        });
        fs::remove(dir.path / "faixa.pdf");
        if (!c.refusal) {
            r->Print();
            std::string info = Tool({"pdfinfo", r->settings.printFileName});
            EXPECT_NE(info.find(c.from ? "Pages:           2" : "Pages:           3"), std::string::npos) << info;
        } else {
            try {
                r->Print();
                ADD_FAILURE() << "printed";
            } catch (const rtl::Exception& e) {
                EXPECT_STREQ(e.what(), c.refusal);
            }
            EXPECT_FALSE(fs::exists(dir.path / "faixa.pdf"));
        }
        EXPECT_EQ(boundMax, 3);
    }
    report::SetPrintDialog({});
}

TEST(FontTest, ArialIsDrawnWithLiberationSansInTheDevicesAndThePdf) {
    // A wider fallback face would push the layouts' figures into each other.
    for (bool bold : {false, true}) {
        report::Font f;
        f.name = "Arial";
        f.bold = bold;
        EXPECT_EQ(report::ResolvedFamily(f), "Liberation Sans") << "bold " << bold;
    }
    TempDir dir;
    auto r = Sample("A4", "portrait");
    r->settings.device = report::DeviceType::PDFFile;
    r->settings.textFileName = (dir.path / "fontes.pdf").string();
    r->Print();
    std::string fonts = Tool({"pdffonts", r->settings.textFileName});
    EXPECT_NE(fonts.find("LiberationSans"), std::string::npos) << fonts;
    EXPECT_EQ(fonts.find("DejaVu"), std::string::npos) << fonts;
}

TEST(PdfFileTest, OperandsHaveAtMostThreeDecimalsAndNoNegativeZero) {
    struct Case {
        double v;
        const char* written;
    } cases[] = {
        {0, "0"},          {-0.0, "0"},           {-0.0004, "0"},         {0.0005, "0.001"},    {-0.0005, "-0.001"},
        {12, "12"},        {-3.5, "-3.5"},        {0.05, "0.05"},         {595.2756, "595.276"}, {841.88976, "841.89"},
        {999.9996, "1000"}, {-76.535, "-76.535"}, {1e11 + 0.125, "100000000000.125"},
        {1e17, "100000000000000000"},                                     // beyond the whole-number form
        {std::nan(""), "0"}, {HUGE_VAL, "0"},
    };
    for (const Case& c : cases) {
        std::string out = "x";
        report::PdfFile::Num(out, c.v);
        EXPECT_EQ(out, std::string("x") + c.written) << c.v;
    }
}

// A print far longer than one piece of the file's writes, with a picture that packs into more
// than a piece: every object stands where the cross-reference table says, and the last page
// still reads as text.
TEST(PdfFileTest, ALongPrintIsWrittenInPiecesWithEveryObjectWhereTheTableSays) {
    TempDir dir;
    report::Document doc;
    report::Font f;
    const uint16_t font = doc.InternFont(f);
    report::Bitmap noise;
    noise.width = noise.height = 400;
    uint32_t seed = 12345;
    for (int i = 0; i < 400 * 400; ++i) noise.pixels.push_back(0xFF000000u | ((seed = seed * 1103515245u + 12345u) >> 8));
    noise.SavePng((dir.path / "ruido.png").string());
    auto picture = std::make_shared<report::Picture>();
    picture->png = fixture::ReadFile((dir.path / "ruido.png").string());
    picture->width = picture->height = 400;
    const uint32_t image = doc.AddPicture(picture);
    constexpr int kPages = 300;
    for (int n = 1; n <= kPages; ++n) {
        report::Page p;
        for (int row = 0; row < 60; ++row)
            for (int col = 0; col < 5; ++col) {
                std::string t = col == 0 ? "Página " + std::to_string(n) + " linha " + std::to_string(row)
                                         : std::to_string((n * 7919 + row * 104729 + col * 1299709) % 1000003) + ",00";
                report::Item it;
                it.font = font;
                it.align = col == 0 ? report::Align::Left : report::Align::Right;
                it.x = 10 + col * 38.0f, it.y = 10 + row * 4.5f, it.w = 36, it.h = 4;
                it.a = static_cast<uint32_t>(p.text.size());
                it.b = static_cast<uint32_t>(t.size());
                p.text += t;
                p.items.push_back(it);
            }
        if (n == 1) {
            report::Item pic;
            pic.kind = report::ItemKind::Image;
            pic.flags = 1;
            pic.a = image;
            pic.x = 10, pic.y = 280, pic.w = 10, pic.h = 10;
            p.items.push_back(pic);
        }
        doc.pages.push_back(std::move(p));
    }
    const std::string path = (dir.path / "longo.pdf").string();
    report::WritePdf(doc, path);
    const std::string pdf = fixture::ReadFile(path);
    ASSERT_GT(pdf.size(), size_t{3} << 18);  // several pieces
    ASSERT_NE(pdf.find("/Width 400 /Height 400"), std::string::npos);

    const size_t start = pdf.rfind("startxref\n");
    ASSERT_NE(start, std::string::npos);
    const size_t xref = std::stoul(pdf.substr(start + 10));
    ASSERT_EQ(pdf.compare(xref, 7, "xref\n0 "), 0);
    std::istringstream table(pdf.substr(xref + 7));
    size_t count = 0;
    table >> count;
    ASSERT_GT(count, static_cast<size_t>(kPages) * 2);
    std::string offset, generation, kind;
    table >> offset >> generation >> kind;  // the free head
    for (size_t obj = 1; obj < count; ++obj) {
        ASSERT_TRUE(table >> offset >> generation >> kind) << obj;
        const std::string head = std::to_string(obj) + " 0 obj\n";
        EXPECT_EQ(pdf.compare(std::stoul(offset), head.size(), head), 0) << "object " << obj << " at " << offset;
    }
    const std::string last = Tool({"pdftotext", "-f", std::to_string(kPages), "-l", std::to_string(kPages), path, "-"});
    EXPECT_NE(last.find("Página " + std::to_string(kPages) + " linha 59"), std::string::npos) << last;
}
