// The test bed of the three sales-results editions: the seeded database of SeededDbTest, sized
// for the statements, with a fresh edition form shown over it per test, the presses of its report
// buttons as the application runs them, and the small queries the figures are checked against.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "frame/forms/preview.h"
#include "platform/db/query.h"
#include "platform/report/page_sink.h"
#include "platform/report/printer.h"
#include "platform/rtl/formats.h"
#include "platform/ui/script.h"
#include "tests/support/data_sql.h"
#include "tests/support/linhas_total.h"
#include "tests/support/nomes_longos.h"
#include "tests/support/page_text_check.h"
#include "tests/support/seeded_db.h"

template <class Form>
class SalesFormTest : public SeededDbTest {
protected:
    // `pdf` is the file "&Imprime" writes in the program's folder.
    explicit SalesFormTest(std::string pdf) : pdf_(std::move(pdf)) {}

    // Every edition's suite seeds 1,500 items; the customer edition needs a longer calendar.
    static void CreateSalesDb(const std::string& prefix, int days) { CreateSeededDb(prefix, 1500, days); }

    // The database the demo command seeds (two years of invoices from 2025), for a year's print.
    static void CreateDemoDb(const std::string& prefix) {
        erpdb::DemoOptions o;
        CreateSeededDb(prefix, o.items, o.days);
    }

    void SetUp() override {
        SeededDbTest::SetUp();
        frame::InstallReportDevices();
        BeforeForm();
        f.reset(ui::CreateForm<Form>(nullptr));
        f->Show();
    }
    void TearDown() override {
        // The form goes before the frame's components and the rollback.
        f.reset();
        AfterForm();
        SeededDbTest::TearDown();
    }
    // What an edition's form needs in the application before it is made, and frees after.
    virtual void BeforeForm() {}
    virtual void AfterForm() {}

    std::unique_ptr<db::Query> Sql(const std::string& sql) {
        auto q = std::make_unique<db::Query>();
        q->SetConnection(conn.get());
        q->SQL().SetText(sql);
        q->Open();
        return q;
    }
    double One(const std::string& sql) { return Sql(sql)->Fields(0).AsFloat(); }
    int ChaveCount(int chave) { return static_cast<int>(One("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN WHERE CHAVE = " + std::to_string(chave))); }

    // A valid panel of warehouse 1 and company 1 over the first days of the demo calendar.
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
    // The print keeps no pages: a capture copies what went to the file, for Paginas.
    std::string Imprime() {
        std::string pdf = (Dir() / pdf_).string();
        report::SetPrinters({});
        ui::ScriptedUser user("answer print\nanswer save " + pdf + "\n");
        user.Attach();
        captura_.reset();
        captura_ = std::make_unique<report::PrintCapture>();
        Clica(f->B_Imprime);
        impresso_ = f->RelatorioEscolhido;
        EXPECT_TRUE(user.Finished());
        ui::App().SetUser(nullptr);
        return pdf;
    }
    // The pages of the report's last run: kept by a preview, or captured from the last print.
    const report::Document& Paginas(report::Report& r) {
        if (r.TakePrepared()) return r.PreparedPages();
        EXPECT_EQ(&r, impresso_) << r.name << " não foi o relatório impresso por último";
        static const report::Document nenhuma;
        return captura_ && &r == impresso_ ? captura_->Pages() : nenhuma;
    }
    // Presses `botao` on a panel the form refuses: the message shown, then the focus it leaves
    // (none checked when `foco` is empty).
    void Recusa(ui::Control* botao, const std::string& mensagem, const char* foco) {
        ui::ScriptedUser user("expect message \"" + mensagem + "\"\nanswer ok\n");
        user.Attach();
        Clica(botao);
        EXPECT_TRUE(user.Finished());
        ui::App().SetUser(nullptr);
        if (*foco) {
            ASSERT_NE(f->ActiveControl(), nullptr);
            EXPECT_EQ(f->ActiveControl()->Name, foco);
        }
    }
    // Every page's texts of the report's last run.
    std::string Textos(report::Report& r) {
        const report::Document& d = Paginas(r);
        std::string t;
        for (size_t p = 0; p < d.pages.size(); ++p) t += d.Texts(static_cast<int>(p));
        return t;
    }

    // A year's print: 2025, company 1, cost warehouse 1, every other filter left empty.
    void Ano2025(int layout) {
        Painel(layout);
        f->cxDataInicial->SetDate(45658);
        f->cxDataFinal->SetDate(46022);
    }
    // Presses "&Imprime" and runs the page-text check over the layout the run chose.
    void ImprimeSemTextosQueSeEncontram() {
        Imprime();
        ASSERT_NE(f->RelatorioEscolhido, nullptr);
        const report::Document& d = Paginas(*f->RelatorioEscolhido);
        ASSERT_GT(d.pages.size(), 0u);
        // The pages each layout printed, in the run's XML (--gtest_output), to see what was checked.
        ::testing::Test::RecordProperty("paginas_" + f->RelatorioEscolhido->name, static_cast<int>(d.pages.size()));
        std::vector<std::string> faults = pagecheck::Faults(d, 40);
        EXPECT_TRUE(faults.empty()) << f->RelatorioEscolhido->name << ", " << d.pages.size() << " páginas:\n"
                                    << pagecheck::Report(faults);
        // Each group footer sums the rows above it, and each group prints once in its enclosing one.
        const linhas_total::Conferencia grupos = linhas_total::GruposFechamSuasLinhas(*f->RelatorioEscolhido, d);
        EXPECT_TRUE(grupos.falhas.empty()) << f->RelatorioEscolhido->name << ", " << grupos.rodapes << " rodapés:\n"
                                           << pagecheck::Report(grupos.falhas);
    }

    // The standard and customer editions over the year of the bonus category (returns and bonus
    // sales, no sale): each synthetic option falls back to its returns-only layout, checked too.
    void SomenteDevolucoesDoAnoSemTextosQueSeEncontram() {
        for (auto [layout, dev] : {std::pair{0, &Form::ppReportDevAnalitico}, std::pair{1, &Form::ppReportDevSintetico},
                                   std::pair{2, &Form::ppReportDevSinteticoCliente}}) {
            SCOPED_TRACE("somente devoluções, layout " + std::to_string(layout));
            Ano2025(layout);
            f->edtCategoriaPedido->SetValue(3);
            ImprimeSemTextosQueSeEncontram();
            EXPECT_EQ(f->RelatorioEscolhido, (f.get()->*dev).get());
        }
    }

    // The analytic layout with names as long as the schema allows: every product gets one
    // (nomes_longos.h; products hold 100 characters) and the period's first sale item a value of
    // 12 integer digits; "&Imprime" then prints, and the PDF's text holds every product name of the
    // sales and returns rows whole and the largest totals whole, with no text over another.
    // `totais` are columns of the analytic query: the first holds the item of 12 digits (none: the
    // names alone are checked).
    void ImprimeNomesLongosInteiros(std::initializer_list<const char*> totais = {"VENDA_BRUTA_GERAL", "VENDA_BRUTA_GERAL_DATA",
                                                                                 "TOTAL_VENDA_LIQUIDA_GERAL"}) {
        auto produtos = Sql("SELECT SEQUENCIAL_PRODUTO FROM DRAVO_VEN.PRODUTO ORDER BY SEQUENCIAL_PRODUTO");
        for (int k = 0; !produtos->Eof(); produtos->Next(), ++k) {
            const int seq = produtos->Fields(0).AsInteger();
            conn->Execute("UPDATE DRAVO_VEN.PRODUTO SET DESCRICAO = :d WHERE SEQUENCIAL_PRODUTO = :s",
                          {{"d", rtl::Variant(nomes_longos::Nome(seq, 100, k % 3))}, {"s", rtl::Variant(seq)}});
        }
        const std::string periodo = data_sql::Dia(f->cxDataInicial->Date()) + " AND " + data_sql::Dia(f->cxDataFinal->Date());
        conn->Execute("UPDATE DRAVO_VEN.ITEM_NOTA_SAIDA SET VALOR_PRODUTO_ITEM = 987654321098.76 WHERE ID_ITEM_NOTA = "
                      "(SELECT MIN(i.ID_ITEM_NOTA) FROM DRAVO_VEN.ITEM_NOTA_SAIDA i JOIN DRAVO_VEN.NOTA_SAIDA n "
                      "ON n.SEQUENCIAL_NOTA_SAIDA = i.SEQUENCIAL_NOTA_SAIDA JOIN DRAVO_VEN.CATEGORIA_PEDIDO c "
                      "ON c.SEQUENCIAL_CATEGORIA_PEDIDO = n.SEQUENCIAL_CATEGORIA_PEDIDO WHERE n.CODIGO_EMPRESA = 1 "
                      "AND c.OPERACAO_CATEGORIA = 'V' AND i.QUANTIDADE_UNITARIA > 0 AND n.DATA_FATURAMENTO BETWEEN " + periodo + ")");
        const std::string pdf = Imprime();
        ASSERT_NE(f->RelatorioEscolhido, nullptr);
        const std::string texto = nomes_longos::TextoSemEspacos(nomes_longos::TextoDoPdf(pdf));
        ASSERT_FALSE(texto.empty()) << pdf;
        int nomes = 0, semEspaco = 0;
        for (ui::QueryComponent* q : {f->Q_Relatorio, f->Q_Devolucoes}) {
            db::Query& rows = q->Query();
            if (!rows.Active()) continue;
            for (rows.First(); !rows.Eof(); rows.Next()) {
                const std::string nome = rows.FieldByName("DESCRICAO_PRODUTO").AsString();
                ++nomes;
                semEspaco += nome.find(' ') == std::string::npos;
                EXPECT_NE(texto.find(nomes_longos::TextoSemEspacos(nome)), std::string::npos) << nome;
            }
        }
        EXPECT_GT(nomes, 10);
        EXPECT_GT(semEspaco, 0);
        // The totals of the period's sales reach 12 integer digits and print with every digit.
        db::Query& rel = f->Q_Relatorio->Query();
        rel.First();
        if (totais.size()) {
            EXPECT_GT(rel.FieldByName(*totais.begin()).AsFloat(), 1e11);
        }
        for (const char* campo : totais) {
            const std::string figura = rtl::FormatFloat("#,0.00", rel.FieldByName(campo).AsFloat());
            EXPECT_NE(texto.find(figura), std::string::npos) << campo << " " << figura;
        }
        const report::Document& d = Paginas(*f->RelatorioEscolhido);
        std::vector<std::string> faults = pagecheck::Faults(d, 40);
        EXPECT_TRUE(faults.empty()) << d.pages.size() << " páginas:\n" << pagecheck::Report(faults);
    }

    ui::Owned<Form> f;

private:
    std::string pdf_;
    std::unique_ptr<report::PrintCapture> captura_;
    report::Report* impresso_ = nullptr;
};
