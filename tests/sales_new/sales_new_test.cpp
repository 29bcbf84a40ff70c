// The new statement's form and run on the seeded demo database: defaults, the break option's
// switch, the searches, the validation table with focus and IN-list rows, the header texts, the
// break and date grouping against an independent sum, zero divisors, and the pages.
#include <cmath>
#include <functional>
#include <map>

#include "frame/data/U_RotinasBanco.h"
#include "platform/i18n/lang.h"
#include "platform/report/devices.h"
#include "platform/rtl/exception.h"
#include "tests/sales_new/sales_new_fixture.h"
#include "tests/support/data_sql.h"
#include "tests/support/linhas_total.h"

namespace {

// Checks the defaults of a fresh form, then the break option's switch. Only the analytic choice
// (index 0) shows the break group and sets the height to 740. Choosing index 2 hides it again and
// sets 690, so the option takes 50 pixels of the form.
TEST_F(SalesNewTest, FreshFormAndTheBreakOptionOfTheAnalyticLayout) {
    EXPECT_EQ(f->dbeEmpresa->Text(), frame::EmpresaAtual().ToString());
    // The date boxes hold whole days, so the server's date-time is floored to drop its time of day
    // before comparing.
    const double hoje = std::floor(frame::DataHoraServidor());
    EXPECT_EQ(f->cxDataInicial->Date(), hoje);
    EXPECT_EQ(f->cxDataFinal->Date(), hoje);
    EXPECT_EQ(f->rdgTipoRel->ItemIndex(), 1);
    EXPECT_EQ(f->rdgOpcaoValor->ItemIndex(), 0);
    EXPECT_FALSE(f->cbAgruparDataFaturramento->Checked());
    EXPECT_FALSE(f->CHK_RecuperaICMS->Checked());
    EXPECT_FALSE(f->rdgFormatoQuebra->Visible());
    EXPECT_EQ(f->lblLinha->Caption(), "<Todas>");
    // Choose is used here, not SetItemIndex, because the visibility and height checked next follow
    // the group's choice. Later tests set ItemIndex directly, where no resize is checked.
    f->rdgTipoRel->Choose(0);
    EXPECT_TRUE(f->rdgFormatoQuebra->Visible());
    EXPECT_EQ(f->Height, 740);
    f->rdgTipoRel->Choose(2);
    EXPECT_FALSE(f->rdgFormatoQuebra->Visible());
    EXPECT_EQ(f->Height, 690);
}

TEST_F(SalesNewTest, ExitsFillTheCaptions) {
    f->edtCFOP->SetValue(0);
    f->edtCFOPExit(f->edtCFOP);
    EXPECT_EQ(f->lblDescCfop->Caption(), "<Todos>");
    f->edtCFOP->SetValue(4242);  // unknown: an empty label
    f->edtCFOPExit(f->edtCFOP);
    EXPECT_EQ(f->lblDescCfop->Caption(), "");
    // The state exit upper-cases what was typed ("sp" becomes "SP") before looking up its name. An
    // empty state prints "<Todas>".
    f->edtUF->SetText("sp");
    f->edtUFExit(f->edtUF);
    EXPECT_EQ(f->edtUF->Text(), "SP");
    EXPECT_EQ(f->txtUF->Caption(), "SÃO PAULO");
    f->edtUF->SetText("");
    f->edtUFExit(f->edtUF);
    EXPECT_EQ(f->txtUF->Caption(), "<Todas>");
    f->mmCatSaida->SetText("3");
    f->mmCatSaidaExit(f->mmCatSaida);
    EXPECT_EQ(f->lblCatSaida->Caption(), "");
    // A memo of only blanks and line breaks counts as empty, like an untouched one, and prints
    // "<Todas>".
    f->mmLinha->SetText(" \n ");
    f->mmLinhaExit(f->mmLinha);
    EXPECT_EQ(f->lblLinha->Caption(), "<Todas>");
    f->dbePedido->SetValue(5);
    f->dbePedidoExit(f->dbePedido);
    EXPECT_EQ(f->Label13->Caption(), "");
    // Leaving the cost warehouse at 0 warns and keeps the focus; an unknown one keeps the caption.
    f->lblAlmoxarifado->SetCaption("antes");
    // "antes" is a marker: it survives only if the exit writes no caption for an unknown warehouse
    // such as 999.
    f->dbeAlmoxarifado->SetValue(999);
    f->dbeAlmoxarifadoExit(f->dbeAlmoxarifado);
    EXPECT_EQ(f->lblAlmoxarifado->Caption(), "antes");
    f->dbeAlmoxarifado->SetValue(0);
    // The scripted user expects exactly this message and answers it. Finished proves the message
    // was shown, not merely that the exit threw.
    ui::ScriptedUser user("expect message \"Informe o Almoxarifado de Custo!\"\nanswer ok\n");
    user.Attach();
    // The exit ends in rtl::EAbort after the message, and the form's active control is left on the
    // warehouse field.
    EXPECT_THROW(f->dbeAlmoxarifadoExit(f->dbeAlmoxarifado), rtl::EAbort);
    EXPECT_TRUE(user.Finished());
    EXPECT_EQ(f->ActiveControl(), f->dbeAlmoxarifado);
}

TEST_F(SalesNewTest, CustomerSearchOffersAllFirstAndTheStateSearchRunsTheExitWhenCancelled) {
    f->dbeCliente->SetValue(17);
    {
        ui::ScriptedUser user("choose DBGrid1 1\nclick B_OK\n");
        user.Attach();
        f->B_Cliente->Click();
        EXPECT_TRUE(user.Finished());
    }
    EXPECT_EQ(f->dbeCliente->Value(), 0);
    EXPECT_EQ(f->lblCliente->Caption(), "<Todos>");
    {
        ui::ScriptedUser user("choose DBGrid1 2\nclick B_OK\n");
        user.Attach();
        f->B_Cliente->Click();
        EXPECT_TRUE(user.Finished());
    }
    // Row 2 must be the customer this query finds, which ties the grid's order to name first and
    // code second.
    EXPECT_EQ(f->dbeCliente->Value(), One("SELECT CODIGO_CLIENTE FROM DRAVO_FIN.CLIENTE ORDER BY RAZAO_SOCIAL, CODIGO_CLIENTE LIMIT 1"));
    f->edtUF->SetText("PR");
    f->txtUF->SetCaption("antes");
    {
        ui::ScriptedUser user("click B_Cancela\n");
        user.Attach();
        ui::Key k = ui::vk::F3;
        // F3 in the state field opens its search. The caption moves from "antes" to "PARANÁ"
        // although the dialog is cancelled, so the exit ran on the text that was kept.
        f->edtUF->OnKeyDown(f->edtUF, k, 0);
        EXPECT_TRUE(user.Finished());
    }
    EXPECT_EQ(f->edtUF->Text(), "PR");
    EXPECT_EQ(f->txtUF->Caption(), "PARANÁ");
    {
        ui::ScriptedUser user("choose DBGrid1 1\nclick B_OK\n");
        user.Attach();
        f->btnUF->Click();
        EXPECT_TRUE(user.Finished());
    }
    // Row 1 of the state search is already a state ("AC"), not an "all" entry as in the customer
    // search.
    EXPECT_EQ(f->edtUF->Text(), "AC");  // the first by abbreviation
}

// Bad panels: the message, the field that ends focused, and the rows left under keys 2, 3, 4, 25.
TEST_F(SalesNewTest, ValidationMessagesInOrderWithFocusAndInListRows) {
    // Each case's foco is the control expected to end focused. The chave fields count the codes
    // accepted before the failing one. For example, "10\n 20 \n77" keeps 10 and the trimmed 20
    // under key 25 (chave25 = 2), then stops on 77, while key 2 keeps one company. The first three
    // cases fail before any list is stored, so all their counts are 0.
    struct Caso {
        const char* nome;
        std::function<void(TF_RDemonstrativoResultadoVendaNovo&)> prepara;
        const char* mensagem;
        const char* foco;  // "" = not checked
        int chave2, chave3, chave4, chave25;
    };
    const std::vector<Caso> casos = {
        {"armazem", [](auto& g) { g.dbeAlmoxarifado->SetValue(999); }, "Almoxarifado de Custo Inválido!", "dbeAlmoxarifado", 0, 0, 0, 0},
        {"periodo_vazio", [](auto& g) { g.cxDataFinal->SetDate(0); }, "É necessário informar um período válido!", "cxDataFinal", 0, 0, 0, 0},
        {"datas_invertidas", [](auto& g) { g.cxDataInicial->SetDate(45667); g.cxDataFinal->SetDate(45658); },
         "Data Inicial não pode ser maior que Data Final!", "cxDataInicial", 0, 0, 0, 0},
        {"empresa_desconhecida", [](auto& g) { g.dbeEmpresa->SetText("1\n77"); }, "Empresa (77) não cadastrada!", "dbeEmpresa", 1, 0, 0, 0},
        {"empresa_texto", [](auto& g) { g.dbeEmpresa->SetText("2\n1x"); }, "Empresa (1x) não cadastrada!", "dbeEmpresa", 1, 0, 0, 0},
        {"saida_desconhecida", [](auto& g) { g.mmCatSaida->SetText("1\n\n55"); }, "Categoria de Saída (55) não cadastrada!",
         "mmCatSaida", 1, 1, 0, 0},
        {"saida_texto", [](auto& g) { g.mmCatSaida->SetText("abc"); }, "Categoria de Saída (abc) não cadastrada!", "mmCatSaida", 1, 0, 0, 0},
        {"entrada_desconhecida", [](auto& g) { g.mmCatEntrada->SetText("2\n9x"); }, "Categoria de Entrada (9x) não cadastrada!",
         "mmCatEntrada", 1, 0, 1, 0},
        {"linha_desconhecida", [](auto& g) { g.mmLinha->SetText("10\n 20 \n77"); }, "Linha (77) não cadastrada!", "mmLinha", 1, 0, 0, 2},
        {"linha_decimal", [](auto& g) { g.mmLinha->SetText("1.5"); }, "Linha (1.5) não cadastrada!", "mmLinha", 1, 0, 0, 0},
    };
    // The cases follow the form's order of checks: warehouse, period, dates, companies, outbound
    // and inbound categories, then lines. Each case must be the first failure the form finds.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Painel restores a valid panel. The three memos are then emptied so no case inherits the
        // bad codes of the one before.
        Painel();
        // Each case starts with no field focused: the one the last case focused would check itself.
        f->SetActiveControl(nullptr);
        f->mmCatSaida->SetText("");
        f->mmCatEntrada->SetText("");
        f->mmLinha->SetText("");
        c.prepara(*f);
        // A fatal failure inside Recusa ends the test here, so the key counts are never read from
        // a state whose refusal was not confirmed.
        ASSERT_NO_FATAL_FAILURE(Recusa(f->B_Visualiza, c.mensagem, c.foco));
        EXPECT_EQ(ChaveCount(2), c.chave2);
        EXPECT_EQ(ChaveCount(3), c.chave3);
        EXPECT_EQ(ChaveCount(4), c.chave4);
        EXPECT_EQ(ChaveCount(25), c.chave25);
    }
}

// One code prints its description, several their codes, a memo of blanks counts as empty; the
// texts reach the layout's labels (the returns-only layouts print their query's empty line column).
TEST_F(SalesNewTest, HeaderTextsOfCompaniesCategoriesAndLines) {
    // The flags are 1 when the matching filter has codes and 0 when it is empty. Several codes are
    // joined by " - " with blank lines dropped, so "1\n\n2\n" prints "1 - 2".
    struct Caso {
        const char* empresas;
        const char* saida;
        const char* entrada;
        const char* linhas;
        const char* cabEmpresa;
        const char* cabEntrada;
        const char* cabLinha;
        int flags[4];
    } casos[] = {
        {"1", "1", "2", "10", "(01) Dravo Alimentos Ltda", "2 - DEVOLUÇÃO DE VENDA", "LINHA CEREAIS", {1, 1, 1, 1}},
        {"1\n\n2\n", "1\n3", "2\n5", "10\n20", "1 - 2", "2 - 5", "10 - 20", {1, 1, 1, 1}},
        {"", " \n \n", "", "\n", "<Todas>", "<Todas>", "<Todas>", {0, 0, 0, 0}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cabEmpresa);
        // Layout 1 is the synthetic one, whose ppLblEmpresa, ppLblCatEntrada and ppLblLinha labels
        // are read back below.
        Painel(1);
        f->dbeEmpresa->SetText(c.empresas);
        f->mmCatSaida->SetText(c.saida);
        f->mmCatEntrada->SetText(c.entrada);
        f->mmLinha->SetText(c.linhas);
        Imprime();
        EXPECT_EQ(f->EmpresasCabecalho, c.cabEmpresa);
        EXPECT_EQ(f->CategoriasCabecalho, c.cabEntrada);
        EXPECT_EQ(f->LinhasCabecalho, c.cabLinha);
        EXPECT_EQ(f->Empresa, c.flags[0]);
        EXPECT_EQ(f->CategoriaSaida, c.flags[1]);
        EXPECT_EQ(f->CategoriaEntrada, c.flags[2]);
        EXPECT_EQ(f->Linha, c.flags[3]);
        EXPECT_EQ(f->PPR_ResultadoVendaSintetico->Component("ppLblEmpresa").caption, c.cabEmpresa);
        EXPECT_EQ(f->PPR_ResultadoVendaSintetico->Component("ppLblCatEntrada").caption, c.cabEntrada);
        EXPECT_EQ(f->PPR_ResultadoVendaSintetico->Component("ppLblLinha").caption, c.cabLinha);
        // The returns-only synthetic layout has no line label at all, so FindComponent gives null
        // for it.
        EXPECT_EQ(f->ppReportDevSintetico->FindComponent("ppLblLinha"), nullptr);
    }
    // One outbound category: its code and description.
    Painel(1);
    // A single outbound category prints its code and description, like a single company.
    f->mmCatSaida->SetText("1");
    Imprime();
    EXPECT_EQ(f->PPR_ResultadoVendaSintetico->Component("ppLblCatSaida").caption, "1 - VENDA DE MERCADORIA");
}

// QUEBRA 0 to 3 with and without date grouping: the break captions, the date bands, and each
// day's net against a sum over the invoice tables (commercial value, ICMS recovered).
TEST_F(SalesNewTest, BreakAndDateGroupingAgainstTheInvoiceTables) {
    // Builds an independent per-day net from the invoice tables. Each item's gross (product,
    // invoice freight, ICMS ST, IPI and accessory expenses) is converted at the day's quote.
    // Freight, commission, PIS, COFINS, ST, IPI, discounts and expenses are then subtracted. An
    // item whose quantity in its own unit (weight for KG, units otherwise) is 0 counts 0, and a
    // zero gross counts as minus its freight.
    db::Query q;
    q.SetConnection(conn.get());
    // An invoice's values are in its currency (an export's in dollars): in reais at its day's quote;
    // a load's apportioned freight is in reais already.
    const std::string cot = "DRAVO_FIN.VALOR_INDICE(ns.CODIGO_INDICE, ns.DATA_FATURAMENTO)";
    const std::string frete = "(CASE WHEN NVL(i.VALOR_FRETE, 0) <> 0 THEN i.VALOR_FRETE * " + cot +
                              " ELSE NVL(DRAVO_VEN.RATEIO_FRETE_ITEM(ns.SEQUENCIAL_ROMANEIO, i.ID_ITEM_NOTA), 0) END)";
    const std::string u = "(CASE WHEN p.CODIGO_UNIDADE_MEDIDA = 'KG' THEN NVL(i.QUANTIDADE_PESO, 0) ELSE NVL(i.QUANTIDADE_UNITARIA, 0) END)";
    const std::string bruta = "(NVL(i.VALOR_PRODUTO_ITEM, 0) + NVL(i.VALOR_FRETE_NOTA, 0) + NVL(i.ICMS_ST, 0) + NVL(i.VALOR_IPI, 0) + NVL(i.DESPESAS_ACESSORIAS, 0)) * " + cot;
    // A customer with state 'EX' earns the order item's commission percentage over product value
    // plus freight; any other customer uses the invoice item's commission, converted at the quote.
    const std::string comissao =
        "(CASE WHEN c.UF = 'EX' THEN NVL((NVL(i.VALOR_PRODUTO_ITEM, 0) * " + cot + " + " + frete + ") * (SELECT x.COMISSAO FROM DRAVO_VEN.ITEM_PEDIDO x "
        " WHERE x.SEQUENCIAL_PEDIDO = ns.SEQUENCIAL_PEDIDO AND x.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO ORDER BY x.SEQUENCIAL_ITEM_PEDIDO LIMIT 1) / 100, 0)"
        " ELSE NVL(i.COMISSAO, 0) * " + cot + " END)";
    q.SQL().SetText(
        "SELECT TRUNC(ns.DATA_FATURAMENTO), SUM(CASE WHEN " + u + " = 0 THEN 0 WHEN " + bruta + " = 0 THEN 0 - " + frete +
        " ELSE " + bruta + " - " + frete + " - " + comissao + " - (NVL(i.VALOR_PIS, 0) + NVL(i.VALOR_COFINS, 0) + NVL(i.ICMS_ST, 0) + NVL(i.VALOR_IPI, 0)"
        " + NVL(i.DESCONTO_ITEM, 0) + NVL(i.DESCONTO_CONTRATUAL, 0) + NVL(i.DESPESAS_ACESSORIAS, 0)) * " + cot + " END), COUNT(*) "
        "FROM DRAVO_VEN.NOTA_SAIDA ns JOIN DRAVO_VEN.ITEM_NOTA_SAIDA i ON i.SEQUENCIAL_NOTA_SAIDA = ns.SEQUENCIAL_NOTA_SAIDA "
        "JOIN DRAVO_NFE.ITEM_NOTA n ON n.ID_ITEM_NOTA = i.ID_ITEM_NOTA "
        "JOIN DRAVO_VEN.PRODUTO p ON p.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO "
        "JOIN DRAVO_VEN.CATEGORIA_PEDIDO cp ON cp.SEQUENCIAL_CATEGORIA_PEDIDO = ns.SEQUENCIAL_CATEGORIA_PEDIDO "
        "JOIN DRAVO_FIN.CLIENTE c ON c.CODIGO_CLIENTE = ns.CODIGO_CLIENTE JOIN DRAVO_MAT.ESTADO e ON e.UF = c.UF "
        "WHERE ns.CODIGO_EMPRESA = 1 AND cp.OPERACAO_CATEGORIA = 'V' AND ns.SITUACAO_NOTA NOT IN ('C', 'R') "
        "AND ns.DATA_FATURAMENTO BETWEEN " + data_sql::Dia(45658) + " AND " + data_sql::FimDoDia(45667) + " GROUP BY TRUNC(ns.DATA_FATURAMENTO)");
    q.Open();
    // The map goes from day to its net and item count. The count sizes the tolerance: each item
    // may round by half a thousandth, so 40 items allow 0.021.
    std::map<double, std::pair<double, int>> base;
    for (q.First(); !q.Eof(); q.Next()) base[q.Fields(0).AsFloat()] = {q.Fields(1).AsFloat(), static_cast<int>(q.Fields(2).AsFloat())};
    // More than three days are needed so that grouping by date is distinguishable from one period
    // line.
    ASSERT_GT(base.size(), 3u);
    // The prefixes are indexed by QUEBRA, in the option's order: customers, state, CFOP and sales
    // agent.
    const char* prefixos[] = {"Cliente: ", "Estado: ", "Cfop: ", "Agente: "};
    for (int quebra = 0; quebra < 4; ++quebra)
        for (bool agrupa : {false, true}) {
            SCOPED_TRACE("QUEBRA " + std::to_string(quebra) + (agrupa ? " por data" : ""));
            Painel(0);
            f->rdgFormatoQuebra->SetItemIndex(quebra);
            f->cbAgruparDataFaturramento->SetChecked(agrupa);
            // Commercial value with ICMS recovered is the combination the independent sum is built
            // for.
            f->rdgOpcaoValor->SetItemIndex(1);
            f->CHK_RecuperaICMS->SetChecked(true);
            Imprime();
            // The period has sales, so the analytic layout is chosen and not its returns-only
            // counterpart.
            ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVenda.get());
            db::Query& r = f->Q_Relatorio->Query();
            std::map<double, double> dia;
            for (r.First(); !r.Eof(); r.Next()) {
                EXPECT_EQ(r.FieldByName("DESCRICAO_GRUPO_QUEBRA").AsString().rfind(prefixos[quebra], 0), 0u);
                // The map keeps the last row seen for each date, so each row must repeat its day's
                // total. Without grouping, every row carries the same date, which is why a single
                // key is expected below.
                dia[r.FieldByName("DATA_FATURAMENTO").AsFloat()] = r.FieldByName("TOTAL_VENDA_LIQUIDA_DATA").AsFloat();
            }
            const std::string t = Textos();
            EXPECT_EQ(t.find("Data Faturamento:") != std::string::npos, agrupa);
            EXPECT_EQ(t.find("Total Data:") != std::string::npos, agrupa);
            EXPECT_NE(t.find(prefixos[quebra]), std::string::npos);
            EXPECT_NE(t.find("Total Líquido Período:"), std::string::npos);
            EXPECT_NE(t.find("Resumo por Produto"), std::string::npos);
            if (!agrupa) {
                ASSERT_EQ(dia.size(), 1u);
                double soma = 0;
                int itens = 0;
                for (auto& [d, v] : base) soma += v.first, itens += v.second;
                // With no grouping, the one period total must equal the sum over every day, within
                // the summed per-item tolerance.
                EXPECT_NEAR(dia.begin()->second, soma, 0.0005 * itens + 0.001);
                continue;
            }
            ASSERT_EQ(dia.size(), base.size());
            for (auto& [d, v] : base) {
                ASSERT_TRUE(dia.count(d)) << d;
                EXPECT_NEAR(dia[d], v.first, 0.0005 * v.second + 0.001) << d;
            }
        }
}

// Zero divisors, one row per kind: an item and its full return alone on a day, printed in every
// layout (which opens every report query, the period totals and the product summary), stop no
// print and leave no NaN or infinity on the pages or in the layouts' variables.
TEST_F(SalesNewTest, ZeroDivisorsPrintZeros) {
    // Each case zeroes a different divisor: weight for KG, quantity for units, both, the gross
    // value, or the net, where ICMS equals the value.
    struct Caso {
        const char* nome;
        const char* unidade;
        double qtd, peso, valor, icms;
    };
    const Caso casos[] = {
        {"KG with weight 0", "KG", 2, 0, 50, 0},
        {"UN with quantity 0", "UN", 0, 10, 50, 0},
        {"both 0", "UN", 0, 0, 50, 0},
        {"KG both 0", "KG", 0, 0, 50, 0},
        {"gross 0", "UN", 3, 6, 0, 0},
        {"net 0", "KG", 3, 6, 40, 40},
    };
    // All cases use the same day. seq starts at 9900, so each case's keys run from 9901 and sit
    // above the rows the deletes below remove.
    const double dia = 46600;
    int seq = 9900;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ++seq;
        // The previous case's item and return are deleted, while its invoice header stays without
        // items. Only this case's item is left on the day.
        conn->Execute("DELETE FROM DRAVO_VEN.DEVOLUCAO_VENDA WHERE SEQUENCIAL_DEVOLUCAO > 9900");
        conn->Execute("DELETE FROM DRAVO_VEN.ITEM_NOTA_SAIDA WHERE ID_ITEM_NOTA > 9900");
        conn->Execute("INSERT INTO DRAVO_VEN.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, DATA_EMISSAO, "
                      "DATA_FATURAMENTO, CODIGO_CLIENTE, SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_INDICE, SITUACAO_NOTA) VALUES (:s, 1, :s, '1', :d, :d, "
                      "(SELECT MIN(CODIGO_CLIENTE) FROM DRAVO_FIN.CLIENTE WHERE UF = 'PR'), 1, 1, 'N')",
                      {{"s", rtl::Variant(seq)}, {"d", rtl::Variant::FromDate(dia)}});
        conn->Execute("INSERT INTO DRAVO_VEN.ITEM_NOTA_SAIDA (ID_ITEM_NOTA, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, QUANTIDADE_UNITARIA, "
                      "QUANTIDADE_PESO, VALOR_PRODUTO_ITEM, VALOR_ICMS) VALUES (:s, :s, (SELECT MIN(SEQUENCIAL_PRODUTO) FROM DRAVO_VEN.PRODUTO "
                      "WHERE CODIGO_UNIDADE_MEDIDA = :u), :q, :w, :v, :i)",
                      {{"s", rtl::Variant(seq)}, {"u", rtl::Variant(c.unidade)}, {"q", rtl::Variant(c.qtd)}, {"w", rtl::Variant(c.peso)},
                       {"v", rtl::Variant(c.valor)}, {"i", rtl::Variant(c.icms)}});
        conn->Execute("INSERT INTO DRAVO_NFE.ITEM_NOTA (ID_ITEM_NOTA, CFOP) VALUES (:s, 5102)", {{"s", rtl::Variant(seq)}});
        // The return repeats the item's quantity and weight, so it is a full return on the same
        // day.
        conn->Execute("INSERT INTO DRAVO_VEN.DEVOLUCAO_VENDA (SEQUENCIAL_DEVOLUCAO, ID_ITEM_NOTA, DATA_MOVIMENTO, QUANTIDADE_DEVOLVIDA, PESO_DEVOLVIDO) "
                      "VALUES (:s, :s, :d, :q, :w)",
                      {{"s", rtl::Variant(seq)}, {"d", rtl::Variant::FromDate(dia)}, {"q", rtl::Variant(c.qtd)}, {"w", rtl::Variant(c.peso)}});
        std::string erro;
        // Any exception raised while printing is captured in erro instead of reaching the
        // application's handler. The old handler is put back after the three layouts.
        auto antes = ui::App().OnException;
        ui::App().OnException = [&](ui::Component*, const std::exception& e) { erro = e.what(); };
        for (int layout = 0; layout < 3; ++layout) {
            SCOPED_TRACE(layout);
            Painel(layout);
            f->cbAgruparDataFaturramento->SetChecked(true);
            f->cxDataInicial->SetDate(dia);
            f->cxDataFinal->SetDate(dia);
            Imprime();
            EXPECT_EQ(erro, "");
            ASSERT_NE(f->RelatorioEscolhido, nullptr);
            const std::string t = Textos();
            // Non-finite values print in lower case, so the page texts are searched for "nan" and
            // "inf".
            EXPECT_EQ(t.find("nan"), std::string::npos);
            EXPECT_EQ(t.find("inf"), std::string::npos);
            EXPECT_NE(t.find("Total Líquido"), std::string::npos);
            // All three sales layouts are searched for every variable name. FindComponent gives
            // null for names a layout lacks, so each layout checks only its own.
            for (report::Report* r : {f->PPR_ResultadoVenda.get(), f->PPR_ResultadoVendaSintetico.get(), f->PPR_ResultadoVendaSinteticoCliente.get()})
                for (const char* v : {"vPrecoVendaSint", "vVendaLiquidaUniSint", "vCustoUniSint", "vPercValorVendaLiqSint", "vPercCustoSint",
                                      "vPrecoVendaSintCli", "vVendaLinquidaUniSintCli", "vCustoUniSintCli", "vPercentualVendaLiquida",
                                      "vPercCustoSintCli", "vPercMargemContrib"})
                    if (report::Element* e = r->FindComponent(v)) {
                        EXPECT_TRUE(std::isfinite(e->value.ToDouble())) << v;
                    }
        }
        ui::App().OnException = antes;
    }
}

TEST_F(SalesNewTest, EveryLayoutPrintsItsHeaderAndFooter) {
    for (int layout = 0; layout < 3; ++layout) {
        SCOPED_TRACE(layout);
        Painel(layout);
        f->cbAgruparDataFaturramento->SetChecked(true);
        Imprime();
        ASSERT_NE(f->RelatorioEscolhido, nullptr);
        // The first page must be prepared; it holds the title, filter and footer texts checked
        // below.
        ASSERT_GT(f->RelatorioEscolhido->PreparedPageCount(), 0);
        const std::string t = Paginas(*f->RelatorioEscolhido).Texts(0);
        for (const char* s : {"Demonstrativo de Resultado de Venda", "VEN066", "Empresa:", "(01) Dravo Alimentos Ltda", "Período:", "01/01/2025",
                              "10/01/2025", "Agente:", "Cliente:", "Pedido:", "Produto:", "Almoxarifado Custo:", "1 - ALMOXARIFADO CENTRAL",
                              "Cfop:", "Estado:", "Linha:", "Categoria de Saída:", "Categoria de Entrada:", "Vendas", "Transferência",
                              "Valor Gerencial", "Valor Comercial", "Apurar ICMS", "Qtde", "Emissão:", "Página:", "DRAVO Sistemas"})
            EXPECT_NE(t.find(std::string(s) + "\n"), std::string::npos) << s;
        // The footer prints the connection's user name as a text of its own.
        EXPECT_NE(t.find("\n" + conn->User() + "\n"), std::string::npos);
        const std::string todas = Textos();
        EXPECT_NE(todas.find("Devoluções / Bonificações"), std::string::npos);
        EXPECT_NE(todas.find(layout == 0 ? "Total Vendas Período:" : "Total Geral:"), std::string::npos);
        if (layout == 2) {
            EXPECT_NE(todas.find("Total Cliente:"), std::string::npos);
        }
        // When NEW12_PNG names a folder, up to the first three pages of each layout are written
        // there as images for inspection.
        if (const char* d = std::getenv("NEW12_PNG"))
            for (int p = 0; p < f->RelatorioEscolhido->PreparedPageCount() && p < 3; ++p)
                report::WritePng(Paginas(*f->RelatorioEscolhido), p, std::string(d) + "/l" + std::to_string(layout) + "_p" + std::to_string(p + 1) + ".png");
    }
}

// QUEBRA is bound for the analytic layout only; the other parameters every time, by name.
TEST_F(SalesNewTest, TheBreakIsBoundForTheAnalyticLayoutOnly) {
    // Layout 1, the synthetic one, binds QUEBRA as null even with a break option chosen. The state
    // " pr " is trimmed and upper-cased to "PR".
    Painel(1);
    f->rdgFormatoQuebra->SetItemIndex(2);
    f->edtUF->SetText(" pr ");
    db::Query& q = f->AbrirQueryRelatorio(f->Q_ResumoProduto->Query(), 45658, 45667);
    EXPECT_TRUE(q.ParamByName("QUEBRA").IsNull());
    EXPECT_EQ(q.ParamByName("uf_cliente").Value().ToString(), "PR");
    f->rdgTipoRel->SetItemIndex(0);
    f->edtUF->SetText("");
    // AbrirQueryRelatorio binds the query it is given and returns it, so the same object is
    // rebound for the analytic layout. There QUEBRA is 2, and an empty state binds null.
    f->AbrirQueryRelatorio(q, 45658, 45667);
    EXPECT_EQ(q.ParamByName("QUEBRA").Value().ToDouble(), 2);
    EXPECT_TRUE(q.ParamByName("uf_cliente").IsNull());
    ASSERT_FALSE(q.IsEmpty());
    // The query echoes the bound break in P_QUEBRA, so a non-empty result shows the value reached
    // the SQL.
    EXPECT_EQ(q.FieldByName("P_QUEBRA").AsString(), "2");
    // "Transferências" alone binds a blank for the sales, which matches no operation.
    f->rdjVendas->SetItemIndex(1);
    db::Query& s = f->AbrirQueryRelatorio(f->Q_RelatorioSintetico->Query(), 45658, 45667);
    EXPECT_EQ(s.ParamByName("VENDAS").Value().ToString(), " ");
    EXPECT_EQ(s.ParamByName("TRANSFERENCIA").Value().ToString(), "R");
}

// Printing the analytic layout twice opens the period totals again each time; the returns
// footers name their type.
TEST_F(SalesNewTest, PrintingTwiceReopensTheSummaryAndTypeFootersNameTheType) {
    Painel(0);
    // Extending the end date covers the seeded days. The assertion below confirms returns exist
    // there, so the returns footers have rows to print.
    f->cxDataFinal->SetDate(45697);  // the seeded 40 days, with their returns
    ASSERT_GT(One("SELECT COUNT(*) FROM DRAVO_VEN.DEVOLUCAO_VENDA WHERE DATA_MOVIMENTO < " + data_sql::Dia(45698)), 0);
    f->cbAgruparDataFaturramento->SetChecked(true);
    Imprime();
    ASSERT_TRUE(f->AbriuResumo);
    const int paginas = f->PPR_ResultadoVenda->PreparedPageCount();
    // Closing the period totals between prints makes the second print prove it reopens them. An
    // equal page count shows the output is unchanged.
    f->Q_Total->Query().Close();
    Imprime();
    EXPECT_TRUE(f->Q_Total->Query().Active());
    EXPECT_EQ(f->PPR_ResultadoVenda->PreparedPageCount(), paginas);
    const std::string t = Textos();
    EXPECT_NE(t.find("Total DEVOLUÇÃO:"), std::string::npos);
    EXPECT_NE(t.find("Total Dev./Bonificações Período:"), std::string::npos);
}

// No sales for the option: its returns-only layout for the same period, even empty.
TEST_F(SalesNewTest, WithoutSalesTheReturnsOnlyLayoutOfTheOption) {
    for (int layout = 0; layout < 3; ++layout) {
        SCOPED_TRACE(layout);
        Painel(layout);
        // Category 3 lets no sale pass for this panel, so each layout falls back to its
        // returns-only counterpart, indexed by layout in esperado.
        f->mmCatSaida->SetText("3");  // the bonus category: bonus sales, but no sale passes
        Imprime();
        report::Report* esperado[] = {f->ppReportDevAnalitico.get(), f->ppReportDevSintetico.get(), f->ppReportDevSinteticoCliente.get()};
        EXPECT_EQ(f->RelatorioEscolhido, esperado[layout]);
        EXPECT_NE(Textos().find("Devoluções / Bonificações"), std::string::npos);
        if (const char* d = std::getenv("NEW12_PNG"))
            report::WritePng(Paginas(*f->RelatorioEscolhido), 0, std::string(d) + "/dev" + std::to_string(layout) + ".png");
        // A period with neither: the same layout, empty.
        f->cxDataInicial->SetDate(47000);
        f->cxDataFinal->SetDate(47000);
        Imprime();
        EXPECT_EQ(f->RelatorioEscolhido, esperado[layout]);
        EXPECT_GT(f->RelatorioEscolhido->PreparedPageCount(), 0);
    }
}

}  // namespace

// The profit percentage of each total line is that line's profit over its gross, read back from
// the printed analytic and synthetic pages; with the day group, the day footer's net line too.
TEST_F(SalesNewTest, TotalLinesPrintTheirOwnProfitPercentage) {
    // lucro is the column title of the profit ("Total" in the analytic layout, "Contribuição" in
    // the synthetic one), and linhas are the total labels checked. The tolerance is 0.02
    // percentage points.
    struct Caso {
        int layout;
        bool agrupa;
        const char* lucro;
        std::vector<const char*> linhas;
    };
    for (const Caso& c : {Caso{0, false, "Total", {"Total:", "Total Vendas Período:"}}, Caso{0, true, "Total", {"Total Líquido:"}},
                          Caso{1, false, "Contribuição", {"Total Geral:"}}}) {
        SCOPED_TRACE(std::to_string(c.layout) + (c.agrupa ? ", by day" : ""));
        Painel(c.layout);
        f->cbAgruparDataFaturramento->SetChecked(c.agrupa);
        Imprime();
        const report::Document& d = Paginas(*f->RelatorioEscolhido);
        // the profit is rounded to 3 before the ratio
        for (const char* rotulo : c.linhas) linhas_total::PercentualDaPropriaLinha(d, rotulo, c.lucro, "Bruta", "%", 0.02);
    }
}

// The synthetic and per-customer layouts print the same period net for the same panel.
TEST_F(SalesNewTest, SyntheticAndPerCustomerLayoutsPrintTheSamePeriodNet) {
    // The helper calls the lambda once per layout it compares, and reads the period net from the
    // returned pages.
    linhas_total::MesmoLiquidoGeral([this](int layout) -> const report::Document& {
        Painel(layout);
        Imprime();
        return Paginas(*f->RelatorioEscolhido);
    });
}

// The form follows the language dispatcher: its own texts and its options in Spanish and English.
TEST_F(SalesNewTest, FormTextsFollowTheLanguage) {
    // The dispatcher is global, so Portuguese is set back at the end; otherwise later tests would
    // see English or Spanish captions.
    auto& d = i18n::MainDispatcher();
    d.SetActiveLanguage(i18n::kEnglish);
    EXPECT_EQ(f->Caption(), "Sales Results Statement");
    EXPECT_EQ(f->FindControl("Label_mmCatSaida")->Caption(), "Outbound Category");
    EXPECT_EQ(f->rdgFormatoQuebra->Items, (std::vector<std::string>{"Customers", "State", "CFOP", "Sales Agent"}));
    EXPECT_EQ(f->B_Visualiza->Caption(), "&View");
    d.SetActiveLanguage(i18n::kSpanish);
    EXPECT_EQ(f->FindControl("Label_Data")->Caption(), "Fecha Inicial");
    EXPECT_EQ(f->rdgTipoRel->Items[0], "Analítico");
    EXPECT_EQ(f->rdjVendas->Items[0], "Solo Ventas");
    d.SetActiveLanguage(i18n::kPortuguese);
    EXPECT_EQ(f->FindControl("Label_mmCatSaida")->Caption(), "Categoria de Saída");
    EXPECT_EQ(f->rdgFormatoQuebra->Items[3], "Agente Venda");
}

namespace {

// A day without returns prints no "Total Devoluções/Bonificações:" line (its one sum would print a
// lone zero); a day with returns prints the whole line.
TEST_F(SalesNewTest, ADayWithoutReturnsPrintsNoReturnsTotalLine) {
    Painel(0);
    f->cbAgruparDataFaturramento->SetChecked(true);
    Imprime();
    const report::Document& d = Paginas(*f->PPR_ResultadoVenda);
    // Day footers and returns lines are counted separately: fewer returns lines than day totals
    // shows some days printed none.
    const auto dias = linhas_total::Linhas(d, "Total Data:");
    const auto devolucoes = linhas_total::Linhas(d, "Total Devoluções/Bonificações:");
    const long bruta = linhas_total::BordaDoTitulo(d, "Bruta");
    ASSERT_FALSE(dias.empty());
    ASSERT_FALSE(devolucoes.empty()) << "the panel's period has days with returns";
    EXPECT_LT(devolucoes.size(), dias.size()) << "and days without";
    // Each returns line must have a value under the "Bruta" column, found by that title's edge, so
    // the whole line printed and not a lone zero.
    for (const auto& l : devolucoes) EXPECT_TRUE(l.valores.count(bruta)) << "page " << l.pagina;
}

// By billing day, the "Devoluções / Bonificações" title prints only over a day's returns (a period
// with days without them, and a longer one over many pages) and keeps with its first row.
TEST_F(SalesNewTest, TheReturnsTitlePrintsOnlyOverRowsAndKeepsWithTheFirst) {
    // The short period has days without returns; the longer one spans many pages, so the title is
    // also tested at page breaks.
    for (double fim : {45667.0, 45697.0}) {
        SCOPED_TRACE(fim);
        Painel(0);
        f->cxDataFinal->SetDate(fim);
        f->cbAgruparDataFaturramento->SetChecked(true);
        Imprime();
        const report::Document& d = Paginas(*f->PPR_ResultadoVenda);
        const int dias = TitulosDasDevolucoesSobreLinhas(d);
        EXPECT_GT(dias, 0);
        // The returns titles are counted per day; being fewer than the day totals proves days
        // without returns printed no title.
        EXPECT_LT(dias, static_cast<int>(linhas_total::Linhas(d, "Total Data:").size())) << "the period has days without returns";
    }
}

// Every sales total line's profit is its own printed net less the cost of its own rows, and its %
// that profit over its own gross: the break totals in their order, the period and the synthetic
// overall lines.
TEST_F(SalesNewTest, EveryTotalLineIsItsOwnNetLessItsOwnCost) {
    struct Soma {
        double liquida = 0, custo = 0;
    };
    // The printed profit must equal the printed net less the cost rounded to three decimals. The %
    // must be that profit over the printed gross, times 100 and rounded to two decimals, or 0 on a
    // zero gross. For example, 12.5 over 250 prints 5.00. The % is checked only where the line
    // prints one.
    auto confere = [](const linhas_total::Linha& l, long liquida, long lucro, long bruta, long perc, double custo) {
        ASSERT_TRUE(l.valores.count(liquida) && l.valores.count(lucro) && l.valores.count(bruta)) << "page " << l.pagina;
        const double margem = l.valores.at(lucro);
        EXPECT_NEAR(margem, l.valores.at(liquida) - std::round(custo * 1000) / 1000, 1e-6) << "page " << l.pagina;
        const double g = l.valores.at(bruta);
        if (l.valores.count(perc)) {
            EXPECT_NEAR(l.valores.at(perc), g == 0 ? 0 : std::round(margem / g * 10000) / 100, 0.011) << "page " << l.pagina;
        }
    };
    for (int layout : {0, 1}) {
        SCOPED_TRACE(layout);
        Painel(layout);
        Imprime();
        const report::Document& d = Paginas(*f->RelatorioEscolhido);
        const long liquida = linhas_total::BordaDoTitulo(d, "Líquida"), bruta = linhas_total::BordaDoTitulo(d, "Bruta"),
                   perc = linhas_total::BordaDoTitulo(d, "%");
        const long lucro = linhas_total::BordaDoTitulo(d, layout == 0 ? "Total" : "Contribuição");
        // The costs are summed from the rows the chosen layout's own query returned, so they match
        // what the pages list.
        db::Query& q = (layout == 0 ? f->Q_Relatorio : f->Q_RelatorioSintetico)->Query();
        std::vector<Soma> grupos;
        Soma geral;
        // The start key matches no row's key, so the first row always opens a group. In layout 1
        // every key is empty, giving one group.
        std::string chave = "\x01";
        for (q.First(); !q.Eof(); q.Next()) {
            // The analytic breaks restart with each day, so a group is a run of rows sharing both
            // date and break code.
            const std::string k = layout == 0 ? q.FieldByName("DATA_FATURAMENTO").AsString() + "|" + q.FieldByName("CODIGO_QUEBRA").AsString() : "";
            if (k != chave) grupos.emplace_back(), chave = k;
            grupos.back().custo += q.FieldByName("CUSTO_TOTAL").AsFloat();
            geral.custo += q.FieldByName("CUSTO_TOTAL").AsFloat();
        }
        // Exactly one period total is expected, and it is checked against the cost of every row.
        const auto total = linhas_total::Linhas(d, layout == 0 ? "Total Vendas Período:" : "Total Geral:");
        ASSERT_EQ(total.size(), 1u);
        confere(total[0], liquida, lucro, bruta, perc, geral.custo);
        if (layout == 0) {
            const auto quebras = linhas_total::Linhas(d, "Total:");
            // The "Total:" lines print in query order, one per group, so they are paired with the
            // groups by position.
            ASSERT_EQ(quebras.size(), grupos.size());
            for (size_t i = 0; i < grupos.size(); ++i) confere(quebras[i], liquida, lucro, bruta, perc, grupos[i].custo);
        }
    }
}

}  // namespace
