// The income statement end to end through its form: figures against hand computations on the
// fixture company, filters and exclusions, validation of bad input, and the first page's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/i18n/lang.h"
#include "platform/report/display_list.h"
#include "platform/report/printer.h"
#include "tests/income/income_fixture.h"

namespace {

// Rows of Qr_Relatorio by group code: (opening q, w, v, purchase q, w, v, sales q, w, v, closing q, w, v).
std::map<int, std::vector<double>> Grupos(db::Query& q) {
    static const char* campos[] = {"ESTOQUE_INICIAL_QUANTIDADE", "ESTOQUE_INICIAL_PESO", "ESTOQUE_INICIAL_VALOR",
                                   "COMPRA_QUANTIDADE",          "COMPRA_PESO",          "COMPRA_VALOR",
                                   "VENDA_QUANTIDADE",           "VENDA_PESO",           "VENDA_VALOR",
                                   "ESTOQUE_FINAL_QUANTIDADE",   "ESTOQUE_FINAL_PESO",   "ESTOQUE_FINAL_VALOR"};
    std::map<int, std::vector<double>> out;
    for (q.First(); !q.Eof(); q.Next()) {
        auto& v = out[q.FieldByName("CODIGO_GRUPO").AsInteger()];
        for (const char* c : campos) v.push_back(q.FieldByName(c).AsFloat());
    }
    return out;
}

}  // namespace

TEST_F(IncomeTest, FormShowDefaultsToTheSessionCompanyTodayAndItsActiveWarehouses) {
    EXPECT_EQ(form->Edt_DataFim->Date(), rtl::EncodeDate(2026, 3, 31));
    EXPECT_EQ(form->Edt_DataBase->Date(), rtl::EncodeDate(2026, 3, 31));
    EXPECT_EQ(form->cbxEmpresa->Text(), "(77) ACME CONTABIL TESTE");
    EXPECT_EQ(form->cbxEmpresaLocal->Text(), " <Todas>");
    // The inactive warehouse 7702 is left out; the memo and key 1 hold the same codes.
    EXPECT_EQ(form->MAlmoxarifado->Lines(), std::vector<std::string>{"7701"});
    EXPECT_EQ(Chave(1), std::vector<int>{7701});
    EXPECT_FALSE(form->Edt_Grupo->Enabled());
    EXPECT_FALSE(form->MDesconsideraGrupo->Enabled());
    EXPECT_FALSE(form->ChkBxMovimentacaoBancariaCredito->Enabled());
    // Only the companies the user may see are offered: 1 to 3 and 77, never the holding (4).
    const std::vector<std::string> esperadas = {"(01) ", "(02) ", "(03) ", "(77) "};
    std::vector<std::string> empresas, locais;
    for (const std::string& item : form->cbxEmpresa->Items) empresas.push_back(item.substr(0, 5));
    for (const std::string& item : form->cbxEmpresaLocal->Items) locais.push_back(item.substr(0, 5));
    EXPECT_EQ(empresas, esperadas);
    EXPECT_EQ(locais, (std::vector<std::string>{" <Tod", "(01) ", "(02) ", "(03) ", "(77) "}));
    for (ui::SpeedButton* b : {form->Btn_PesquisaEmpenho, form->Btn_PesquisaAlmoxarifado, form->Btn_CategoriaCompra,
                               form->Btn_PesquisaFamilia, form->Btn_PesquisaGrupo, form->Btn_PesquisaDesconsiderarConta,
                               form->Btn_PesquisaDesconsiderarGrupo})
        EXPECT_EQ(b->Hint, "Consulta ...") << b->Name;
}

namespace {

// The fixture's figures for March 2026, worked out by hand. The moving average of A is
// (1000 + 600) / 150 after the purchase of 10/03; B cost 20.00 a unit, C 20.00 a unit.
constexpr double kMediaA = 1600.0 / 150;
// Group A (kg): 100 kg at 10.00 before the period; 50 kg bought for 600 + 30 IPI + 20 freight - 5 item
// discount - the invoice discount of 10; sold: 30 kg for 900 + 10 freight, a complement note of 40 with
// no quantity (counts 1 kg and 1 unit), 6 kg returned on 25/03 (a fifth of the sale: 180 + 2), and a
// cancelled sale that does not count. Closing: 100 + 50 - 30 + 6 = 126 kg at the average.
const std::vector<double> kGrupoA = {100, 100, 1000, 50, 50, 635, 30 + 1 - 6, 30 + 1 - 6, 910 + 40 - 182,
                                     126, 126, 126 * kMediaA};
// Group B (units of 2 kg): 10 units before the period; a freight-only entry of 50 (no quantity, no
// goods); sold 4 units for 300 and a zero-quantity item of 25 that is no complement note (counts no
// unit); two bonus invoices of 1 unit each, 75 and 60, the second cancelled, both taken off. Closing:
// 10 - 4 - 1 = 5 units valued by the unit, not by the weight.
const std::vector<double> kGrupoB = {10, 20, 200, 0, 0, 50, 4 - 1 - 1, 8 - 2 - 2, 300 + 25 - 75 - 60, 5, 10, 5 * 20.0};
// Group C (units of 5 kg): 8 units bought on 12/03 for 160 and never sold: it closes at that cost.
const std::vector<double> kGrupoC = {0, 0, 0, 8, 40, 160, 0, 0, 0, 8, 40, 160};

double Saldo(const std::vector<double>& g) { return g[2] + g[5] - g[11]; }

}  // namespace

TEST_F(IncomeTest, FiguresMatchTheHandComputation) {
    form->MDesconsideraContas->SetText("7703");
    Visualiza();
    ASSERT_EQ(user->modals, 1) << LastMessage();

    auto g = Grupos(form->Qr_Relatorio);
    ASSERT_EQ(g.size(), 3u);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_NEAR(g[7711][i], kGrupoA[i], 1e-6) << "grupo A, coluna " << i;
        EXPECT_NEAR(g[7712][i], kGrupoB[i], 1e-6) << "grupo B, coluna " << i;
        EXPECT_NEAR(g[7714][i], kGrupoC[i], 1e-6) << "grupo C, coluna " << i;
    }
    const double vendas = kGrupoA[8] + kGrupoB[8];
    const double lucroBruto = vendas - Saldo(kGrupoA) - Saldo(kGrupoB) - Saldo(kGrupoC);
    EXPECT_NEAR(Valor(form->Qr_Relatorio, "VALOR_TOTAL_VENDA"), 958, 1e-6);
    EXPECT_NEAR(Valor(form->Qr_Relatorio, "LUCRO_BRUTO"), lucroBruto, 1e-6);
    EXPECT_LT(lucroBruto, vendas);

    // Receipts: interest 5 + fine 1, discounts 2 + 0.5 and 20 on their receipts, the partial abatement
    // of 30 once for its title although two receipts carry it; the full abatement of 20 is the
    // receipt's own discount and does not count again.
    EXPECT_NEAR(Valor(form->Qr_Recebimentos, "ACRESCIMO"), 6, 1e-9);
    EXPECT_NEAR(Valor(form->Qr_Recebimentos, "DESCONTO"), 2 + 0.5 + 20 + 30, 1e-9);
    // Payments: surcharge 12.345 and discount 3.999 truncated, plus the collection fee of 3.50.
    EXPECT_NEAR(Valor(form->Qr_Pagamento, "PAGAMENTO_ACRESCIMO"), 12.34 + 3.5, 1e-9);
    EXPECT_NEAR(Valor(form->Qr_Pagamento, "PAGAMENTO_DESCONTO"), 3.99, 1e-9);
    const double atualizado = lucroBruto - 52.5 + 6 + 3.99 - 15.84;
    EXPECT_NEAR(Valor(form->Qr_LucroBrutoAtualizado, "LUCRO_BRUTO_ATUALIZADO"), atualizado, 1e-9);

    // Payments due in March, apportioned: account 7701 takes 600 + 300 + 200 (the local company 78's)
    // + 60 % of the dollar title's 520 paid; 7702 takes 400 + 40 % of 520; 7703 is excluded; the title
    // of value 0 apportions nothing.
    db::Query& d = form->Qr_DespesaContabil;
    ASSERT_EQ(d.RecordCount(), 2);
    d.First();
    EXPECT_EQ(d.FieldByName("CODIGO_EMPENHO").AsInteger(), 7701);
    EXPECT_NEAR(d.FieldByName("SALDO").AsFloat(), -(600 + 300 + 200 + 312), 1e-9);
    EXPECT_NEAR(d.FieldByName("PERCENTUAL").AsFloat(), std::round(1412.0 / 2020 * 100 * 1e5) / 1e5, 1e-9);
    d.Next();
    EXPECT_EQ(d.FieldByName("CODIGO_EMPENHO").AsInteger(), 7702);
    EXPECT_NEAR(d.FieldByName("DEBITO").AsFloat(), -(400 + 208), 1e-9);
    EXPECT_NEAR(Valor(d, "VALOR_TOTAL"), -2020, 1e-9);

    const double liquido = atualizado - 2020;
    EXPECT_NEAR(Valor(form->Qr_LucroLiquido, "LUCRO_LIQUIDO"), liquido, 1e-9);
    EXPECT_NEAR(Valor(form->Qr_LucroLiquido, "TRANSF_LUCROS_PREJUIZOS"), liquido, 1e-9);
    EXPECT_NEAR(Valor(form->Qr_LucroLiquido, "SALDO_APURADO_PERIODO"), 0, 1e-12);
    EXPECT_NEAR(Valor(form->Qr_LucroLiquido, "PERC_SOBRE_FATURAMENTO"), liquido / vendas * 100, 1e-9);
    EXPECT_EQ(form->Almoxarifado, "7701");
    EXPECT_EQ(form->DesconsideraContas, "7703");
    EXPECT_EQ(Chave(2), std::vector<int>{7703});
}

struct Ajuste {
    const char* nome;
    std::function<void(TF_RDemonstrativoResultadoExercicio&)> aplica;
    double despesas;    // VALOR_TOTAL of the expenses (0 without rows)
    double lucroBruto;  // LUCRO_BRUTO of the stock block
    int linhasDespesa;
};

namespace {

// Chooses the combo item whose text starts with `inicio`.
void Escolhe(ui::ComboBox& combo, const std::string& inicio) {
    for (size_t i = 0; i < combo.Items.size(); ++i)
        if (combo.Items[i].rfind(inicio, 0) == 0) combo.SetItemIndex(static_cast<int>(i));
}

}  // namespace

TEST_F(IncomeTest, FiltersAndExclusionsGiveTheSectionTotals) {
    const double lb = 958 - Saldo(kGrupoA) - Saldo(kGrupoB) - Saldo(kGrupoC);
    const std::vector<Ajuste> casos = {
        {"padrao", [](auto&) {}, -2220, lb, 3},
        {"conta excluida", [](auto& f) { f.MDesconsideraContas->SetText("7703"); }, -2020, lb, 2},
        // The bank debit of 100 counts; the one of a transfer history does not.
        {"movimento bancario debito", [](auto& f) {
             f.MDesconsideraContas->SetText("7703");
             f.ChkBxMovimentacaoBancaria->SetChecked(true);
         }, -2120, lb, 2},
        // Credits (bank 970, the receipt of 1150 due in March) cancel the debits: the total is 0 and
        // so is every ratio. The titles due in February stay out by their due date.
        {"creditos anulam debitos", [](auto& f) {
             f.MDesconsideraContas->SetText("7703");
             f.ChkBxMovimentacaoBancaria->SetChecked(true);
             f.ChkBxMovimentacaoBancariaCredito->SetChecked(true);
         }, 0, lb, 3},
        {"uma conta", [](auto& f) { f.Edt_ContaContabil->SetValue(7702); }, -608, lb, 1},
        {"familia e grupo", [](auto& f) {
             f.Edt_Familia->SetValue(7701);
             f.Edt_FamiliaExit(nullptr);
             f.Edt_Grupo->SetValue(7712);
         }, -2220, kGrupoB[8] - Saldo(kGrupoB), 3},
        {"grupo excluido", [](auto& f) {
             f.Edt_Familia->SetValue(7701);
             f.Edt_FamiliaExit(nullptr);
             f.MDesconsideraGrupo->SetText("7712");
         }, -2220, kGrupoA[8] - Saldo(kGrupoA) - Saldo(kGrupoC), 3},
        // Only another purchase category: nothing was bought in the period, C closes on no purchase.
        {"categoria de compra", [](auto& f) { f.MCategoriaCompra->SetText("7702"); }, -2220,
         958 - (1000 - kGrupoA[11]) - (200 - kGrupoB[11]) - (0 - 160.0), 3},
        {"relativo a emissao", [](auto& f) { f.cxRadioGroup1->SetItemIndex(1); }, -2220, lb, 3},
        // By payment date P6 (paid 02/03, due in February) counts; by creation day P7 (created 05/03).
        {"relativo a baixa", [](auto& f) { f.cxRadioGroup1->SetItemIndex(0); }, -2220 - 150, lb, 3},
        {"relativo a criacao", [](auto& f) { f.cxRadioGroup1->SetItemIndex(3); }, -2220 - 60, lb, 3},
        // The local company 77 leaves out the payment of the local company 78.
        {"empresa local", [](auto& f) { Escolhe(*f.cbxEmpresaLocal, "(77) "); }, -2220 + 200, lb, 3},
        {"vencimento fora do periodo", [](auto& f) { f.Edt_DataFim->SetDate(rtl::EncodeDate(2026, 3, 16)); },
         -(600 + 200 + 312) - (400 + 208),
         // Up to 16/03 nothing of A was sold and its stock holds 150 kg at the average; B sold 4 units
         // and gave 2 away (5 units left); C was bought and kept.
         (300 - 75 - 60) - (1000 + 635 - 150 * kMediaA) - (200 - 100.0) - 0, 2},
    };
    for (const Ajuste& c : casos) {
        SCOPED_TRACE(c.nome);
        TearDown();
        SetUp();
        c.aplica(*form);
        Visualiza();
        ASSERT_EQ(user->modals, 1) << LastMessage();
        db::Query& d = form->Qr_DespesaContabil;
        EXPECT_EQ(d.RecordCount(), c.linhasDespesa);
        EXPECT_NEAR(d.IsEmpty() ? 0 : Valor(d, "VALOR_TOTAL"), c.despesas, 1e-6);
        EXPECT_NEAR(Valor(form->Qr_Relatorio, "LUCRO_BRUTO"), c.lucroBruto, 1e-6);
        for (d.First(); !d.Eof(); d.Next())
            if (c.despesas == 0) {
                EXPECT_EQ(d.FieldByName("PERCENTUAL").AsFloat(), 0);
            }
    }
}

struct Invalido {
    const char* nome;
    std::function<void(TF_RDemonstrativoResultadoExercicio&)> aplica;
    const char* mensagem;
    std::function<ui::Control*(TF_RDemonstrativoResultadoExercicio&)> foco;
    std::vector<int> chave1Depois;
};

TEST_F(IncomeTest, BadInputIsRefusedWithItsMessageAndFocus) {
    using F = TF_RDemonstrativoResultadoExercicio;
    const std::vector<Invalido> casos = {
        {"sem data inicial", [](F& f) { f.Edt_DataInicio->ClearDate(); }, "ATENÇÃO: É necessário informar a data inicial.",
         [](F& f) { return f.Edt_DataInicio; }, {7701}},
        {"periodo invertido", [](F& f) { f.Edt_DataFim->SetDate(rtl::EncodeDate(2026, 2, 1)); },
         "ATENÇÃO: A data final deve ser maior ou igual a data inicial.", [](F& f) { return f.Edt_DataInicio; }, {7701}},
        {"sem data base", [](F& f) { f.Edt_DataBase->ClearDate(); }, "ATENÇÃO: É necessário informar a data base.",
         [](F& f) { return f.Edt_DataBase; }, {7701}},
        // A date field whose text is no date says so itself, never "informe a data".
        {"data inicial antes de 1900", [](F& f) { f.Edt_DataInicio->SetText("01/01/0001"); },
         "Data anterior a 01/01/1900: \"01/01/0001\". Informe o ano com quatro algarismos.",
         [](F& f) { return f.Edt_DataInicio; }, {7701}},
        {"data final inexistente", [](F& f) { f.Edt_DataFim->SetText("31/02/2026"); },
         "Data inexistente: \"31/02/2026\". Confira o dia e o mês.", [](F& f) { return f.Edt_DataFim; }, {7701}},
        {"data base incompleta", [](F& f) { f.Edt_DataBase->SetText("31/03"); },
         "Data incompleta: \"31/03/    \". Informe dia, mês e ano (dd/mm/aaaa).", [](F& f) { return f.Edt_DataBase; }, {7701}},
        {"conta inexistente", [](F& f) { f.Edt_ContaContabil->SetValue(9999); }, "Conta Contábil inexistente!",
         [](F& f) { return f.Edt_ContaContabil; }, {7701}},
        {"conta inativa", [](F& f) { f.Edt_ContaContabil->SetValue(7703); }, "Conta Contábil Inativa!",
         [](F& f) { return f.Edt_ContaContabil; }, {7701}},
        {"conta sintetica", [](F& f) { f.Edt_ContaContabil->SetValue(7709); }, "Conta Contábil não é do tipo analítica!",
         [](F& f) { return f.Edt_ContaContabil; }, {7701}},
        {"almoxarifado vazio", [](F& f) { f.MAlmoxarifado->SetText(" \n"); }, "Atenção! O Almoxarifado deve ser informado!.",
         [](F& f) { return f.MAlmoxarifado; }, {}},
        // A line that is no whole number leaves key 1 as it was, rows written on show included.
        {"almoxarifado nao numerico", [](F& f) { f.MAlmoxarifado->SetText("7702\n77x"); },
         "Atenção! O campo Almoxarifado Estoque deve conter somente códigos numéricos, um por linha (\"77x\").",
         [](F& f) { return f.MAlmoxarifado; }, {7701}},
        {"conta excluida nao numerica", [](F& f) { f.MDesconsideraContas->SetText("1,5"); },
         "Atenção! O campo Desconsidera Contas deve conter somente códigos numéricos, um por linha (\"1,5\").",
         [](F& f) { return f.MDesconsideraContas; }, {7701}},
        {"sem dados", [](F& f) { f.RdG_GrupoTipo->SetItemIndex(1); },
         "Atenção! Não há dados para a Impressão do Relatório para os parâmetros informados!.", nullptr, {7701}},
    };
    for (const Invalido& c : casos) {
        SCOPED_TRACE(c.nome);
        TearDown();
        SetUp();
        ASSERT_EQ(Chave(1), std::vector<int>{7701});
        c.aplica(*form);
        Visualiza();
        EXPECT_EQ(user->modals, 0);
        EXPECT_EQ(LastMessage(), c.mensagem);
        if (c.foco) {
            EXPECT_EQ(form->ActiveControl(), c.foco(*form));
        }
        EXPECT_EQ(Chave(1), c.chave1Depois);
    }
}

TEST_F(IncomeTest, FieldExitsChainTheFamilyGroupAndAccountFields) {
    // Choosing the family enables the group; a group of another family is refused.
    form->Edt_Familia->SetValue(7701);
    form->Edt_FamiliaExit(nullptr);
    EXPECT_EQ(form->Label11->Caption(), "FAMILIA TESTE");
    EXPECT_TRUE(form->Edt_Grupo->Enabled());
    EXPECT_TRUE(form->MDesconsideraGrupo->Enabled());
    form->Edt_Grupo->SetValue(7721);
    form->Edt_GrupoExit(nullptr);
    EXPECT_EQ(LastMessage(), "Grupo inválido ou não cadastrado!");
    form->Edt_Grupo->SetValue(7713);
    EXPECT_THROW(form->Edt_GrupoExit(nullptr), rtl::EAbort);
    EXPECT_EQ(LastMessage(), "Atenção! Grupo Informado não está ativo!");
    // Clearing the family empties and disables the group and the excluded groups.
    form->MDesconsideraGrupo->SetText("7712");
    form->Edt_Familia->SetText("");
    form->Edt_FamiliaExit(nullptr);
    EXPECT_EQ(form->Label11->Caption(), "<Todas>");
    EXPECT_EQ(form->Label8->Caption(), "<Todos>");
    EXPECT_EQ(form->MDesconsideraGrupo->Text(), "");
    EXPECT_FALSE(form->Edt_Grupo->Enabled());

    // Another account clears the excluded accounts; the same one keeps them.
    form->Edt_ContaContabil->SetValue(7701);
    form->Edt_ContaContabilExit(nullptr);
    form->MDesconsideraContas->SetText("7702");
    form->Edt_ContaContabilExit(nullptr);
    EXPECT_EQ(form->MDesconsideraContas->Text(), "7702");
    form->Edt_ContaContabil->SetValue(7702);
    form->Edt_ContaContabilExit(nullptr);
    EXPECT_EQ(form->lbNomeEmpenho->Caption(), "FRETES");
    EXPECT_EQ(form->MDesconsideraContas->Text(), "");

    // Unchecking the debit box disables and unchecks the credit box.
    form->ChkBxMovimentacaoBancaria->SetChecked(true);
    EXPECT_TRUE(form->ChkBxMovimentacaoBancariaCredito->Enabled());
    form->ChkBxMovimentacaoBancariaCredito->SetChecked(true);
    form->ChkBxMovimentacaoBancaria->SetChecked(false);
    EXPECT_FALSE(form->ChkBxMovimentacaoBancariaCredito->Enabled());
    EXPECT_FALSE(form->ChkBxMovimentacaoBancariaCredito->Checked());
}

TEST_F(IncomeTest, FirstPageShowsCaptionsSectionsAndFooter) {
    form->MDesconsideraContas->SetText("7703");
    Visualiza();
    ASSERT_EQ(user->modals, 1) << LastMessage();
    form->ppReport->Prepare();
    const report::Document& doc = form->ppReport->PreparedPages();
    ASSERT_GE(doc.pages.size(), 1u);
    std::string t = doc.Texts(0);
    for (const char* s : {"Demonstrativo do Resultado do Exercício", "CTB003", "Empresa:", "(77) ACME CONTABIL TESTE",
                          "01/03/2026 a 31/03/2026", "Vencimento", "Produtos", "0 - <Todos>", "Estoque Inicial",
                          "Compras", "Vendas", "Estoque Final", "GRUPO A", "GRUPO B", "TOTAL", "LUCRO BRUTO",
                          "LUCRO BRUTO ATUALIZADO", "Conta Contábil", "DESPESAS ADMINISTRATIVAS", "FRETES",
                          "LUCRO LIQUIDO NO PERÍODO", "% sobre Faturamento", "DRAVO Sistemas", "Emissão:", "Página:",
                          "958,00", "-2.020,00"})
        EXPECT_NE(t.find(s), std::string::npos) << s << "\n" << t;
    // Without the cost-object break the account columns stand at the left margin, no cost-object title.
    EXPECT_EQ(t.find("Sem Objeto de Custo"), std::string::npos);
    EXPECT_FALSE(form->ppReport->Component("pplblDescricaoObjetoCusto").visible);
    EXPECT_FALSE(form->ppReport->Component("ppLabelCredito").visible);
    EXPECT_NEAR(form->ppReport->Component("ppDBTextCodigoConta").left, 0.0937 * 25.4, 1e-9);
    EXPECT_TRUE(form->ppReport->Component("ppRegion1").visible);
}

TEST_F(IncomeTest, CostObjectBreakListsEachObjectWithItsSums) {
    form->ChkBxQuebrarObjetoCusto->SetChecked(true);
    Visualiza();
    ASSERT_EQ(user->modals, 1) << LastMessage();
    db::Query& d = form->Qr_DespesaContabil;
    std::vector<std::string> objetos;
    for (d.First(); !d.Eof(); d.Next())
        objetos.push_back(d.FieldByName("CODIGO_OBJETO_CUSTO").AsString() + "|" +
                          d.FieldByName("DESCRICAO_OBJETO_CUSTO").AsString() + "|" +
                          d.FieldByName("CODIGO_EMPENHO").AsString() + "|" + d.FieldByName("LINHA_OBJETO_CUSTO").AsString());
    // 7701 holds two accounts; 7799 has no description; payments without a cost object come last.
    EXPECT_EQ(objetos, (std::vector<std::string>{"7701|OBRA CENTRO|7701|1", "7701|OBRA CENTRO|7703|2", "7799||7701|1",
                                                 "|Sem Objeto de Custo|7702|1"}));
    form->ppReport->Prepare();
    std::string t = form->ppReport->PreparedPages().Texts(0);
    EXPECT_TRUE(form->ppReport->Component("pplblDescricaoObjetoCusto").visible);
    EXPECT_NE(t.find("Sem Objeto de Custo"), std::string::npos);
    EXPECT_NEAR(form->ppReport->Component("ppDBTextCodigoConta").left, 3.5158 * 25.4, 1e-9);
    // The sum of cost object 7701 (-1112 - 200) prints once; single-row objects print none.
    EXPECT_NE(t.find("-1.312,00"), std::string::npos) << t;
}

namespace {

// The y (mm) of each text item of a page dump that reads exactly `texto`, top to bottom.
std::vector<double> Textos(const std::string& dump, const std::string& texto) {
    std::istringstream linhas(dump);
    std::vector<double> ys;
    const std::string fim = " \"" + texto + "\"";
    for (std::string l; std::getline(linhas, l);) {
        if (l.rfind("T ", 0) != 0 || l.size() < fim.size() || l.compare(l.size() - fim.size(), fim.size(), fim) != 0)
            continue;
        double x = 0, y = 0;
        std::sscanf(l.c_str(), "T %lf %lf", &x, &y);
        ys.push_back(y);
    }
    return ys;
}

// The y (mm) of the first text item that reads exactly `texto`; -1 without one.
double Y(const std::string& dump, const std::string& texto) {
    const std::vector<double> ys = Textos(dump, texto);
    return ys.empty() ? -1 : ys.front();
}

int Conta(const std::string& dump, const std::string& texto) { return static_cast<int>(Textos(dump, texto).size()); }

// The lines of a page dump that start at `x` mm and run `largura` mm to the right.
int Linhas(const std::string& dump, double x, double largura) {
    std::istringstream linhas(dump);
    int n = 0;
    for (std::string l; std::getline(linhas, l);) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (std::sscanf(l.c_str(), "L %lf %lf %lf %lf", &x1, &y1, &x2, &y2) == 4 && std::fabs(x1 - x) < 0.05 &&
            std::fabs(x2 - x1 - largura) < 0.05)
            ++n;
    }
    return n;
}

}  // namespace

TEST_F(IncomeTest, TheCreditColumnAndItsLineFollowTheCreditBox) {
    // Cost object 7701 holds two accounts, so its footer draws the rules over its sums.
    const double margem = 6.35, pol = 25.4;
    for (bool credito : {false, true}) {
        SCOPED_TRACE(credito ? "com credito" : "sem credito");
        TearDown();
        SetUp();
        form->ChkBxQuebrarObjetoCusto->SetChecked(true);
        form->ChkBxMovimentacaoBancaria->SetChecked(true);
        form->ChkBxMovimentacaoBancariaCredito->SetChecked(credito);
        Visualiza();
        ASSERT_EQ(user->modals, 1) << LastMessage();
        form->ppReport->Prepare();
        const std::string dump = form->ppReport->PreparedPages().Dump(0);
        EXPECT_EQ(Conta(dump, "Créditos"), credito ? 1 : 0);
        EXPECT_EQ(Linhas(dump, margem + 6.9 * pol, 0.9 * pol) > 0, credito) << dump;
        EXPECT_GT(Linhas(dump, margem + 7.85 * pol, 2.65 * pol), 0) << dump;
    }
}

TEST_F(IncomeTest, TheSeededCompanyReadsAsAccounts) {
    // Company 1 over the seeded January 2025, as the demo runs it: purchases are paid against the
    // stock account, which is left out because they already stand in the cost of goods.
    for (bool semEstoque : {false, true}) {
        SCOPED_TRACE(semEstoque ? "conta de estoque desconsiderada" : "todas as contas");
        TearDown();
        SetUp();
        Escolhe(*form->cbxEmpresa, "(01) ");
        form->cbxEmpresaExit(nullptr);
        form->Edt_DataInicio->SetDate(rtl::EncodeDate(2025, 1, 1));
        form->Edt_DataFim->SetDate(rtl::EncodeDate(2025, 1, 31));
        form->Edt_DataBase->SetDate(rtl::EncodeDate(2025, 1, 31));
        form->ChkBxQuebrarObjetoCusto->SetChecked(true);
        form->ChkBxMovimentacaoBancaria->SetChecked(true);
        if (semEstoque) form->MDesconsideraContas->SetText("1104");
        Visualiza();
        ASSERT_EQ(user->modals, 1) << LastMessage();
        const double vendas = Valor(form->Qr_Relatorio, "VALOR_TOTAL_VENDA");
        const double lucro = Valor(form->Qr_Relatorio, "LUCRO_BRUTO");
        EXPECT_GT(vendas, 0);
        EXPECT_GT(lucro, 0);
        EXPECT_LT(lucro, vendas);
        db::Query& d = form->Qr_DespesaContabil;
        ASSERT_FALSE(d.IsEmpty());
        int estoque = 0;
        for (d.First(); !d.Eof(); d.Next()) {
            EXPECT_FALSE(d.FieldByName("CODIGO_EMPENHO").IsNull());
            EXPECT_FALSE(d.FieldByName("CONTA_CONTABIL").IsNull());
            EXPECT_FALSE(d.FieldByName("CODIGO_OBJETO_CUSTO").IsNull()) << d.FieldByName("CONTA_CONTABIL").AsString();
            if (d.FieldByName("CODIGO_EMPENHO").AsInteger() == 1104) ++estoque;
        }
        EXPECT_EQ(estoque, semEstoque ? 0 : 1);
    }
}

TEST_F(IncomeTest, ChoosingAnotherCompanyRefillsTheWarehousesAndKeyOne) {
    // The warehouses typed in are lost; the memo and key 1 take the new company's active ones.
    form->MAlmoxarifado->SetText("7701\n9999");
    int indice = -1;
    for (size_t i = 0; i < form->cbxEmpresa->Items.size(); ++i)
        if (form->cbxEmpresa->Items[i].rfind("(01) ", 0) == 0) indice = static_cast<int>(i);
    ASSERT_GE(indice, 0);
    ui::ScriptedUser u("focus cbxEmpresa\nchoose cbxEmpresa #" + std::to_string(indice) + "\nfocus Edt_ContaContabil");
    u.Attach();
    u.RunAll();
    std::vector<int> ativos;
    db::Query q(conn.get());
    q.SQL().SetText("SELECT CODIGO_ALMOXARIFADO FROM DRAVO_MAT.ALMOXARIFADO WHERE CODIGO_EMPRESA = 1 AND ATIVO = 1 "
                    "ORDER BY CODIGO_ALMOXARIFADO");
    q.Open();
    std::vector<std::string> linhas;
    for (; !q.Eof(); q.Next()) {
        ativos.push_back(q.Fields(0).AsInteger());
        linhas.push_back(std::to_string(ativos.back()));
    }
    ASSERT_FALSE(ativos.empty());
    EXPECT_EQ(form->MAlmoxarifado->Lines(), linhas);
    EXPECT_EQ(Chave(1), ativos);
    user->Attach();
}

TEST_F(IncomeTest, ImprimePrintsThroughThePrinterAndVisualizaPreviewsOnTheScreen) {
    form->MDesconsideraContas->SetText("7703");
    Visualiza();
    EXPECT_EQ(user->modals, 1);
    EXPECT_EQ(form->ppReport->settings.device, report::DeviceType::Screen);

    const std::string pdf = (Dir() / "impresso.pdf").string();
    report::SetPrinters({});
    ui::ScriptedUser impressao("answer print\nanswer save " + pdf + "\n");
    impressao.Attach();
    ui::App().Dispatch(form->B_Imprime, [this] { form->B_Imprime->Click(); });
    EXPECT_TRUE(impressao.Finished());
    EXPECT_EQ(user->modals, 1) << "printing shows no preview";
    EXPECT_EQ(form->ppReport->settings.device, report::DeviceType::Printer);
    EXPECT_TRUE(form->ppReport->settings.allowPrintToFile);
    std::ifstream in(pdf, std::ios::binary);
    std::string cabeca(5, '\0');
    in.read(cabeca.data(), 5);
    EXPECT_EQ(cabeca, "%PDF-");
    std::filesystem::remove(pdf);
    user->Attach();
}

TEST_F(IncomeTest, SingleRowCostObjectsCloseWithTheShortFooter) {
    form->ChkBxQuebrarObjetoCusto->SetChecked(true);
    Visualiza();
    ASSERT_EQ(user->modals, 1) << LastMessage();
    form->ppReport->Prepare();
    const std::string dump = form->ppReport->PreparedPages().Dump(0);
    // Rows 7701 (two accounts, then its sums), 7799 (one account), then the one without a cost object.
    const double linha = 0.18 * 25.4;
    const double y7799 = Y(dump, "7799"), ySem = Y(dump, "Sem Objeto de Custo");
    ASSERT_GT(y7799, 0) << dump;
    ASSERT_GT(ySem, y7799) << dump;
    EXPECT_NEAR(ySem - y7799, linha + 0.0659667 * 25.4, 0.02);
    const double yObra = Y(dump, "OBRA CENTRO");  // the first of the two rows of 7701
    EXPECT_NEAR(y7799 - yObra, 2 * linha + 0.1979 * 25.4, 0.02);
}

TEST_F(IncomeTest, WithoutExpensesTheTitlesHideAndNetProfitIsTheUpdatedGrossProfit) {
    // Up to 04/03 nothing was sold and nothing paid: the groups show their stock only.
    form->Edt_DataFim->SetDate(rtl::EncodeDate(2026, 3, 4));
    Visualiza();
    ASSERT_EQ(user->modals, 1) << LastMessage();
    EXPECT_TRUE(form->Qr_DespesaContabil.IsEmpty());
    EXPECT_FALSE(form->ppReport->Component("ppRegion1").visible);
    EXPECT_NEAR(Valor(form->Qr_LucroLiquido, "LUCRO_LIQUIDO"),
                Valor(form->Qr_LucroBrutoAtualizado, "LUCRO_BRUTO_ATUALIZADO"), 1e-9);
    EXPECT_EQ(Valor(form->Qr_Relatorio, "VALOR_TOTAL_VENDA"), 0);
    EXPECT_EQ(Valor(form->Qr_LucroLiquido, "PERC_SOBRE_FATURAMENTO"), 0);
    form->ppReport->Prepare();
    const std::string t = form->ppReport->PreparedPages().Texts(0);
    EXPECT_EQ(t.find("Proporção (%)"), std::string::npos) << t;
    EXPECT_NE(t.find("LUCRO LIQUIDO NO PERÍODO"), std::string::npos) << t;
    // Nor does the expense list close with a total of zeros: the only "TOTAL" is the stock block's.
    const std::string dump = form->ppReport->PreparedPages().Dump(0);
    EXPECT_EQ(Conta(dump, "TOTAL"), 1) << dump;
}

TEST_F(IncomeTest, ExpenseListsAcrossPagesDoNotRepeatTheStockTitles) {
    // Sixty more accounts, each with its share of one payment: the expense list runs onto page 2.
    conn->Execute("INSERT INTO DRAVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
                  "NUMERO_TITULO, ORIGEM, SITUACAO_APROVACAO, DATA_CRIACAO, DATA_EMISSAO, DATA_VENCIMENTO, VALOR_TITULO, "
                  "VALOR_ABATIMENTO, TAXA_BOLETO) VALUES (779000, 77, 77, 'PX', 'M', 'A', TO_DATE('01/03/2026', 'DD/MM/YYYY'), "
                  "TO_DATE('01/03/2026', 'DD/MM/YYYY'), TO_DATE('25/03/2026', 'DD/MM/YYYY'), 6000, 0, 0)");
    conn->Execute("INSERT INTO DRAVO_FIN.PAGAMENTO_TITULO (SEQUENCIAL_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR, DATA_PAGAMENTO, "
                  "VALOR_PAGO, VALOR_ACRESCIMO, VALOR_DESCONTO, TIPO_BAIXA) VALUES (779000, 779000, "
                  "TO_DATE('25/03/2026', 'DD/MM/YYYY'), 6000, 0, 0, NULL)");
    for (int i = 0; i < 60; ++i) {
        conn->Execute("INSERT INTO DRAVO_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO) VALUES (:c, :d, 1)",
                      {{"c", rtl::Variant(7800 + i)}, {"d", rtl::Variant("CONTA EXTRA " + std::to_string(i))}});
        conn->Execute("INSERT INTO DRAVO_FIN.RATEIO_TITULO_PAGAR (SEQUENCIAL_RATEIO, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, "
                      "CODIGO_OBJETO_CUSTO, VALOR_RATEIO) VALUES (:s, 779000, :c, NULL, 100)",
                      {{"s", rtl::Variant(779000 + i)}, {"c", rtl::Variant(7800 + i)}});
    }
    Visualiza();
    ASSERT_EQ(user->modals, 1) << LastMessage();
    form->ppReport->Prepare();
    const report::Document& doc = form->ppReport->PreparedPages();
    ASSERT_GE(doc.pages.size(), 2u);
    EXPECT_NE(doc.Texts(0).find("Estoque Inicial"), std::string::npos);
    for (size_t p = 1; p < doc.pages.size(); ++p) {
        const std::string t = doc.Texts(static_cast<int>(p));
        EXPECT_EQ(t.find("Estoque Inicial"), std::string::npos) << "page " << p + 1;
        EXPECT_NE(t.find("Demonstrativo do Resultado do Exercício"), std::string::npos) << "page " << p + 1;
    }
    EXPECT_NE(doc.Texts(static_cast<int>(doc.pages.size()) - 1).find("LUCRO LIQUIDO NO PERÍODO"), std::string::npos);
    // The net-profit region showed the titles again for the next run.
    EXPECT_TRUE(form->ppReport->BandByName("ppGroupHeaderBand2").visible);
}

TEST_F(IncomeTest, AGroupListPastPageOneRepeatsTheStockTitlesOnEveryPageOfIt) {
    // Sixty more groups, each with an opening stock: the group list runs onto page 2 and beyond.
    for (int i = 0; i < 60; ++i) {
        const int grupo = 7800 + i, material = 780000 + i;
        conn->Execute("INSERT INTO DRAVO_MAT.GRUPO (CODIGO_GRUPO, CODIGO_FAMILIA, NOME, ATIVO) VALUES (:g, 7701, :n, 1)",
                      {{"g", rtl::Variant(grupo)}, {"n", rtl::Variant("GRUPO EXTRA " + std::to_string(i))}});
        conn->Execute("INSERT INTO DRAVO_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, TIPO_MATERIAL, CODIGO_GRUPO, CODIGO_FAMILIA, "
                      "CODIGO_UNIDADE_MEDIDA, PESO_UNITARIO, APLICACAO_DIRETA, ATIVO) VALUES (:m, 'EXTRA', 'P', :g, 7701, 'UN', 1, 0, 1)",
                      {{"m", rtl::Variant(material)}, {"g", rtl::Variant(grupo)}});
        conn->Execute("INSERT INTO DRAVO_MAT.ESTOQUE (CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, CODIGO_MATERIAL, QUANTIDADE, PESO) "
                      "VALUES (77, 7701, :m, 10, 10)",
                      {{"m", rtl::Variant(material)}});
        conn->Execute("INSERT INTO DRAVO_MAT.MOVIMENTO_ESTOQUE (SEQUENCIAL_MOVIMENTO, CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, "
                      "CODIGO_MATERIAL, DATA_MOVIMENTO, TIPO_MOVIMENTO, QUANTIDADE, PESO, VALOR_TOTAL) VALUES (:s, 77, 7701, :m, "
                      "TO_DATE('10/02/2026', 'DD/MM/YYYY'), 'E', 10, 10, 100)",
                      {{"s", rtl::Variant(78000000 + i)}, {"m", rtl::Variant(material)}});
    }
    Visualiza();
    ASSERT_EQ(user->modals, 1) << LastMessage();
    form->ppReport->Prepare();
    const report::Document& doc = form->ppReport->PreparedPages();
    ASSERT_GE(doc.pages.size(), 2u);
    int pagesWithGroups = 0;
    for (size_t p = 0; p < doc.pages.size(); ++p) {
        const std::string t = doc.Texts(static_cast<int>(p));
        if (t.find("GRUPO EXTRA") == std::string::npos) continue;
        ++pagesWithGroups;
        for (const char* title : {"Grupos", "Estoque Inicial", "Compras", "Vendas", "Estoque Final"})
            EXPECT_NE(t.find(title), std::string::npos) << title << " on page " << p + 1 << "\n" << t;
    }
    EXPECT_GE(pagesWithGroups, 2);
}

TEST_F(IncomeTest, APrintedPageIsPortugueseWhateverTheFormsLanguage) {
    for (int language : {2, 3}) {
        SCOPED_TRACE(language);
        i18n::MainDispatcher().SetActiveLanguage(language);
        ASSERT_NE(form->cxRadioGroup1->Items[2], "Vencimento");
        Visualiza();
        ASSERT_GE(user->modals, 1) << LastMessage();
        form->ppReport->Prepare();
        const std::string t = form->ppReport->PreparedPages().Texts(0);
        EXPECT_NE(t.find("Vencimento"), std::string::npos) << t;
        EXPECT_NE(t.find("Produtos"), std::string::npos) << t;
        for (const char* other : {"Due Date", "Vencimiento", "Products", "Productos"})
            EXPECT_EQ(t.find(other), std::string::npos) << other;
    }
    i18n::MainDispatcher().SetActiveLanguage(1);
}

namespace {

// A full abatement is the receipt's own discount whichever of the three receipt tables took it:
// plain, cheque or invoice receipt. Each title below carries an abatement equal to the discount
// of its one receipt, so the abatements add nothing beyond the receipts' discounts.
TEST_F(IncomeTest, AFullAbatementTakenInAnyReceiptTableCountsOnce) {
    const char* titulo =
        "INSERT INTO DRAVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, NUMERO_TITULO, ORIGEM, "
        "SITUACAO_APROVACAO, DATA_CRIACAO, DATA_EMISSAO, DATA_VENCIMENTO, VALOR_TITULO, SALDO, SITUACAO, CODIGO_EMPENHO) VALUES "
        "(:t, 77, 77, 'RX', 'M', 'A', TO_DATE('01/02/2026', 'DD/MM/YYYY'), TO_DATE('01/02/2026', 'DD/MM/YYYY'), "
        "TO_DATE('25/02/2026', 'DD/MM/YYYY'), 300, 0, 'B', 7704)";
    const char* abatimento =
        "INSERT INTO DRAVO_FIN.INSTRUCAO_TITULO_RECEBER (SEQUENCIAL_INSTRUCAO, SEQUENCIAL_TITULO_RECEBER, CODIGO_INSTRUCAO, DATA_INSTRUCAO, "
        "VALOR_ABATIMENTO, ALTERA_VALOR) VALUES (:t, :t, '04', TO_DATE('05/03/2026', 'DD/MM/YYYY'), :v, 0)";
    struct Recebimento {
        int titulo;
        double desconto;
        const char* sql;
    };
    const Recebimento recebimentos[] = {
        {770031, 7, "INSERT INTO DRAVO_FIN.RECEBIMENTO (SEQUENCIAL_RECEBIMENTO, SEQUENCIAL_TITULO_RECEBER, DATA_RECEBIMENTO, VALOR_RECEBIDO, "
                    "VALOR_JUROS, VALOR_MULTA, VALOR_DESCONTO, VALOR_DESCONTO_PONTUALIDADE) VALUES (:t, :t, TO_DATE('12/03/2026', 'DD/MM/YYYY'), 293, 0, 0, :v, 0)"},
        {770032, 11, "INSERT INTO DRAVO_FIN.RECEBIMENTO_CHEQUE (SEQUENCIAL_RECEBIMENTO_CHEQUE, SEQUENCIAL_TITULO_RECEBER, DATA_RECEBIMENTO, VALOR_RECEBIDO, "
                     "VALOR_JUROS, VALOR_MULTA, VALOR_DESCONTO, VALOR_DESCONTO_PONTUALIDADE) VALUES (:t, :t, TO_DATE('13/03/2026', 'DD/MM/YYYY'), 289, 0, 0, :v, 0)"},
        {770033, 13, "INSERT INTO DRAVO_FIN.BAIXA_FATURA_RECEBER (SEQUENCIAL_BAIXA_FATURA, SEQUENCIAL_TITULO_RECEBER, DATA_RECEBIMENTO, TIPO_BAIXA, "
                     "VALOR_RECEBIDO, VALOR_JUROS, VALOR_MULTA, VALOR_DESCONTO, VALOR_DESCONTO_PONTUALIDADE) VALUES (:t, :t, TO_DATE('14/03/2026', 'DD/MM/YYYY'), 'F', 287, 0, 0, :v, 0)"},
    };
    for (const Recebimento& r : recebimentos) {
        const std::map<std::string, rtl::Variant> p{{"t", rtl::Variant(r.titulo)}, {"v", rtl::Variant(r.desconto)}};
        conn->Execute(titulo, p);
        conn->Execute(abatimento, p);
        conn->Execute(r.sql, p);
    }
    Visualiza();
    ASSERT_EQ(user->modals, 1) << LastMessage();
    // The fixture's own 52.50 plus each receipt's discount once.
    EXPECT_NEAR(Valor(form->Qr_Recebimentos, "DESCONTO"), 52.5 + 7 + 11 + 13, 1e-9);
}

}  // namespace

namespace {

// An export invoice's values are in dollars: net sales take them in reais at the quote of its
// billing day, never the dollars as reais.
TEST_F(IncomeTest, ADollarInvoiceCountsInReaisAtItsDaysQuote) {
    conn->Execute("DELETE FROM DRAVO_FIN.COTACAO_INDICE WHERE CODIGO_INDICE = 2 AND DATA = TO_DATE('18/03/2026', 'DD/MM/YYYY')");
    conn->Execute("INSERT INTO DRAVO_FIN.COTACAO_INDICE (CODIGO_INDICE, DATA, VALOR) VALUES (2, TO_DATE('18/03/2026', 'DD/MM/YYYY'), 5.5)");
    conn->Execute("INSERT INTO DRAVO_VEN.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, DATA_EMISSAO, "
                  "DATA_FATURAMENTO, SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_INDICE, SITUACAO_NOTA) VALUES (770031, 77, 31, '1', "
                  "TO_DATE('18/03/2026', 'DD/MM/YYYY'), TO_DATE('18/03/2026', 'DD/MM/YYYY'), 7701, 2, 'N')");
    conn->Execute("INSERT INTO DRAVO_VEN.ITEM_NOTA_SAIDA (ID_ITEM_NOTA, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, QUANTIDADE_UNITARIA, "
                  "QUANTIDADE_PESO, VALOR_PRODUTO_ITEM, VALOR_FRETE, ICMS_ST, VALOR_IPI, DESPESAS_ACESSORIAS) "
                  "VALUES (770031, 770031, 770001, 2, 2, 100, 4, 0, 0, 0)");
    form->MDesconsideraContas->SetText("7703");
    Visualiza();
    ASSERT_EQ(user->modals, 1) << LastMessage();
    EXPECT_NEAR(Valor(form->Qr_Relatorio, "VALOR_TOTAL_VENDA"), 958 + 104 * 5.5, 1e-6);
}

// The invoice discount of an entry invoice whose goods total 0 (freight only here) still comes off the
// purchases whole: shared by the items' whole value, or evenly when the items have no value at all.
// An invoice with goods keeps its share by goods value (group A's 635).
TEST_F(IncomeTest, AnInvoiceDiscountWithoutGoodsComesOffThePurchasesWhole) {
    struct Caso {
        const char* nome;
        double freteB, freteC;  // freight of the entry's item of group B and of a second item of group C
        double desconto;
        double compraB, compraC;
    };
    const std::vector<Caso> casos = {
        {"so frete, um item", 50, -1, 8, 50 - 8, 160},
        {"so frete, dois itens", 50, 30, 8, 50 - 5, 160 + 30 - 3},
        {"nenhum valor", 0, 0, 4, 0 - 2, 160 - 2},
        {"sem desconto", 50, 30, 0, 50, 160 + 30},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TearDown();
        SetUp();
        conn->Execute("UPDATE DRAVO_MAT.NOTA_ENTRADA SET VALOR_DESCONTO = " + std::to_string(c.desconto) +
                      " WHERE SEQUENCIAL_NOTA_ENTRADA = 770004");
        conn->Execute("UPDATE DRAVO_MAT.ITEM_ENTRADA SET VALOR_FRETE = " + std::to_string(c.freteB) +
                      " WHERE SEQUENCIAL_ITEM_ENTRADA = 770004");
        if (c.freteC >= 0)
            conn->Execute("INSERT INTO DRAVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
                          "CODIGO_UNIDADE_MEDIDA, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, VALOR_IPI, VALOR_ICMS_ST, VALOR_FRETE, "
                          "DESPESAS_ACESSORIAS, VALOR_DESCONTO) VALUES (770005, 770004, 770003, 'UN', 0, 0, 0, 0, 0, " +
                          std::to_string(c.freteC) + ", 0, 0)");
        form->MDesconsideraContas->SetText("7703");
        Visualiza();
        ASSERT_EQ(user->modals, 1) << LastMessage();
        auto g = Grupos(form->Qr_Relatorio);
        EXPECT_NEAR(g[7711][5], kGrupoA[5], 1e-6);
        EXPECT_NEAR(g[7712][5], c.compraB, 1e-6);
        EXPECT_NEAR(g[7714][5], c.compraC, 1e-6);
        const double esperado = kGrupoA[5] + 50 + 160 + (c.freteB - 50) + std::max(c.freteC, 0.0) - c.desconto;
        EXPECT_NEAR(g[7711][5] + g[7712][5] + g[7714][5], esperado, 1e-6);
    }
}

// A foreign invoice whose currency has no quote up to its billing day cannot be put in reais: the
// run stops naming the currency and that day, instead of counting its quantity with no value. A
// quote after the day is none; one on an earlier day, or an invoice the statement leaves out, runs.
TEST_F(IncomeTest, AForeignInvoiceWithoutAQuoteUpToItsDayStopsTheRun) {
    struct Caso {
        const char* nome;
        const char* cotacao;  // a quote of currency 5 (dd/mm/yyyy), or "" for none
        const char* situacao;
        int empresa;
        const char* mensagem;  // "" = the statement runs and counts the invoice at that quote
    };
    const std::vector<Caso> casos = {
        {"sem cotacao", "", "N", 77, "Moeda 5 sem cotação até 18/03/2026: cadastre a cotação."},
        {"cotacao depois do dia", "19/03/2026", "N", 77, "Moeda 5 sem cotação até 18/03/2026: cadastre a cotação."},
        {"cotacao no dia", "18/03/2026", "N", 77, ""},
        {"cotacao anterior", "13/03/2026", "N", 77, ""},
        {"nota cancelada", "", "C", 77, ""},
        {"outra empresa", "", "N", 1, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TearDown();
        SetUp();
        conn->Execute("INSERT INTO DRAVO_FIN.INDICE (CODIGO_INDICE, CIFRA, DESCRICAO) VALUES (5, 'L$', 'LIBRA')");
        if (*c.cotacao)
            conn->Execute(std::string("INSERT INTO DRAVO_FIN.COTACAO_INDICE (CODIGO_INDICE, DATA, VALOR) VALUES (5, TO_DATE('") +
                          c.cotacao + "', 'DD/MM/YYYY'), 7)");
        conn->Execute("INSERT INTO DRAVO_VEN.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                      "DATA_EMISSAO, DATA_FATURAMENTO, SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_INDICE, SITUACAO_NOTA) VALUES (770032, " +
                      std::to_string(c.empresa) + ", 32, '1', TO_DATE('18/03/2026', 'DD/MM/YYYY'), "
                      "TO_DATE('18/03/2026', 'DD/MM/YYYY'), 7701, 5, '" + c.situacao + "')");
        conn->Execute("INSERT INTO DRAVO_VEN.ITEM_NOTA_SAIDA (ID_ITEM_NOTA, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, QUANTIDADE_UNITARIA, "
                      "QUANTIDADE_PESO, VALOR_PRODUTO_ITEM, VALOR_FRETE, ICMS_ST, VALOR_IPI, DESPESAS_ACESSORIAS) "
                      "VALUES (770032, 770032, 770001, 2, 2, 100, 4, 0, 0, 0)");
        form->MDesconsideraContas->SetText("7703");
        Visualiza();
        if (*c.mensagem) {
            EXPECT_EQ(user->modals, 0);
            EXPECT_EQ(LastMessage(), c.mensagem);
            continue;
        }
        ASSERT_EQ(user->modals, 1) << LastMessage();
        const bool conta = std::string(c.situacao) == "N" && c.empresa == 77;
        EXPECT_NEAR(Valor(form->Qr_Relatorio, "VALOR_TOTAL_VENDA"), 958 + (conta ? 104 * 7 : 0), 1e-6);
    }
}

}  // namespace
