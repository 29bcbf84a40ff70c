// The export road: the dialog's path and format rules, PDF export with the overwrite question,
// and XLSX workbooks read back (Python zipfile + XML) with the cell kind each field type gives.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include <filesystem>
#include <sstream>

#include "frame/forms/print_form5.h"
#include "frame/forms/relatorio_exportar.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/report/printer.h"
#include "platform/report/report.h"
#include "platform/ui/application.h"
#include "platform/ui/script.h"
#include "platform/ui/services.h"
#include "tests/support/stand_ins.h"
#include "tests/support/child_signals.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh folder from mkdtemp and an in-memory database with a two-row itens table.
// It also gets an open query over that table ordered by codigo, a report with one title label, and
// a RecordingOpener in the UI services so tests can see which files would have been opened.
// TearDown deletes the folder and everything in it.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the template has to be a writable array rather
        // than a string literal.
        char tmpl[] = "/tmp/relp-export-XXXXXX";
        dir = mkdtemp(tmpl);
        conn = db::Connection::Open(":memory:");
        // Each of the six columns gives one field kind: 32-bit integer, text, float, date,
        // 12-digit number and Boolean. WorkbookCellsFollowTheFieldTypes checks them as columns A
        // to F.
        conn->Execute(
            "CREATE TABLE itens(codigo INTEGER, descricao VARCHAR(40), valor FLOAT, emissao DATE, "
            "documento NUMBER(12), ativo BOOLEAN)");
        conn->Execute("INSERT INTO itens VALUES(7, 'Parafuso', 12.5, 46001, 123456789012, 1)");
        // This row's date has a fractional part, so its cell is expected with a date-and-time
        // format, while the whole 46001 gets the date-only one; the negative value checks that the
        // sign is kept.
        conn->Execute("INSERT INTO itens VALUES(8, 'Porca', -3.25, 46002.5, 5, 0)");
        q.SetConnection(conn.get());
        q.SQL().SetText("SELECT * FROM itens ORDER BY codigo");
        q.Open();
        // The display label replaces the field name in header cell B1, while the other headers
        // keep the upper-case field names.
        q.FieldByName("descricao").DisplayLabel = "Descrição";
        report = report::Report::FromJson(R"({"name": "r", "settings": {"title": "Itens"},
            "title": {"name": "t", "height": 10, "elements": [{"type": "label", "name": "l", "caption": "Relação de Itens", "left": 0, "top": 0, "width": 80, "height": 5}]}})");
        // Installing a new opener in every test drops whatever an earlier test recorded; the tests
        // that check for no opening cast it back to RecordingOpener.
        ui::GetServices().opener = std::make_unique<ui::RecordingOpener>();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs read_xlsx.py from the test data folder and returns its output: one "sheet" line per
    // sheet, then one line per cell as sheet, cell, kind (s or n), value and a format that is
    // empty for plain cells. A nonzero exit fails the calling test, but whatever was printed is
    // still returned.
    std::string ReadBack(const std::string& path) {
        std::string out;
        EXPECT_EQ(report::RunProgram({"python3", std::string(RELP_TEST_DATA) + "/read_xlsx.py", path}, &out), 0);
        return out;
    }
    // Plays a script against the export dialog opened by exportar_relatorio.
    void Dialog(const std::string& script) {
        // The user is attached before the form is created so that the script answers the dialog
        // exportar_relatorio opens; Finished makes any unplayed script step fail the test.
        ui::ScriptedUser user(script);
        user.Attach();
        ui::Owned<TF_Print_Form5> form(ui::CreateForm<TF_Print_Form5>(nullptr));
        form->exportar_relatorio(q, *report, 0);
        EXPECT_TRUE(user.Finished()) << script;
    }

    fs::path dir;
    std::unique_ptr<db::Connection> conn;
    db::Query q;
    std::unique_ptr<report::Report> report;
};

TEST_F(ExportTest, WorkbookCellsFollowTheFieldTypes) {
    std::string path = (dir / "itens.xlsx").string();
    ui::ScriptedUser user("expect message \"Exportação concluída! \\nDeseja visualizar a planilha?\"\nanswer no\n");
    user.Attach();
    ui::Owned<TF_Print_Form5> form(ui::CreateForm<TF_Print_Form5>(nullptr));
    form->exportar_excel2(q, path);
    EXPECT_TRUE(user.Finished());
    std::string cells = ReadBack(path);
    // Each entry only has to appear as a substring. A trailing " \n" pins the end of the line, so
    // A2 cannot match a longer number and E2's number carries no format.
    for (const char* line : {
             "sheet Relatório", "Relatório A1 s CODIGO", "Relatório B1 s Descrição", "Relatório C1 s VALOR",
             "Relatório A2 n 7 \n",                   // 32-bit integer: a number
             "Relatório B2 s Parafuso",               // text
             "Relatório C3 n -3.25",                  // float: a number
             "Relatório D2 n 46001 dd/mm/yyyy\n",     // date: a number with a date format
             "Relatório D3 n 46002.5 dd/mm/yyyy hh:mm:ss",
             "Relatório E2 n 123456789012 \n",       // 64-bit integer (an invoice number): a number
             "Relatório F2 s ",                       // Boolean: its text
         })
        EXPECT_NE(cells.find(line), std::string::npos) << line << "\n" << cells;
    // Only the header row and the two data rows are written, so there is no row 4.
    EXPECT_EQ(cells.find("Relatório A4"), std::string::npos);
    EXPECT_NE(cells.find("sheet Sheet2"), std::string::npos);  // the sheet the routine adds
    // Answering "no" to the closing question leaves the opener unused.
    EXPECT_TRUE(static_cast<ui::RecordingOpener&>(*ui::GetServices().opener).opened.empty());
    // Only the finished workbook is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(ExportTest, EmptyQueryGivesTheHeaderRowAndYesOpensTheWorkbook) {
    // The query is closed before its SQL is replaced and reopened, which leaves it with no rows.
    q.Close();
    q.SQL().SetText("SELECT * FROM itens WHERE codigo < 0");
    q.Open();
    std::string path = (dir / "vazio.xlsx").string();
    ui::ScriptedUser user("answer yes\n");
    user.Attach();
    ui::Owned<TF_Print_Form5> form(ui::CreateForm<TF_Print_Form5>(nullptr));
    form->exportar_excel2(q, path);
    std::string cells = ReadBack(path);
    // Even with no rows the full header is written, up to ATIVO in F1.
    EXPECT_NE(cells.find("Relatório F1 s ATIVO"), std::string::npos) << cells;
    EXPECT_EQ(cells.find("Relatório A2"), std::string::npos) << cells;
    // Answering "yes" hands the workbook's exact path to the opener once.
    EXPECT_EQ(static_cast<ui::RecordingOpener&>(*ui::GetServices().opener).opened, std::vector<std::string>{path});
}

TEST_F(ExportTest, NoSpreadsheetApplicationShowsTheWarningAndFailuresTheSingleMessage) {
    // Because this opener always reports failure, exportar_excel2 turns to an office program found
    // on PATH.
    struct NoOpener : ui::FileOpener {
        bool Open(const std::string&) override { return false; }
    };
    ui::GetServices().opener = std::make_unique<NoOpener>();
    // No office suite either: a PATH of an empty folder, whatever the machine has installed.
    const fs::path nada = dir / "sem-programas";
    fs::create_directories(nada);
    // With PATH set to an empty folder, no office program can be found, so the "yes" answer ends
    // in the warning.
    standin::ScopedPath path(nada.string());
    ui::ScriptedUser user(
        "answer yes\n"
        "expect message \"Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\\nVerifique se algum destes softwares estão instalado!\"\n"
        "answer ok\n"
        "expect message \"Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.\\n"
        "Pasta não encontrada: \\\"" + (dir / "nao-existe").string() + "\\\"\"\n"
        "answer ok\n");
    user.Attach();
    ui::Owned<TF_Print_Form5> form(ui::CreateForm<TF_Print_Form5>(nullptr));
    // The first call writes a.xlsx and then cannot open it. The second targets a folder that does
    // not exist, so it shows only the error naming that folder, and the folder is checked not to
    // have been created.
    form->exportar_excel2(q, (dir / "a.xlsx").string());
    form->exportar_excel2(q, (dir / "nao-existe" / "a.xlsx").string());
    EXPECT_TRUE(user.Finished());
    EXPECT_FALSE(fs::exists(dir / "nao-existe"));
}

// Without the desktop's opener the office suite gets the workbook, as a file URL, and no warning.
TEST_F(ExportTest, WithoutTheDesktopOpenerTheOfficeSuiteGetsTheWorkbookAsAFileUrl) {
    struct NoOpener : ui::FileOpener {
        bool Open(const std::string&) override { return false; }
    };
    ui::GetServices().opener = std::make_unique<NoOpener>();
    const fs::path bin = dir / "bin";
    // The soffice script writes its first argument to a .tmp file and renames it to soffice.log,
    // so the log appears only once it is complete.
    standin::Write(bin, "soffice", "printf '%s' \"$1\" > \"$0.tmp\"\nmv \"$0.tmp\" \"$0.log\"\n");
    standin::ScopedPath path(bin.string());
    const std::string xlsx = (dir / "itens.xlsx").string();
    ui::ScriptedUser user("answer yes\n");
    user.Attach();
    ui::Owned<TF_Print_Form5> form(ui::CreateForm<TF_Print_Form5>(nullptr));
    form->exportar_excel2(q, xlsx);
    EXPECT_TRUE(user.Finished());
    // The suite runs detached: its note shows up once it has run.
    const fs::path log = bin / "soffice.log";
    // Polls up to 1000 times at 10 ms, about ten seconds, because the program is started detached
    // and may run after exportar_excel2 has returned.
    for (int i = 0; i < 1000 && !fs::exists(log); ++i) ::usleep(10000);
    std::ifstream in(log);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "file://" + xlsx);
}

TEST_F(ExportTest, DialogAppendsPdfAndKeepsThePdfDevice) {
    // base has no extension; the dialog appends ".pdf" to it.
    std::string base = (dir / "relatorio").string();
    Dialog("expect text cxComboFormaExportar Excel\n"
           "choose cxComboFormaExportar PDF\n"
           "focus caminho\ntype " + base + "\n"
           "click B_Localiza\n"
           "expect message Relatório exportado com sucesso\nanswer ok\n"
           "close\n");
    EXPECT_TRUE(fs::exists(base + ".pdf"));
    EXPECT_EQ(report->settings.device, report::DeviceType::PDFFile);
    EXPECT_EQ(report->settings.textFileName, base + ".pdf");
    EXPECT_FALSE(report->settings.showPrintDialog);
    // A file chosen in the save dialog gets ".pdf" after its own extension; the existing file is
    // kept when the user declines to overwrite it.
    std::string chosen = (dir / "escolhido.xlsx").string();
    // The first B_Localiza writes escolhido.xlsx.pdf. The second finds that file already there,
    // and answering "no" to the overwrite question keeps it.
    Dialog("click b_arquivo\nanswer save " + chosen + "\n"
           "expect text caminho " + chosen + "\n"
           "choose cxComboFormaExportar PDF\nclick B_Localiza\nanswer ok\n"
           "click B_Localiza\n"
           "expect message \"O Arquivo informado já existe. \\nDeseja sobrescrever o arquivo existente?\"\nanswer no\n"
           "close\n");
    EXPECT_TRUE(fs::exists(chosen + ".pdf"));
}

TEST_F(ExportTest, DialogWithoutPathAndWithExcel) {
    // With the path left empty, B_Localiza writes nothing, shows the message and puts focus back
    // in caminho.
    Dialog("click B_Localiza\n"
           "expect message Não foi informado o caminho para salvar o arquivo. Por favor, verifique!\nanswer ok\n"
           "expect focus caminho\n"
           "close\n");
    std::string path = (dir / "planilha.xlsx").string();
    // Excel is the combo's default, so this writes a workbook; "no" declines viewing it.
    Dialog("focus caminho\ntype " + path + "\nclick B_Localiza\nanswer no\nclose\n");
    // B3 holds the second row's description, read back from the dialog's workbook.
    EXPECT_NE(ReadBack(path).find("Relatório B3 s Porca"), std::string::npos);
}

TEST_F(ExportTest, AutomationRoadReadsTheTextsAndAsksBeforeOverwriting) {
    std::string path = (dir / "auto.xlsx").string();
    ui::ScriptedUser user("expect message Relatório exportado com sucesso\nanswer ok\n"
                          "expect message \"O Arquivo informado já existe. \\nDeseja sobrescrever o arquivo existente?\"\nanswer no\n");
    user.Attach();
    ui::Owned<TF_Print_Form5> form(ui::CreateForm<TF_Print_Form5>(nullptr));
    // The call given 2 writes a sheet whose only columns are A and B, as the C1 check below shows.
    // The call given 0 finds the file already there and is told not to overwrite it.
    form->exportar_excel(q, path, 2);
    // The write time is taken before the second call, so an equal time afterwards shows that
    // declining left the file untouched.
    auto before = fs::last_write_time(path);
    form->exportar_excel(q, path, 0);
    EXPECT_EQ(fs::last_write_time(path), before);
    EXPECT_TRUE(user.Finished());
    std::string cells = ReadBack(path);
    // This path names its sheet Sheet1, not Relatório.
    EXPECT_NE(cells.find("Sheet1 A2 n 7"), std::string::npos) << cells;
    EXPECT_NE(cells.find("Sheet1 B2 s Parafuso"), std::string::npos) << cells;
    EXPECT_EQ(cells.find("Sheet1 C1"), std::string::npos) << cells;  // two columns only
}

// A spreadsheet number holds 15 digits: a wider whole number goes as its digits, in both roads.
TEST_F(ExportTest, IntegersWiderThanFifteenDigitsGoAsTextAndTheRestStayNumbers) {
    conn->Execute("CREATE TABLE largos(id INTEGER, valor FLOAT)");
    // The ids have 18 digits, exactly 15, and 16 with a minus sign. Ordering by valor descending
    // (1.5e17, 2.5, 0) puts them in rows 2, 3 and 4 in that order.
    for (const auto& [id, valor] : {std::pair<int64_t, double>{123456789012345678, 1.5e17}, {999999999999999, 2.5}, {-1234567890123456, 0}}) {
        db::Query ins;
        ins.SetConnection(conn.get());
        ins.SQL().SetText("INSERT INTO largos VALUES(:id, :valor)");
        ins.ParamByName("id").SetAsVariant(rtl::Variant(id));
        ins.ParamByName("valor").SetAsFloat(valor);
        ins.ExecSQL();
    }
    db::Query wide;
    wide.SetConnection(conn.get());
    wide.SQL().SetText("SELECT id, valor FROM largos ORDER BY valor DESC");
    wide.Open();
    // If the engine did not type id as LargeInt, the test would not exercise the 64-bit path, so
    // it stops here.
    ASSERT_EQ(wide.FieldByName("id").DataType(), db::FieldType::LargeInt);
    // "no" answers exportar_excel2's question about viewing the workbook, and "ok" answers
    // exportar_excel's success message.
    ui::ScriptedUser user("answer no\nanswer ok\n");
    user.Attach();
    ui::Owned<TF_Print_Form5> form(ui::CreateForm<TF_Print_Form5>(nullptr));
    const std::string byType = (dir / "tipos.xlsx").string(), byText = (dir / "textos.xlsx").string();
    form->exportar_excel2(wide, byType);
    form->exportar_excel(wide, byText, 0);
    EXPECT_TRUE(user.Finished());
    for (const auto& [path, sheet] : {std::pair{byType, std::string("Relatório")}, std::pair{byText, std::string("Sheet1")}}) {
        const std::string cells = ReadBack(path);
        // The 15-digit id stays a number with no format, while the wider ids become text. The
        // float 1.5E+17 is wider too but stays a number, since only whole numbers are turned into
        // text.
        for (const std::string& line : {sheet + " A2 s 123456789012345678", sheet + " A3 n 999999999999999 ",
                                       sheet + " A4 s -1234567890123456", sheet + " B2 n 1.5E+17", sheet + " B3 n 2.5"})
            EXPECT_NE(cells.find(line), std::string::npos) << line << "\n" << cells;
    }
}

// The library's temporary files fill a small TMPDIR without telling: the finished workbook is read
// back, the export says it failed, naming the full folder, and the earlier file is kept. A private tmpfs needs a
// mount of our own, so the export runs in a child in a mount namespace (skipped where none is allowed).
TEST_F(ExportTest, AFullTemporaryFolderKeepsTheEarlierFileAndNeverSaysDone) {
    // Rows beyond what each folder can take: 64 KB for 5,000 rows, 2 MB for 100,000.
    for (const auto& [size, count] : {std::pair{"size=64k", 5000}, std::pair{"size=2m", 100000}}) {
        // Labels every failure in this pass with the tmpfs size being tried.
        SCOPED_TRACE(size);
        const fs::path small = dir / "tmpfs";
        fs::create_directories(small);
        const std::string target = (dir / "grande.xlsx").string();
        { std::ofstream(target) << "planilha anterior"; }
        // The fork keeps the namespace and the mount in the child. Expectations in the child never
        // reach the parent, so results come back only through the exit status and the mensagem
        // file.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            childsig::ResetAfterFork();
            // unshare gives the child its own mount table, and making "/" recursively private
            // stops the tmpfs mount from propagating outward. If any step fails, the child exits
            // with 77 and the parent skips the test.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", small.c_str(), "tmpfs", 0, size) != 0)
                ::_exit(77);
            ::setenv("TMPDIR", small.c_str(), 1);
            // After the fork the child has its own copy of the in-memory database, so this table
            // never exists in the parent.
            conn->Execute("CREATE TABLE muitas(n INTEGER, texto VARCHAR(60))");
            // A recursive CTE generates count numbered text rows, enough to fill the folder.
            conn->Execute(std::string("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " + std::to_string(count) + ") "
                          "INSERT INTO muitas SELECT i, 'linha de texto número ' || i FROM c"));
            db::Query rows;
            rows.SetConnection(conn.get());
            rows.SQL().SetText("SELECT n, texto FROM muitas ORDER BY n");
            rows.Open();
            ui::ScriptedUser user("answer ok\n");
            user.Attach();
            ui::Owned<TF_Print_Form5> form(ui::CreateForm<TF_Print_Form5>(nullptr));
            form->exportar_excel2(rows, target);
            const auto& msgs = ui::App().Messages();
            const std::string last = msgs.empty() ? "" : msgs.back().text;
            // The last message shown is written to a file because that is the parent's only view
            // of it.
            std::ofstream(dir / "mensagem") << last;
            ::_exit(user.Finished() ? 0 : 1);
        }
        int status = 0;
        // WIFEXITED rejects a child that crashed or was killed instead of calling _exit.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "sem permissão para montar um tmpfs";
        std::ifstream in(dir / "mensagem");
        const std::string msg((std::istreambuf_iterator<char>(in)), {});
        // 0 means the script ran to its end; 1 means the expected "ok" answer was never used.
        EXPECT_EQ(WEXITSTATUS(status), 0) << msg;
        // rfind with position 0 succeeds only at the start, so this checks that the message begins
        // with the text.
        EXPECT_EQ(msg.rfind("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.\n", 0), 0u) << msg;
        // The folder and the reason, not the part of the workbook that the full folder cut short.
        EXPECT_NE(msg.find("na pasta temporária \"" + small.string() + "\": " + std::strerror(ENOSPC) + ". Libere espaço"),
                  std::string::npos)
            << msg;
        // The message must not name the workbook part that the full folder cut short.
        EXPECT_EQ(msg.find("sheet1.xml"), std::string::npos) << msg;
        EXPECT_EQ(msg.find("concluída"), std::string::npos) << msg;
        std::ifstream kept(target);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "planilha anterior");
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        // Only the kept target, the message file and the mount point may remain, with no partial
        // workbook or temporary files.
        EXPECT_EQ(left, (std::vector<std::string>{"grande.xlsx", "mensagem", "tmpfs"}));
        // Removed so that the next size starts without the previous message.
        fs::remove(dir / "mensagem");
    }
}

}  // namespace
