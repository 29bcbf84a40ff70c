// A print streams: each finished page goes to its device and is released. What is printed equals
// what a preview keeps, "page n of N" is right without keeping pages, and a print that fails half
// way leaves no file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/report/devices.h"
#include "platform/report/page_sink.h"
#include "platform/report/printer.h"
#include "platform/report/report.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"
#include "fixture.h"

namespace {

namespace fs = std::filesystem;

using fixture::ReadFile;
using fixture::Tool;

using Folder = fixture::TempDir;

// Checks, at each page it is given, that the engine holds no other page.
struct Holding : report::PageSink {
    int pages = 0;
    size_t mostHeld = 0;
    std::vector<std::string> lastTexts;
    void Take(const report::Document& doc, const report::Page& page) override {
        ++pages;
        mostHeld = std::max(mostHeld, doc.pages.size());
        report::Document one = doc;
        one.pages = {page};
        lastTexts.push_back(one.Texts(0));
    }
};

class PrintStreamTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        rtl::SetLocalClock([] { return rtl::EncodeDate(2026, 3, 9) + rtl::EncodeTime(14, 5, 0, 0); });
        db.Exec("CREATE TABLE vendas(cliente TEXT, produto TEXT, valor REAL, qtde INTEGER)");
        // Three customers of 40 lines: some 20 pages of the small paper.
        db.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
                "INSERT INTO vendas SELECT CASE WHEN i <= 40 THEN 'ANA' WHEN i <= 80 THEN 'BETO' ELSE 'CAIO' END, "
                "'P' || i, i * 1.5, i FROM n");
        r = report::Report::FromJson(ReadFile(std::string(RELP_TEST_DATA) + "/layouts/grupos.json"));
        r->settings.twoPass = GetParam();
        r->BindPipeline("pp", pp);
    }
    void TearDown() override { rtl::SetLocalClock({}); }
    fixture::Db db;
    fixture::QueryFixture pp{db, "SELECT cliente, produto, valor, qtde FROM vendas ORDER BY cliente, qtde"};
    std::unique_ptr<report::Report> r;
};

TEST_P(PrintStreamTest, PrintedPagesEqualThePreparedOnesAndNoneIsKept) {
    r->Prepare();
    const std::string kept = r->PreparedPages().DumpAll();
    const int count = r->PreparedPageCount();
    ASSERT_GE(count, 10);

    Folder dir;
    r->settings.device = report::DeviceType::PDFFile;
    r->settings.textFileName = (dir.path / "vendas.pdf").string();
    report::PrintCapture capture;
    r->Print();
    EXPECT_EQ(capture.Pages().DumpAll(), kept);
    EXPECT_EQ(r->PreparedPageCount(), count);
    EXPECT_THROW(r->PreparedPages(), rtl::Exception);  // the print kept none
    EXPECT_NE(Tool({"pdfinfo", r->settings.textFileName}).find("Pages:           " + std::to_string(count)), std::string::npos);
    const std::string text = Tool({"pdftotext", r->settings.textFileName, "-"});
    for (int p : {1, count})
        EXPECT_NE(text.find("Página " + std::to_string(p) + " de " + std::to_string(count)), std::string::npos) << p;
    EXPECT_EQ(dir.Files(), 1u);

    // The engine hands each page over alone, its count already filled in.
    Holding sink;
    r->Stream(sink);
    EXPECT_EQ(sink.pages, count);
    EXPECT_EQ(sink.mostHeld, 0u);
    for (int p = 0; p < count; ++p)
        EXPECT_NE(sink.lastTexts[static_cast<size_t>(p)].find("\nPágina " + std::to_string(p + 1) + " de " + std::to_string(count) + "\n"),
                  std::string::npos)
            << p;
}

TEST_P(PrintStreamTest, TheSpooledPrinterRoadPrintsTheChosenPagesWithTheirCount) {
    r->Prepare();
    const int count = r->PreparedPageCount();
    Folder dir;
    r->settings.device = report::DeviceType::Printer;
    r->settings.printToFile = true;
    r->settings.printFileName = (dir.path / "faixa.pdf").string();
    int offered = 0;
    report::SetPrintDialog([&](report::PrintJob& job, const std::vector<std::string>&) {
        offered = job.pageCount;
        job.fromPage = count - 1;
        job.toPage = count;
        return true;
    });
    r->Print();
    report::SetPrintDialog({});
    EXPECT_EQ(offered, count);
    EXPECT_NE(Tool({"pdfinfo", r->settings.printFileName}).find("Pages:           2\n"), std::string::npos);
    const std::string text = Tool({"pdftotext", r->settings.printFileName, "-"});
    EXPECT_NE(text.find("Página " + std::to_string(count) + " de " + std::to_string(count)), std::string::npos) << text;
    EXPECT_EQ(text.find("Página 1 de "), std::string::npos);
}

TEST_P(PrintStreamTest, APrintThatFailsHalfWayLeavesNoFile) {
    Folder dir;
    r->settings.device = report::DeviceType::PDFFile;
    r->settings.textFileName = (dir.path / "vendas.pdf").string();
    int lines = 0;
    const int failAt = GetParam() ? 120 + 100 : 100;  // in the pass that writes
    r->BandByName("det").BeforePrint = [&](report::Band&, bool&) {
        if (++lines == failAt) throw rtl::Exception("falha no meio da impressão");
    };
    EXPECT_THROW(r->Print(), rtl::Exception);
    EXPECT_EQ(dir.Files(), 0u);  // neither the file nor its temporary name
}

INSTANTIATE_TEST_SUITE_P(Passes, PrintStreamTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("TwoPasses") : std::string("OnePass"); });

}  // namespace
