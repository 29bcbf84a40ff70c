// A print streams: each finished page goes to its device and is released. What is printed equals
// what a preview keeps, "page n of N" is right without keeping pages, and a print that fails half
// way leaves no file.
#include <gtest/gtest.h>

#include <sys/stat.h>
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
#include "tests/support/stand_ins.h"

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

// Three customers of 40 lines: some 20 pages of the small paper.
class PrintStreamTest : public fixture::GroupedRun {
protected:
    PrintStreamTest()
        : GroupedRun("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
                     "INSERT INTO vendas SELECT CASE WHEN i <= 40 THEN 'ANA' WHEN i <= 80 THEN 'BETO' ELSE 'CAIO' END, "
                     "'P' || i, i * 1.5, i FROM n") {}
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

// Descriptors of this process open on a file in `dir`: the spool and the job have no name there.
int OpenIn(const fs::path& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(e.path(), ec);
        if (!ec && target.string().rfind(dir.string() + "/", 0) == 0) ++n;
    }
    return n;
}

// The dialog is asked before any page is made: a two-pass layout has counted its pages and keeps
// none, a one-pass layout has spooled them to an unnamed file of the temporary folder.
TEST_P(PrintStreamTest, TheDialogComesWithTheCountAndOnlyAOnePassLayoutSpools) {
    r->Prepare();
    const int count = r->PreparedPageCount();
    Folder tmp, out;
    standin::ScopedEnv tmpdir("TMPDIR", tmp.path.string());
    r->settings.device = report::DeviceType::Printer;
    r->settings.printToFile = true;
    r->settings.printFileName = (out.path / "impresso.pdf").string();
    int offered = 0, spools = -1;
    size_t written = 1;
    report::SetPrintDialog([&](report::PrintJob& job, const std::vector<std::string>&) {
        offered = job.pageCount;
        spools = OpenIn(tmp.path);
        written = out.Files();
        return true;
    });
    r->Print();
    report::SetPrintDialog({});
    EXPECT_EQ(offered, count);
    EXPECT_EQ(spools, GetParam() ? 0 : 1);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(tmp.Files(), 0u);
    EXPECT_EQ(OpenIn(tmp.path), 0);
    EXPECT_NE(Tool({"pdfinfo", r->settings.printFileName}).find("Pages:           " + std::to_string(count)), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(r->settings.printFileName.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Cancelled, nothing is written and no spool is left open.
    fs::remove(r->settings.printFileName);
    report::SetPrintDialog([](report::PrintJob&, const std::vector<std::string>&) { return false; });
    r->Print();
    report::SetPrintDialog({});
    EXPECT_EQ(out.Files(), 0u);
    EXPECT_EQ(OpenIn(tmp.path), 0);
}

// A recording lp on PATH: it keeps its arguments, its environment and the job it read on its
// standard input, and exits with the code in the file "rc".
TEST_P(PrintStreamTest, LpReadsTheJobOnItsStandardInputAndSeesNoSecret) {
    Folder bin, rec, tmp;
    {
        std::ofstream lp(bin.path / "lp");
        lp << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (rec.path / "args").string() << "'\nenv > '" << (rec.path / "env").string()
           << "'\ncat > '" << (rec.path / "job.pdf").string() << "'\nls -A \"$TMPDIR\" > '" << (rec.path / "tmpdir").string()
           << "'\nexit $(cat '" << (rec.path / "rc").string() << "' 2>/dev/null || echo 0)\n";
    }
    fs::permissions(bin.path / "lp", fs::perms::owner_all);
    standin::ScopedEnv path("PATH", bin.path.string() + ":/usr/bin:/bin");
    standin::ScopedEnv tmpdir("TMPDIR", tmp.path.string());
    standin::ScopedEnv secrets[] = {{"ERPHOST_PASSWORD", "segredo1"}, {"ERPHOST_ROLE_PASSWORD", "segredo2"},
                           {"RELP_DB_PASSWORD", "segredo3"}, {"RELP_ROLE_PASSWORD", "segredo4"},
                           {"RELP_SERVICE_TOKEN", "segredo5"}, {"relp_client_secret", "segredo6"}};
    report::SetPrinters({"laser"});
    r->settings.device = report::DeviceType::Printer;
    r->settings.showPrintDialog = false;
    r->settings.printerIndex = 0;
    r->settings.copies = 2;
    r->settings.title = "Vendas";
    r->Print();
    EXPECT_EQ(ReadFile((rec.path / "args").string()), "-d\nlaser\n-n\n2\n-t\nVendas\n");
    const std::string env = ReadFile((rec.path / "env").string());
    EXPECT_NE(env.find("PATH="), std::string::npos);
    EXPECT_EQ(env.find("segredo"), std::string::npos) << env;
    const std::string job = ReadFile((rec.path / "job.pdf").string());
    EXPECT_EQ(job.rfind("%PDF-", 0), 0u);
    EXPECT_NE(job.find("%%EOF", job.size() - 8), std::string::npos);
    EXPECT_NE(Tool({"pdftotext", (rec.path / "job.pdf").string(), "-"}).find("ANA"), std::string::npos);
    // The job had no name in the temporary folder while lp ran, and nothing is left there.
    EXPECT_EQ(ReadFile((rec.path / "tmpdir").string()), "");
    EXPECT_EQ(tmp.Files(), 0u);
    EXPECT_EQ(OpenIn(tmp.path), 0);

    std::ofstream(rec.path / "rc") << "3";
    try {
        r->Print();
        ADD_FAILURE() << "a failed lp was a print";
    } catch (const rtl::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("\"laser\""), std::string::npos) << e.what();
    }
    EXPECT_EQ(OpenIn(tmp.path), 0);
    report::SetPrinters({});
}

INSTANTIATE_TEST_SUITE_P(Passes, PrintStreamTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("TwoPasses") : std::string("OnePass"); });

}  // namespace
