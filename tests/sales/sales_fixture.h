// The fixture of the sales-statement tests: a small seeded demo database in a temporary folder,
// the standard form over it inside a transaction rolled back after each test, the presses of its
// buttons as the application runs them, and hand-made invoices for figures worked out by hand.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "frame/data/U_RotinasBanco.h"
#include "frame/data/database.h"
#include "frame/forms/preview.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/report/printer.h"
#include "platform/ui/script.h"
#include "reports/sales/standard/U_RDemonstrativoResultadoVendaFaturamento.h"
#include "tests/frame_forms/frame_fixture.h"

// One outbound invoice with one item: the invoice's sequence is also its number, item and order.
struct NotaTeste {
    int seq, categoria, moeda;
    double qtd, peso, valor, comissao, frete, icms, st, ipi, pis, cofins, desconto, desp;
    double cliente = 0;  // 0: the first customer
};

namespace fs = std::filesystem;

class SalesTest : public FrameTest {
protected:
    static fs::path& Dir() {
        static fs::path d;
        return d;
    }
    static void SetUpTestSuite() {
        Dir() = fs::temp_directory_path() / ("sales_" + std::to_string(::getpid()));
        fs::create_directories(Dir());
        erpdb::DemoOptions o;
        o.items = 1500;
        o.days = 40;
        erpdb::CreateDemoDatabase((Dir() / "erp.db").string(), o);
    }
    static void TearDownTestSuite() { fs::remove_all(Dir()); }

    void SetUp() override {
        conn = db::Connection::Open((Dir() / "erp.db").string());
        erpdb::Install(*conn);
        frame::SetDatabaseConnection(conn.get());
        frame::InstallReportDevices();
        conn->StartTransaction();
        f.reset(ui::CreateForm<TF_RDemonstrativoResultadoVendaFaturamento>(nullptr));
        f->Show();
    }
    void TearDown() override {
        f.reset();
        conn->Rollback();
        frame::SetDatabaseConnection(nullptr);
        conn.reset();
        FrameTest::TearDown();
    }
    double One(const std::string& sql) {
        db::Query q;
        q.SetConnection(conn.get());
        q.SQL().SetText(sql);
        q.Open();
        return q.Fields(0).AsFloat();
    }
    int ChaveCount(int chave) { return static_cast<int>(One("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN WHERE CHAVE = " + std::to_string(chave))); }
    // Fills a valid panel for the first days of the demo calendar.
    void Painel(int layout = 0) {
        f->dbeAlmoxarifado->SetValue(1);
        f->dbeEmpresa->SetText("1");
        f->cxDataInicial->SetDate(45658);
        f->cxDataFinal->SetDate(45667);
        f->rdgTipoRel->SetItemIndex(layout);
    }
    // A press of a report button, as the application runs it: a silent abort ends only the handler.
    void Clica(ui::Control* botao) { ui::App().Dispatch(botao, [botao] { botao->Click(); }); }
    // Presses "&Imprime" and prints to a PDF file; the form keeps its queries open afterwards.
    std::string Imprime() {
        std::string pdf = (Dir() / "vendas.pdf").string();
        report::SetPrinters({});
        ui::ScriptedUser user("answer print\nanswer save " + pdf + "\n");
        user.Attach();
        Clica(f->B_Imprime);
        EXPECT_TRUE(user.Finished());
        return pdf;
    }
    // Inserts one invoice of company 1 on `dia` for `produto`.
    void InsereNota(const NotaTeste& n, double dia, double produto) {
        const std::string cliente = n.cliente ? std::to_string(static_cast<long long>(n.cliente)) : "(SELECT MIN(CODIGO_CLIENTE) FROM DRAVO_FIN.CLIENTE)";
        conn->Execute("INSERT INTO DRAVO_VEN.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                      "DATA_EMISSAO, DATA_FATURAMENTO, CODIGO_CLIENTE, CODIGO_REPRESENTANTE, SEQUENCIAL_PEDIDO, SEQUENCIAL_CATEGORIA_PEDIDO, "
                      "CODIGO_INDICE, SITUACAO_NOTA) VALUES (:s, 1, :s, '1', :d, :d, "
                      "" + cliente + ", (SELECT MIN(CODIGO_REPRESENTANTE) FROM DRAVO_FIN.REPRESENTANTE), "
                      ":s, :c, :m, 'N')",
                      {{"s", rtl::Variant(n.seq)}, {"d", rtl::Variant(dia)}, {"c", rtl::Variant(n.categoria)}, {"m", rtl::Variant(n.moeda)}});
        conn->Execute("INSERT INTO DRAVO_VEN.ITEM_NOTA_SAIDA (ID_ITEM_NOTA, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, QUANTIDADE_UNITARIA, "
                      "QUANTIDADE_PESO, VALOR_PRODUTO_ITEM, COMISSAO, VALOR_FRETE, VALOR_ICMS, ICMS_ST, VALOR_IPI, VALOR_PIS, VALOR_COFINS, "
                      "DESCONTO_ITEM, DESPESAS_ACESSORIAS) VALUES (:s, :s, :p, :q, :w, :v, :co, :f, :i, :st, :ipi, :pis, :cof, :de, :da)",
                      {{"s", rtl::Variant(n.seq)}, {"p", rtl::Variant(produto)}, {"q", rtl::Variant(n.qtd)}, {"w", rtl::Variant(n.peso)},
                       {"v", rtl::Variant(n.valor)}, {"co", rtl::Variant(n.comissao)}, {"f", rtl::Variant(n.frete)}, {"i", rtl::Variant(n.icms)},
                       {"st", rtl::Variant(n.st)}, {"ipi", rtl::Variant(n.ipi)}, {"pis", rtl::Variant(n.pis)}, {"cof", rtl::Variant(n.cofins)},
                       {"de", rtl::Variant(n.desconto)}, {"da", rtl::Variant(n.desp)}});
    }
    std::unique_ptr<db::Connection> conn;
    ui::Owned<TF_RDemonstrativoResultadoVendaFaturamento> f;
};

