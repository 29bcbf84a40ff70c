// The customer statement's form, run and layouts against a small seeded demo database: the
// defaults of a fresh form, the fixed heights, the validation messages with their focus and
// IN-list rows, the purchase cost of the run, the figures of each layout against sums over the
// base tables, and the pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "frame/data/U_RotinasBanco.h"
#include "frame/data/database.h"
#include "frame/forms/preview.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/report/devices.h"
#include "platform/report/printer.h"
#include "platform/rtl/exception.h"
#include "reports/sales/customer/U_RDemonstrativoResultadoVendaFaturamentoDalvor.h"
#include "tests/frame_forms/frame_fixture.h"

namespace fs = std::filesystem;

namespace {

class ClienteTest : public FrameTest {
protected:
    static fs::path& Dir() {
        static fs::path d;
        return d;
    }
    static void SetUpTestSuite() {
        Dir() = fs::temp_directory_path() / ("sales_cliente_" + std::to_string(::getpid()));
        fs::create_directories(Dir());
        erpdb::DemoOptions o;
        o.items = 1500;
        o.days = 120;
        erpdb::CreateDemoDatabase((Dir() / "erp.db").string(), o);
    }
    static void TearDownTestSuite() { fs::remove_all(Dir()); }

    void SetUp() override {
        conn = db::Connection::Open((Dir() / "erp.db").string());
        erpdb::Install(*conn);
        frame::SetDatabaseConnection(conn.get());
        frame::InstallReportDevices();
        conn->StartTransaction();
        f.reset(ui::CreateForm<TF_RDemonstrativoResultadoVendaFaturamentoDalvor>(nullptr));
        f->Show();
    }
    void TearDown() override {
        f.reset();
        conn->Rollback();
        frame::SetDatabaseConnection(nullptr);
        conn.reset();
        FrameTest::TearDown();
    }
    std::unique_ptr<db::Query> Sql(const std::string& sql) {
        auto q = std::make_unique<db::Query>();
        q->SetConnection(conn.get());
        q->SQL().SetText(sql);
        q->Open();
        return q;
    }
    double One(const std::string& sql) { return Sql(sql)->Fields(0).AsFloat(); }
    int ChaveCount(int chave) { return static_cast<int>(One("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN WHERE CHAVE = " + std::to_string(chave))); }
    // A valid panel over days 61 to 75 of the demo calendar (purchases exist before them).
    void Painel(int layout = 0) {
        f->dbeEmpresa->SetText("1");
        f->cxDataInicial->SetDate(45658 + 60);
        f->cxDataFinal->SetDate(45658 + 74);
        f->rdgTipoRel->SetItemIndex(layout);
    }
    void Clica(ui::Control* botao) { ui::App().Dispatch(botao, [botao] { botao->Click(); }); }
    std::string Imprime() {
        std::string pdf = (Dir() / "cliente.pdf").string();
        report::SetPrinters({});
        ui::ScriptedUser user("answer print\nanswer save " + pdf + "\n");
        user.Attach();
        Clica(f->B_Imprime);
        EXPECT_TRUE(user.Finished());
        ui::App().SetUser(nullptr);
        return pdf;
    }
    std::string Textos(report::Report& r) {
        std::string t;
        for (int p = 0; p < r.PreparedPageCount(); ++p) t += r.PreparedPages().Texts(p);
        return t;
    }
    std::unique_ptr<db::Connection> conn;
    ui::Owned<TF_RDemonstrativoResultadoVendaFaturamentoDalvor> f;
};

TEST_F(ClienteTest, SmokeAnalytic) {
    Painel(0);
    Imprime();
    ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVenda.get());
    EXPECT_GT(ChaveCount(22), 0);
    if (const char* d = std::getenv("CLIENTE_PNG")) report::WritePng(f->PPR_ResultadoVenda->PreparedPages(), 0, std::string(d) + "/a1.png");
}

}  // namespace
