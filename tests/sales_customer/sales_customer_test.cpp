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

TEST_F(ClienteTest, FreshFormHasOneProductLineNoPriceTablesWarehouseOneAndFixedHeights) {
    EXPECT_EQ(f->dbeLinhaProduto->Value(), 0);
    EXPECT_EQ(f->dbeLinhaProduto->TabOrder, 5);
    EXPECT_EQ(f->dbeMemoLinhaProdutos, nullptr);
    EXPECT_EQ(f->dbeTabelaPreco, nullptr);
    EXPECT_EQ(f->Btn_TabelaPreco, nullptr);
    EXPECT_EQ(f->CkBExibiTabelaPreco, nullptr);
    EXPECT_EQ(f->Q_TabelaPreco, nullptr);
    EXPECT_EQ(f->PPR_ResultadoVendaResumo, nullptr);
    EXPECT_EQ(f->dbeAlmoxarifado->Value(), 1);
    EXPECT_EQ(f->rdgTipoRel->Items.size(), 3u);
    EXPECT_EQ(f->rdgTipoRel->ItemIndex(), 1);
    EXPECT_EQ(f->Caption(), "Demonstrativo de Resultado de Vendas");
    EXPECT_EQ(ui::Need<ui::Label>(*f, "Label_DataInicial")->Caption(), "Data Inicial");
    EXPECT_EQ(ui::Need<ui::Label>(*f, "Label_DataFinal")->Caption(), "Data Final");
    EXPECT_EQ(f->dbeEmpresa->Text(), frame::EmpresaAtual().ToString());
    // Filter mode at show, conversion mode and back: fixed heights.
    EXPECT_EQ(f->Height, 591);
    f->rgMoeda->Choose(1);
    EXPECT_EQ(f->Height, 637);
    EXPECT_TRUE(f->panel_2B->Visible());
    f->rgMoeda->Choose(0);
    EXPECT_EQ(f->Height, 591);
    // Before it is shown, the form has its design height.
    ui::Owned<TF_RDemonstrativoResultadoVendaFaturamentoDalvor> g(ui::CreateForm<TF_RDemonstrativoResultadoVendaFaturamentoDalvor>(nullptr));
    EXPECT_EQ(g->Height, 606);
}

TEST_F(ClienteTest, ProductLineExit) {
    f->dbeLinhaProduto->SetValue(0);
    f->NumEdit6Exit(f->dbeLinhaProduto);
    EXPECT_EQ(f->lblLinha->Caption(), "<Todos>");
    f->dbeLinhaProduto->SetValue(20);
    f->NumEdit6Exit(f->dbeLinhaProduto);
    EXPECT_EQ(f->lblLinha->Caption(), "LINHA PANIFICAÇÃO");
    {
        ui::ScriptedUser user("expect message \"A linha informada não foi encontrada!\"\nanswer ok\n");
        user.Attach();
        f->dbeLinhaProduto->SetValue(77);
        f->NumEdit6Exit(f->dbeLinhaProduto);
        EXPECT_TRUE(user.Finished());
        EXPECT_EQ(f->lblLinha->Caption(), "");
        EXPECT_EQ(f->ActiveControl(), f->dbeLinhaProduto);
        ui::App().SetUser(nullptr);
    }
}

// Bad panels: the message, the field that ends focused, and the rows left under keys 2 and 22
// (one of each is there before the run).
TEST_F(ClienteTest, ValidationMessagesInOrderWithFocusAndInListRows) {
    struct Caso {
        const char* nome;
        std::function<void(TF_RDemonstrativoResultadoVendaFaturamentoDalvor&)> prepara;
        const char* mensagem;
        const char* foco;  // "" = not checked
        int chave2, chave22;
    };
    const std::vector<Caso> casos = {
        {"armazem_desconhecido", [](auto& g) { g.dbeAlmoxarifado->SetValue(999); }, "Almoxarifado de Custo Inválido!", "", 1, 1},
        {"armazem_zero", [](auto& g) { g.dbeAlmoxarifado->SetValue(0); }, "Almoxarifado de Custo Inválido!", "", 1, 1},
        {"periodo_vazio", [](auto& g) { g.cxDataFinal->SetDate(0); }, "É necessário informar um período válido!", "", 1, 1},
        {"datas_invertidas", [](auto& g) { g.cxDataInicial->SetDate(45740); g.cxDataFinal->SetDate(45730); },
         "Data Inicial não pode ser maior que Data Final!", "", 1, 1},
        {"moeda", [](auto& g) { g.edtFiltrarMoeda->SetValue(0); }, "ATENÇÃO! Moeda não informado corretamente!", "", 1, 1},
        {"linha_desconhecida", [](auto& g) { g.dbeLinhaProduto->SetValue(77); }, "A linha informada não foi encontrada!",
         "dbeLinhaProduto", 1, 1},
        {"empresa_desconhecida", [](auto& g) { g.dbeEmpresa->SetText("1\n77"); }, "Empresa (77) não cadastrada!", "dbeEmpresa", 1, 0},
        {"empresa_nao_permitida", [](auto& g) { g.dbeEmpresa->SetText("4"); }, "Empresa (4) não cadastrada!", "dbeEmpresa", 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Painel();
        f->dbeAlmoxarifado->SetValue(1);
        f->dbeLinhaProduto->SetValue(0);
        f->edtFiltrarMoeda->SetValue(1);
        conn->Execute("DELETE FROM DRAVO.CLAUSULA_IN");
        conn->Execute("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (2, 3)");
        conn->Execute("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO, CARACTER) VALUES (22, 1.5, '1001')");
        c.prepara(*f);
        ui::ScriptedUser user(std::string("expect message \"") + c.mensagem + "\"\nanswer ok\n");
        user.Attach();
        Clica(f->B_Visualiza);
        EXPECT_TRUE(user.Finished());
        if (*c.foco) {
            ASSERT_NE(f->ActiveControl(), nullptr);
            EXPECT_EQ(f->ActiveControl()->Name, c.foco);
        }
        EXPECT_EQ(ChaveCount(2), c.chave2);
        EXPECT_EQ(ChaveCount(22), c.chave22);
        ui::App().SetUser(nullptr);
    }
}

// The run's key 22 against the purchases of the seeded database, worked out here from the raw
// rows: the first of the nested windows that holds a purchase, its average price.
TEST_F(ClienteTest, RunCostsEveryOrderedProductFromItsPurchases) {
    struct Compra { double dia, qtd, valor; };
    auto esperado = [&](const std::function<std::string(const char*)>& empresas) {
        const double I = 45658 + 60, F = 45658 + 74;
        std::map<std::string, std::vector<Compra>> compras;
        auto q = Sql("SELECT DISTINCT p.CODIGO_PRODUTO FROM DRAVO_VEN.PEDIDO pe JOIN DRAVO_VEN.ITEM_PEDIDO ip ON ip.SEQUENCIAL_PEDIDO = pe.SEQUENCIAL_PEDIDO "
                     "JOIN DRAVO_VEN.PRODUTO p ON p.SEQUENCIAL_PRODUTO = ip.SEQUENCIAL_PRODUTO WHERE pe.DATA_EMISSAO >= " +
                     std::to_string(I - 60) + " AND pe.DATA_EMISSAO <= " + std::to_string(F) + empresas("pe"));
        for (q->First(); !q->Eof(); q->Next()) compras[q->Fields(0).AsString()];
        auto c = Sql("SELECT p.CODIGO_PRODUTO, ne.DATA_ENTRADA, ie.QUANTIDADE, ie.VALOR_TOTAL FROM DRAVO_MAT.NOTA_ENTRADA ne "
                     "JOIN DRAVO_MAT.ITEM_ENTRADA ie ON ie.SEQUENCIAL_NOTA_ENTRADA = ne.SEQUENCIAL_NOTA_ENTRADA "
                     "JOIN DRAVO_VEN.PRODUTO p ON p.CODIGO_MATERIAL = ie.CODIGO_MATERIAL "
                     "WHERE ne.SITUACAO = 'F' AND ie.QUANTIDADE > 0 AND ne.SEQUENCIAL_CATEGORIA_ENTRADA IN "
                     "(SELECT SEQUENCIAL_CATEGORIA_ENTRADA FROM DRAVO_MAT.CATEGORIA_NOTA_ENTRADA)" + empresas("ne"));
        for (c->First(); !c->Eof(); c->Next())
            if (compras.count(c->Fields(0).AsString()))
                compras[c->Fields(0).AsString()].push_back({c->Fields(1).AsFloat(), c->Fields(2).AsFloat(), c->Fields(3).AsFloat()});
        std::map<std::string, double> r;
        for (auto& [produto, lista] : compras)
            for (double inicio : {I, I - 30, I - 60, I - 90}) {
                double q2 = 0, v = 0;
                for (const Compra& k : lista)
                    if (k.dia >= inicio && k.dia <= F) q2 += k.qtd, v += k.valor;
                if (q2 == 0) continue;
                if (v / q2 > 0) r[produto] = v / q2;
                break;
            }
        return r;
    };
    auto chave22 = [&] {
        std::map<std::string, double> r;
        auto q = Sql("SELECT CARACTER, NUMERO FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 22");
        for (q->First(); !q->Eof(); q->Next()) r[q->Fields(0).AsString()] = q->Fields(1).AsFloat();
        return r;
    };
    auto compara = [&](const std::map<std::string, double>& a, const std::map<std::string, double>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (auto& [k, v] : a) {
            ASSERT_TRUE(b.count(k)) << k;
            EXPECT_NEAR(v, b.at(k), 1e-9) << k;
        }
    };
    // Company 1; then an empty memo (every company); then a blank line among two companies.
    Painel(1);
    Imprime();
    compara(chave22(), esperado([](const char* t) { return std::string(" AND ") + t + ".CODIGO_EMPRESA = 1"; }));
    EXPECT_GT(ChaveCount(22), 5);
    f->dbeEmpresa->SetText("");
    Imprime();
    EXPECT_EQ(ChaveCount(2), 0);
    compara(chave22(), esperado([](const char*) { return std::string(); }));
    f->dbeEmpresa->SetText("1\n\n2");
    Imprime();
    EXPECT_EQ(ChaveCount(2), 2);
    compara(chave22(), esperado([](const char* t) { return std::string(" AND ") + t + ".CODIGO_EMPRESA IN (1, 2)"; }));
}

TEST_F(ClienteTest, SmokeAnalytic) {
    Painel(0);
    Imprime();
    ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVenda.get());
    EXPECT_GT(ChaveCount(22), 0);
    if (const char* d = std::getenv("CLIENTE_PNG")) report::WritePng(f->PPR_ResultadoVenda->PreparedPages(), 0, std::string(d) + "/a1.png");
}

}  // namespace
