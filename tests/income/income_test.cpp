// The income statement end to end through its form: figures against hand computations on the
// fixture company, filters and exclusions, validation of bad input, and the first page's layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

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
    // Only permitted companies are offered.
    for (const std::string& item : form->cbxEmpresa->Items) EXPECT_NE(item.find(") "), std::string::npos);
}

TEST_F(IncomeTest, FiguresMatchTheHandComputation) {
    form->MDesconsideraContas->SetText("7703");
    Visualiza();
    ASSERT_EQ(user->modals, 1) << LastMessage();

    auto g = Grupos(form->Qr_Relatorio);
    ASSERT_EQ(g.size(), 2u);
    // Group A: 100 kg at 10.00 before the period; 50 kg bought on 10/03 for 600 + 30 IPI + 20 freight
    // - 5 item discount - the whole invoice discount of 10; 30 kg sold for 900 + 10 freight.
    // Closing: 120 kg at the moving average (1000 + 600) / 150.
    const double mediaA = (1000.0 + 600.0) / 150.0;
    std::vector<double> a = {100, 100, 1000, 50, 50, 600 + 30 + 20 - 5 - 10, 30, 30, 910, 120, 120,
                             std::round(mediaA * 120 * 1e6) / 1e6};
    // Group B: 10 units (20 kg) at 20.00 a unit; 4 units (8 kg) sold for 300; its value follows the weight.
    std::vector<double> b = {10, 20, 20.0 * 20, 0, 0, 0, 4, 8, 300, 6, 12, 20.0 * 12};
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_NEAR(g[7711][i], a[i], 1e-6) << "grupo A, coluna " << i;
        EXPECT_NEAR(g[7712][i], b[i], 1e-6) << "grupo B, coluna " << i;
    }
    const double vendas = 910 + 300;
    const double custo = (a[2] + a[5] - a[11]) + (b[2] + b[5] - b[11]);
    const double lucroBruto = vendas - custo;
    EXPECT_NEAR(Valor(form->Qr_Relatorio, "VALOR_TOTAL_VENDA"), vendas, 1e-6);
    EXPECT_NEAR(Valor(form->Qr_Relatorio, "LUCRO_BRUTO"), lucroBruto, 1e-6);

    // Interest 5 + fine 1 and discounts 2 + 0.5 on the receipt; supplier surcharge and discount truncated.
    EXPECT_NEAR(Valor(form->Qr_Recebimentos, "ACRESCIMO"), 6, 1e-9);
    EXPECT_NEAR(Valor(form->Qr_Recebimentos, "DESCONTO"), 2.5, 1e-9);
    EXPECT_NEAR(Valor(form->Qr_Pagamento, "PAGAMENTO_ACRESCIMO"), 12.34, 1e-9);
    EXPECT_NEAR(Valor(form->Qr_Pagamento, "PAGAMENTO_DESCONTO"), 3.99, 1e-9);
    const double atualizado = lucroBruto - 2.5 + 6 + 3.99 - 12.34;
    EXPECT_NEAR(Valor(form->Qr_LucroBrutoAtualizado, "LUCRO_BRUTO_ATUALIZADO"), atualizado, 1e-9);

    // Payments apportioned: 600 + 300 to account 7701, 400 to 7702; 7703 is excluded; the title of
    // value 0 apportions nothing.
    db::Query& d = form->Qr_DespesaContabil;
    ASSERT_EQ(d.RecordCount(), 2);
    d.First();
    EXPECT_EQ(d.FieldByName("CODIGO_EMPENHO").AsInteger(), 7701);
    EXPECT_NEAR(d.FieldByName("SALDO").AsFloat(), -900, 1e-9);
    EXPECT_NEAR(d.FieldByName("PERCENTUAL").AsFloat(), std::round(900.0 / 1300 * 100 * 1e5) / 1e5, 1e-9);
    d.Next();
    EXPECT_EQ(d.FieldByName("CODIGO_EMPENHO").AsInteger(), 7702);
    EXPECT_NEAR(d.FieldByName("DEBITO").AsFloat(), -400, 1e-9);
    EXPECT_NEAR(Valor(d, "VALOR_TOTAL"), -1300, 1e-9);

    const double liquido = atualizado - 1300;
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

TEST_F(IncomeTest, FiltersAndExclusionsGiveTheSectionTotals) {
    const double lb = 1210 - (1000 + 635 - 1280) - (400 - 240);
    const std::vector<Ajuste> casos = {
        {"padrao", [](auto&) {}, -1500, lb, 3},
        {"conta excluida", [](auto& f) { f.MDesconsideraContas->SetText("7703"); }, -1300, lb, 2},
        {"movimento bancario debito", [](auto& f) {
             f.MDesconsideraContas->SetText("7703");
             f.ChkBxMovimentacaoBancaria->SetChecked(true);
         }, -1400, lb, 2},
        // Credits (bank 250, receipt 1150) cancel the debits: the total is 0 and so is every ratio.
        {"creditos anulam debitos", [](auto& f) {
             f.MDesconsideraContas->SetText("7703");
             f.ChkBxMovimentacaoBancaria->SetChecked(true);
             f.ChkBxMovimentacaoBancariaCredito->SetChecked(true);
         }, 0, lb, 3},
        {"uma conta", [](auto& f) { f.Edt_ContaContabil->SetValue(7702); }, -400, lb, 1},
        {"familia e grupo", [](auto& f) {
             f.Edt_Familia->SetValue(7701);
             f.Edt_FamiliaExit(nullptr);
             f.Edt_Grupo->SetValue(7712);
         }, -1500, 300 - 160, 3},
        {"grupo excluido", [](auto& f) {
             f.Edt_Familia->SetValue(7701);
             f.Edt_FamiliaExit(nullptr);
             f.MDesconsideraGrupo->SetText("7711");
         }, -1500, 300 - 160, 3},
        // Only another purchase category: group A bought nothing in the period.
        {"categoria de compra", [](auto& f) { f.MCategoriaCompra->SetText("7702"); }, -1500,
         1210 - (1000 - 1280) - (400 - 240), 3},
        {"relativo a emissao", [](auto& f) { f.cxRadioGroup1->SetItemIndex(1); }, -1500, lb, 3},
        {"vencimento fora do periodo", [](auto& f) { f.Edt_DataFim->SetDate(rtl::EncodeDate(2026, 3, 16)); }, -1000,
         // Up to 16/03 nothing of group A was sold yet and its stock holds 150 kg.
         300 - (400 - 240) + 0 - (1000 + 635 - std::round((1600.0 / 150) * 150 * 1e6) / 1e6), 2},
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
                          "1.210,00", "-1.300,00"})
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
    // The sum of cost object 7701 (-600 - 200) prints once; single-row objects print none.
    EXPECT_NE(t.find("-800,00"), std::string::npos) << t;
}

namespace {

// The y (mm) of the first text item of a page dump that reads exactly `texto`; -1 without one.
double Y(const std::string& dump, const std::string& texto) {
    std::istringstream linhas(dump);
    for (std::string l; std::getline(linhas, l);) {
        const std::string fim = " \"" + texto + "\"";
        if (l.rfind("T ", 0) != 0 || l.size() < fim.size() || l.compare(l.size() - fim.size(), fim.size(), fim) != 0)
            continue;
        double x = 0, y = 0;
        std::sscanf(l.c_str(), "T %lf %lf", &x, &y);
        return y;
    }
    return -1;
}

}  // namespace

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
