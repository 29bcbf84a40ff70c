// The printed accounting-inconsistency list over the ERP schema: header company and period,
// one line per inconsistency with the description wrapping, printed to the "file" printer and
// shown in the preview.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>


#include "erpdb/install.h"
#include "erpdb/schema.h"
#include "frame/data/database.h"
#include "frame/forms/inconsistencia.h"
#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/report/printer.h"
#include "platform/ui/application.h"
#include "platform/ui/script.h"
#include "tests/support/page_text_check.h"

namespace fs = std::filesystem;

namespace {

class InconsistenciaTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/relp-inconsistencia-XXXXXX";
        dir = mkdtemp(tmpl);
        // The ERP's real schema with its reference rows (companies and users), without movements.
        std::string path = (dir / "erp.db").string();
        conn = db::Connection::Open(path);
        erpdb::CreateSchema(*conn);
        erpdb::ExecScript(conn->GetEngine(), erpdb::DemoMastersSql());
        erpdb::Install(*conn);
        conn->Execute(
            "INSERT INTO DRAVO_FIS.INCONSISTENCIA_CONTABILIZACAO VALUES (1, 46000, 10, 'NFS', '000123', "
            "'Conta contábil não informada para o evento de venda; verifique o cadastro da natureza de operação "
            "e o plano de contas da empresa antes de contabilizar novamente')");
        conn->Execute(
            "INSERT INTO DRAVO_FIS.INCONSISTENCIA_CONTABILIZACAO VALUES (1, 45999, 11, 'NFE', '000077', 'Centro de custo inativo')");
        frame::SetDatabaseConnection(conn.get());
    }
    void TearDown() override {
        frame::SetDatabaseConnection(nullptr);
        fs::remove_all(dir);
    }
    fs::path dir;
    std::unique_ptr<db::Connection> conn;
};


TEST_F(InconsistenciaTest, PrintsTheListWithItsHeaderAndWrappedDescriptions) {
    ui::Owned<TF_ProcessarContabilizacaoInconsistencia> f(
        ui::CreateForm<TF_ProcessarContabilizacaoInconsistencia>(nullptr));
    ASSERT_FALSE(f->sPeriodoContabil.empty());
    f->Relatorio->Prepare();
    const report::Document& d = f->Relatorio->PreparedPages();
    ASSERT_EQ(d.pages.size(), 1u);
    std::string texts = d.Texts(0);
    std::string expectStart = "Relação Inconsistências Contabilização\nEmpresa:\n" + f->sEmpresaContabil + "\nPeríodo:\n" +
                              f->sPeriodoContabil + "\nEmpresa\nData\nChave\nEspécie\nDocumento\nDescrição\n" +
                              "1\n08/12/2025\n11\nNFE\n000077\nCentro de custo inativo\n" +
                              "1\n09/12/2025\n10\nNFS\n000123\nConta contábil";
    EXPECT_EQ(texts.substr(0, expectStart.size()), expectStart) << texts;
    EXPECT_NE(texts.find("Pag.:\n1\n"), std::string::npos) << texts;
    std::string dump = d.Dump(0);
    EXPECT_NE(dump.find(" W \"Conta contábil não informada"), std::string::npos);
    // The wrapped description and the columns beside it do not run into each other.
    EXPECT_TRUE(pagecheck::Faults(d).empty()) << pagecheck::Report(pagecheck::Faults(d));
    // The company and period are written at report start, from the form's fields.
    f->sEmpresaContabil = "EMPRESA TESTE";
    f->Relatorio->Prepare();
    EXPECT_NE(f->Relatorio->PreparedPages().Texts(0).find("Empresa:\nEMPRESA TESTE\n"), std::string::npos);
}

TEST_F(InconsistenciaTest, ImprimeGoesToThePrinterAndScreenToThePreview) {
    std::string pdf = (dir / "lista.pdf").string();
    report::SetPrinters({});
    ui::ScriptedUser user("answer print\nanswer save " + pdf + "\n");
    user.Attach();
    ui::Owned<TF_ProcessarContabilizacaoInconsistencia> f(
        ui::CreateForm<TF_ProcessarContabilizacaoInconsistencia>(nullptr));
    f->B_Imprime->Click();
    EXPECT_TRUE(user.Finished());
    std::string out;
    ASSERT_EQ(report::RunProgram({"pdftotext", pdf, "-"}, &out), 0);
    EXPECT_NE(out.find("Centro de custo inativo"), std::string::npos);
    EXPECT_EQ(f->Relatorio->settings.device, report::DeviceType::Printer);
    // Shown on the screen, the list opens the preview window.
    ui::ScriptedUser viewer("expect form F_Preview\nexpect text L_Status \"Página 1 de 1\"\nkey Escape\n");
    viewer.Attach();
    f->Relatorio->settings.device = report::DeviceType::Screen;
    f->Relatorio->Print();
    EXPECT_TRUE(viewer.Finished());
}

}  // namespace
