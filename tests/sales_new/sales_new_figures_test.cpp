// The new statement's figures on a hand-made day of a dozen invoice items: a KG product sold
// with quantity 0, freight taken from the load and an item without a load, export customers with
// and without an order item, 'MS' retentions >= 0 and < 0, a null ICMS cost, two identical items
// on an invoice with two payment titles, returns in two units, a zero gross with freight, an
// order that lists a product twice, an item without a fiscal row. Each figure is worked out here
// from the item values, over both value bases and both ICMS options.
#include <cmath>
#include <map>
#include <optional>

#include "platform/rtl/formats.h"
#include "platform/rtl/exception.h"
#include "reports/sales/new/sales_new_data.h"
#include "tests/sales_new/sales_new_fixture.h"
#include "tests/support/data_sql.h"

namespace {

constexpr double kDia = 46500;  // after the seeded calendar

struct Item {
    int id, nota, produto;  // produto: 9101 KG (fixed cost 2.5), 9102 UN (average cost 4), 9103 CX (no cost)
    double qtd, peso, valor, comissao, frete, freteNota, icms;
    std::optional<double> custoIcms;
    double fundersul;
    std::optional<double> retencao;
    double st, ipi, pis, cofins, desconto, descontoContratual, despesas;
    bool temCfop;
};

struct Nota {
    int seq, cliente, categoria;  // categoria 1 sale, 3 bonus
    std::optional<int> pedido, romaneio;
    const char* estado;
};

const Nota kNotas[] = {
    {9001, 9001, 1, 9501, 9601, "PR"},
    {9002, 9002, 1, 9502, std::nullopt, "MS"},
    {9003, 9001, 1, std::nullopt, 9601, "PR"},
    {9004, 9001, 3, 9503, std::nullopt, "PR"},
    // A bonus invoice without an order: bonus rows compare the plain order, so it never shows.
    {9005, 9001, 3, std::nullopt, std::nullopt, "PR"},
};

// Items in invoice order; I10 has no fiscal row and never shows, nor does I11 (a bonus without order).
const Item kItens[] = {
    {9801, 9001, 9101, 10, 100, 320, 6, 0, 5, 20, 0.0, 0, 0.0, 1, 2, 3, 4, 5, 1, 2, true},
    {9802, 9001, 9101, 0, 50, 150, 0, 4, 0, 10, 0.0, 0, 0.0, 0, 0, 0, 0, 0, 0, 0, true},
    {9803, 9001, 9103, 2, 20, 40, 1, 1, 0, 4, 0.0, 0, 0.0, 0, 0, 1, 1, 0, 0, 0, true},
    {9804, 9001, 9103, 2, 20, 40, 1, 1, 0, 4, 0.0, 0, 0.0, 0, 0, 1, 1, 0, 0, 0, true},
    {9805, 9002, 9102, 5, 5, 60, 9, 0, 2, 7, 0.0, 1.5, 2.5, 0, 0, 0, 0, 0, 0, 0, true},
    {9806, 9002, 9103, 3, 30, 90, 4, 0, 0, 6, 0.0, 0, -1.0, 0, 0, 0, 0, 0, 0, 0, true},
    {9807, 9002, 9102, 1, 1, 12, 1, 0, 0, 3, std::nullopt, 0.7, std::nullopt, 0, 0, 0, 0, 0, 0, 0, true},
    {9808, 9003, 9102, 4, 4, 0, 0, 3, 0, 0, 0.0, 0, 0.0, 0, 0, 0, 0, 0, 0, 0, true},
    {9809, 9004, 9101, 1, 10, 25, 0, 2, 0, 2, 0.0, 0, 0.0, 0, 0, 0, 0, 0, 0, 0, true},
    {9810, 9003, 9103, 1, 1, 10, 0, 0, 0, 0, 0.0, 0, 0.0, 0, 0, 0, 0, 0, 0, 0, false},
    {9811, 9005, 9102, 3, 3, 33, 0, 0, 0, 0, 0.0, 0, 0.0, 0, 0, 0, 0, 0, 0, 0, true},
};

// Order items: 9501 lists product 9101 twice (the first entered counts), 9502 has only 9102.
struct ItemPedido {
    int seq, pedido, produto;
    double unitario, comissao;
};
const ItemPedido kPedidos[] = {{9701, 9501, 9101, 3.0, 2}, {9702, 9501, 9101, 99.0, 50}, {9703, 9502, 9102, 10.0, 5}};

bool Kg(int produto) { return produto == 9101; }
double Custo(int produto) { return produto == 9101 ? 2.5 : produto == 9102 ? 4.0 : 0; }
double R(double v, int casas) {
    double f = std::pow(10.0, casas);
    return std::round(v * f) / f;
}
const Nota& NotaDe(int seq) {
    for (const Nota& n : kNotas)
        if (n.seq == seq) return n;
    throw rtl::Exception("nota");
}
std::optional<ItemPedido> PedidoDe(const Item& i) {
    const Nota& n = NotaDe(i.nota);
    if (!n.pedido) return std::nullopt;
    for (const ItemPedido& p : kPedidos)
        if (p.pedido == *n.pedido && p.produto == i.produto) return p;  // the first listed
    return std::nullopt;
}

// The load's freight (30) by weight over its valid invoices' items (N1 and N3, 195 kg).
double Rateio(const Item& i) {
    if (!NotaDe(i.nota).romaneio) return 0;
    double total = 0;
    for (const Item& j : kItens)
        if (NotaDe(j.nota).romaneio) total += j.peso;
    return R(30 * i.peso / total, 2);
}

// One row of the model: an item (or its returned share) as the statement values it.
struct Linha {
    int produto;
    double q, qtd, peso, bruta, frete, comissao, icms, stipi, pis, desconto, despesas, custoTotal, liquida;
};

// What the Part makes of an item row. `fator` < 1 is the returned share (the view rounds each
// money column to 2 places), `devolucao` marks a return row, `total` the period-totals query.
Linha Valoriza(const Item& i, int opcao, int apurar, double fator, bool devolucao, bool total) {
    const bool bonus = NotaDe(i.nota).categoria == 3;
    auto v = [&](double x) { return fator == 1 ? x : R(x * fator, 2); };
    Linha l{};
    l.produto = i.produto;
    l.qtd = devolucao ? i.qtd * fator : i.qtd;
    l.peso = devolucao ? i.peso * fator : i.peso;
    l.q = Kg(i.produto) ? l.peso : l.qtd;
    l.frete = v(i.frete) != 0 ? v(i.frete) : Rateio(i);
    const auto ped = PedidoDe(i);
    const double produto = opcao == 0 && ped ? ped->unitario * l.q : v(i.valor);
    const double freteNota = bonus || (devolucao && total) ? 0 : v(i.freteNota);
    l.comissao = bonus ? 0 : NotaDe(i.nota).cliente == 9002 ? (ped ? (produto + l.frete) * ped->comissao / 100 : 0) : v(i.comissao);
    const bool semIcms = devolucao && total ? false : apurar == 1;
    const double custoIcms = i.custoIcms ? v(*i.custoIcms) : 0;
    const double ret = i.retencao ? v(*i.retencao) : 0;
    l.icms = semIcms ? 0
             : custoIcms != 0 ? custoIcms
             : std::string(NotaDe(i.nota).estado) == "MS" ? (ret >= 0 ? v(i.fundersul) + ret : v(i.icms))
                                                         : v(i.icms);
    l.stipi = v(i.st) + v(i.ipi);
    l.pis = v(i.pis) + v(i.cofins);
    l.desconto = v(i.desconto) + v(i.descontoContratual);
    l.despesas = v(i.despesas);
    l.bruta = produto + freteNota + l.stipi + l.despesas - (total ? l.desconto : 0);
    const double custo = total ? Custo(i.produto) : R(Custo(i.produto), 3);
    l.custoTotal = R(custo * l.q, 4);
    const double d = devolucao && !total ? l.comissao + l.icms + l.pis + l.despesas
                                         : l.comissao + l.icms + l.pis + l.stipi + l.desconto + l.despesas;
    l.liquida = l.q == 0 ? 0 : l.bruta == 0 ? -l.frete : l.bruta - l.frete - d;
    return l;
}

class SalesNewFigures : public SalesNewTest {
protected:
    void SetUp() override {
        SalesNewTest::SetUp();
        auto ex = [this](const std::string& sql) { conn->Execute(sql); };
        ex("INSERT INTO DRAVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, NOME_FANTAZIA, UF) VALUES (9001, 'Cliente Teste SP Ltda', 'Cliente SP', 'SP')");
        ex("INSERT INTO DRAVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, NOME_FANTAZIA, UF) VALUES (9002, 'Export Test Inc', 'Export', 'EX')");
        for (int p : {9101, 9102, 9103})
            ex("INSERT INTO DRAVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, SEQUENCIAL_LINHA, CODIGO_MATERIAL, "
               "CODIGO_UNIDADE_MEDIDA, ATIVO) VALUES (" + std::to_string(p) + ", '" + std::to_string(p) + "', 'Produto teste " +
               std::to_string(p) + "', 1, " + std::to_string(p) + ", '" + (p == 9101 ? "KG" : p == 9102 ? "UN" : "CX") + "', 1)");
        ex("INSERT INTO DRAVO_MAT.CUSTO_CAPOTE (CODIGO_EMPRESA, CODIGO_MATERIAL, DATA_INICIO, CUSTO_UNITARIO) VALUES (1, 9101, " + data_sql::Dia(46000) + ", 2.5)");
        ex("INSERT INTO DRAVO_MAT.MOVIMENTO_ESTOQUE (SEQUENCIAL_MOVIMENTO, CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, CODIGO_MATERIAL, "
           "DATA_MOVIMENTO, TIPO_MOVIMENTO, QUANTIDADE, PESO, VALOR_TOTAL) VALUES (99000001, 1, 1, 9102, " + data_sql::Dia(46000) + ", 'E', 100, 100, 400)");
        ex("INSERT INTO DRAVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA_SAIDA, VALOR_FRETE) VALUES (9601, 1, " + data_sql::Dia(46500) + ", 30)");
        for (const ItemPedido& p : kPedidos)
            conn->Execute("INSERT INTO DRAVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, VALOR_UNITARIO, COMISSAO) "
                          "VALUES (:s, :p, :r, :u, :c)",
                          {{"s", rtl::Variant(p.seq)}, {"p", rtl::Variant(p.pedido)}, {"r", rtl::Variant(p.produto)},
                           {"u", rtl::Variant(p.unitario)}, {"c", rtl::Variant(p.comissao)}});
        auto opt = [](const auto& o) { return o ? rtl::Variant(*o) : rtl::Variant::Null(); };
        for (const Nota& n : kNotas)
            conn->Execute("INSERT INTO DRAVO_VEN.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                          "DATA_EMISSAO, DATA_FATURAMENTO, CODIGO_CLIENTE, CODIGO_REPRESENTANTE, SEQUENCIAL_PEDIDO, SEQUENCIAL_CATEGORIA_PEDIDO, "
                          "CODIGO_INDICE, SEQUENCIAL_ROMANEIO, ESTADO_EMISSAO, SITUACAO_NOTA) VALUES (:s, 1, :s, '1', :d, :d, :c, "
                          "(SELECT MIN(CODIGO_REPRESENTANTE) FROM DRAVO_FIN.REPRESENTANTE), :p, :g, 1, :r, :e, 'N')",
                          {{"s", rtl::Variant(n.seq)}, {"d", rtl::Variant::FromDate(kDia)}, {"c", rtl::Variant(n.cliente)}, {"p", opt(n.pedido)},
                           {"g", rtl::Variant(n.categoria)}, {"r", opt(n.romaneio)}, {"e", rtl::Variant(n.estado)}});
        // Two receivable titles of the first invoice: terms of 30 and 61 days average 45.5, rounded 46.
        for (int t = 0; t < 2; ++t) {
            conn->Execute("INSERT INTO DRAVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL) "
                          "VALUES (:s, 1, :d, :v)",
                          {{"s", rtl::Variant(99100 + t)}, {"d", rtl::Variant::FromDate(kDia)}, {"v", rtl::Variant::FromDate(kDia + (t ? 61 : 30))}});
            conn->Execute("INSERT INTO DRAVO_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_TITULO_RECEBER) VALUES (9001, :s)",
                          {{"s", rtl::Variant(99100 + t)}});
        }
        for (const Item& i : kItens) {
            conn->Execute("INSERT INTO DRAVO_VEN.ITEM_NOTA_SAIDA (ID_ITEM_NOTA, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, QUANTIDADE_UNITARIA, "
                          "QUANTIDADE_PESO, VALOR_PRODUTO_ITEM, COMISSAO, VALOR_FRETE, VALOR_FRETE_NOTA, VALOR_ICMS, VALOR_CUSTO_ICMS, "
                          "VALOR_FUNDERSUL, VALOR_RETENCAO, ICMS_ST, VALOR_IPI, VALOR_PIS, VALOR_COFINS, DESCONTO_ITEM, DESCONTO_CONTRATUAL, "
                          "DESPESAS_ACESSORIAS) VALUES (:id, :n, :p, :q, :w, :v, :co, :f, :fn, :i, :ci, :fu, :re, :st, :ipi, :pis, :cof, :de, :dc, :da)",
                          {{"id", rtl::Variant(i.id)}, {"n", rtl::Variant(i.nota)}, {"p", rtl::Variant(i.produto)}, {"q", rtl::Variant(i.qtd)},
                           {"w", rtl::Variant(i.peso)}, {"v", rtl::Variant(i.valor)}, {"co", rtl::Variant(i.comissao)},
                           {"f", rtl::Variant(i.frete)}, {"fn", rtl::Variant(i.freteNota)}, {"i", rtl::Variant(i.icms)},
                           {"ci", opt(i.custoIcms)}, {"fu", rtl::Variant(i.fundersul)}, {"re", opt(i.retencao)}, {"st", rtl::Variant(i.st)},
                           {"ipi", rtl::Variant(i.ipi)}, {"pis", rtl::Variant(i.pis)}, {"cof", rtl::Variant(i.cofins)},
                           {"de", rtl::Variant(i.desconto)}, {"dc", rtl::Variant(i.descontoContratual)}, {"da", rtl::Variant(i.despesas)}});
            if (i.temCfop)
                conn->Execute("INSERT INTO DRAVO_NFE.ITEM_NOTA (ID_ITEM_NOTA, CFOP) VALUES (:id, :c)",
                              {{"id", rtl::Variant(i.id)}, {"c", rtl::Variant(i.nota == 9002 ? 7101 : i.nota == 9004 || i.nota == 9005 ? 5910 : 5102)}});
        }
        // Returns: 20 of the 100 kg of the first item, and 1 of the 5 units of the export sale.
        conn->Execute("INSERT INTO DRAVO_VEN.DEVOLUCAO_VENDA (SEQUENCIAL_DEVOLUCAO, ID_ITEM_NOTA, DATA_MOVIMENTO, QUANTIDADE_DEVOLVIDA, "
                      "PESO_DEVOLVIDO, SEQUENCIAL_CATEGORIA_ENTRADA) VALUES (99201, 9801, :d, 2, 20, 2)", {{"d", rtl::Variant::FromDate(kDia)}});
        conn->Execute("INSERT INTO DRAVO_VEN.DEVOLUCAO_VENDA (SEQUENCIAL_DEVOLUCAO, ID_ITEM_NOTA, DATA_MOVIMENTO, QUANTIDADE_DEVOLVIDA, "
                      "PESO_DEVOLVIDO, SEQUENCIAL_CATEGORIA_ENTRADA) VALUES (99202, 9805, :d, 1, 1, 2)", {{"d", rtl::Variant::FromDate(kDia)}});
        Painel(1);
        f->cxDataInicial->SetDate(kDia);
        f->cxDataFinal->SetDate(kDia);
    }

    std::vector<Linha> Vendas(int opcao, int apurar) {
        std::vector<Linha> v;
        for (const Item& i : kItens)
            if (i.temCfop && NotaDe(i.nota).categoria == 1) v.push_back(Valoriza(i, opcao, apurar, 1, false, false));
        return v;
    }
    // Returns and bonus rows; `total` values them as the period totals do.
    std::vector<Linha> Devolucoes(int opcao, int apurar, bool total) {
        std::vector<Linha> v;
        v.push_back(Valoriza(kItens[0], opcao, apurar, 0.2, true, total));
        v.push_back(Valoriza(kItens[4], opcao, apurar, 0.2, true, total));
        v.push_back(Valoriza(kItens[8], opcao, apurar, 1, false, total));  // the bonus sale
        return v;
    }
};

// The synthetic query, product by product, and the period totals, for each value basis and ICMS option.
TEST_F(SalesNewFigures, ProductRowsAndPeriodTotalsOverValueBasisAndIcms) {
    for (int opcao = 0; opcao < 2; ++opcao)
        for (int apurar = 0; apurar < 2; ++apurar) {
            SCOPED_TRACE("OPCAO_VALOR " + std::to_string(opcao) + " APURAR_ICMS " + std::to_string(apurar));
            f->rdgOpcaoValor->SetItemIndex(opcao);
            f->CHK_RecuperaICMS->SetChecked(apurar == 1);
            f->rdgTipoRel->SetItemIndex(1);
            Imprime();
            db::Query& s = f->Q_RelatorioSintetico->Query();
            std::map<int, Linha> esperado;
            for (const Linha& l : Vendas(opcao, apurar)) {
                Linha& e = esperado[l.produto];
                e.qtd += l.qtd, e.peso += l.peso, e.bruta += R(l.bruta, 3), e.frete += l.frete, e.comissao += l.comissao;
                e.icms += l.icms, e.custoTotal += l.custoTotal, e.liquida += l.liquida, e.q += l.q;
            }
            ASSERT_EQ(s.RecordCount(), static_cast<int>(esperado.size()));
            double liquidaGeral = 0;
            for (s.First(); !s.Eof(); s.Next()) {
                const int p = static_cast<int>(s.FieldByName("CODIGO_PRODUTO").AsFloat());
                SCOPED_TRACE(p);
                ASSERT_TRUE(esperado.count(p));
                const Linha& e = esperado[p];
                EXPECT_NEAR(s.FieldByName("QUANTIDADE").AsFloat(), e.qtd, 1e-9);
                EXPECT_NEAR(s.FieldByName("PESO").AsFloat(), e.peso, 1e-9);
                EXPECT_NEAR(s.FieldByName("VENDA_BRUTA").AsFloat(), e.bruta, 1e-9);
                EXPECT_NEAR(s.FieldByName("FRETE").AsFloat(), e.frete, 1e-9);
                EXPECT_NEAR(s.FieldByName("COMISSAO").AsFloat(), R(e.comissao, 3), 1e-9);
                EXPECT_NEAR(s.FieldByName("ICMS").AsFloat(), e.icms, 1e-9);
                EXPECT_NEAR(s.FieldByName("CUSTO_TOTAL").AsFloat(), R(e.custoTotal, 3), 1e-9);
                EXPECT_NEAR(s.FieldByName("TOTAL_VENDA_LIQUIDA").AsFloat(), R(e.liquida, 3), 1e-9);
                EXPECT_NEAR(s.FieldByName("CUSTO").AsFloat(), e.q == 0 || e.custoTotal == 0 ? 0 : R(R(e.custoTotal, 3) / e.q, 4), 1e-9);
                EXPECT_NEAR(s.FieldByName("PESO_MEDIO").AsFloat(), e.qtd == 0 ? 0 : R(e.peso / e.qtd, 3), 1e-9);
                liquidaGeral += R(e.liquida, 3);
            }
            s.First();
            EXPECT_NEAR(s.FieldByName("TOTAL_VENDA_LIQUIDA_GERAL").AsFloat(), R(liquidaGeral, 3), 1e-6);

            // The analytic layout's period totals of returns and bonus sales: one row, both units.
            f->rdgTipoRel->SetItemIndex(0);
            Imprime();
            ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVenda.get());
            db::Query& t = f->Q_Total->Query();
            ASSERT_EQ(t.RecordCount(), 1);
            Linha d{};
            for (const Linha& l : Devolucoes(opcao, apurar, true)) {
                d.qtd += l.qtd, d.peso += l.peso, d.bruta += l.bruta, d.frete += l.frete, d.comissao += l.comissao;
                d.icms += l.icms, d.custoTotal += R(l.custoTotal, 3), d.liquida += R(l.liquida, 3), d.desconto += l.desconto;
            }
            EXPECT_NEAR(t.FieldByName("QUANTIDADE_GERAL_D").AsFloat(), d.qtd, 1e-9);
            EXPECT_NEAR(t.FieldByName("PESO_GERAL_D").AsFloat(), d.peso, 1e-9);
            EXPECT_NEAR(t.FieldByName("VENDA_BRUTA_GERAL_D").AsFloat(), d.bruta, 1e-9);
            EXPECT_NEAR(t.FieldByName("FRETE_GERAL_D").AsFloat(), d.frete, 1e-9);
            EXPECT_NEAR(t.FieldByName("COMISSAO_GERAL_D").AsFloat(), d.comissao, 1e-9);
            EXPECT_NEAR(t.FieldByName("ICMS_GERAL_D").AsFloat(), d.icms, 1e-9);  // carried even with ICMS recovered
            EXPECT_NEAR(t.FieldByName("CUSTO_TOTAL_GERAL_D").AsFloat(), d.custoTotal, 1e-9);
            EXPECT_NEAR(t.FieldByName("TOTAL_VENDA_LIQUIDA_GERAL_D").AsFloat(), d.liquida, 1e-9);
            // Mixed units: the unit columns divide by quantity.
            EXPECT_NEAR(t.FieldByName("CUSTO_UNI_D").AsFloat(), R(d.custoTotal / d.qtd, 3), 1e-9);
            db::Query& r = f->Q_Relatorio->Query();
            EXPECT_NEAR(t.FieldByName("TOTAL_VENDA_LIQUIDA_GERAL_L").AsFloat(),
                        r.FieldByName("TOTAL_VENDA_LIQUIDA_GERAL").AsFloat() - d.liquida, 1e-6);
            EXPECT_NEAR(t.FieldByName("TOTAL_FRETE_GERAL_L").AsFloat(), r.FieldByName("FRETE_GERAL").AsFloat() - d.frete, 1e-6);
        }
}

// The returns query of the day: the return rows with the returns deductions, the bonus with net 0.
TEST_F(SalesNewFigures, ReturnsRowsAndTheBonusSale) {
    f->rdgTipoRel->SetItemIndex(1);
    Imprime();
    db::Query& d = f->Q_DevolucaoSintetico->Query();
    ASSERT_EQ(d.RecordCount(), 3);
    std::map<std::pair<std::string, int>, Linha> esperado;
    for (const Linha& l : Devolucoes(0, 0, false)) esperado[{l.produto == 9101 && l.qtd == 1 ? "99" : "D", l.produto}] = l;
    for (d.First(); !d.Eof(); d.Next()) {
        const auto chave = std::make_pair(d.FieldByName("TIPO_DEVOLUCAO").AsString(), static_cast<int>(d.FieldByName("CODIGO_PRODUTO").AsFloat()));
        SCOPED_TRACE(chave.first + " " + std::to_string(chave.second));
        ASSERT_TRUE(esperado.count(chave));
        const Linha& e = esperado[chave];
        EXPECT_NEAR(d.FieldByName("VENDA_BRUTA").AsFloat(), R(e.bruta, 3), 1e-9);
        EXPECT_NEAR(d.FieldByName("TOTAL_VENDA_LIQUIDA").AsFloat(), chave.first == "99" ? 0 : R(e.liquida, 3), 1e-9);
        EXPECT_EQ(d.FieldByName("DESCRICAO_TIPO").AsString(), chave.first == "99" ? "BONIFICAÇÃO" : "DEVOLUÇÃO");
    }
}

// The first invoice's term: two titles average 45.5 days, rounded; its two identical items both count.
TEST_F(SalesNewFigures, AverageTermAndIdenticalItems) {
    f->rdgTipoRel->SetItemIndex(0);
    f->cbAgruparDataFaturramento->SetChecked(true);
    Imprime();
    db::Query& r = f->Q_Relatorio->Query();
    bool viu = false;
    for (r.First(); !r.Eof(); r.Next()) {
        if (r.FieldByName("CODIGO_PRODUTO").AsFloat() == 9103 && r.FieldByName("CODIGO_QUEBRA").AsFloat() == 9001) {
            EXPECT_NEAR(r.FieldByName("QUANTIDADE").AsFloat(), 4, 1e-9);  // 2 + 2, the item in N3 has no fiscal row
            EXPECT_NEAR(r.FieldByName("PRAZO_MEDIO").AsFloat(), 46, 1e-9);
            viu = true;
        }
        EXPECT_EQ(r.FieldByName("DATA_FATURAMENTO").AsFloat(), kDia);
    }
    EXPECT_TRUE(viu);
}

}  // namespace

// The export invoice raised in dollars: its values count in reais at the quote of its billing day,
// and its cost (in reais) stays as it was.
TEST_F(SalesNewFigures, ADollarInvoiceCountsInReaisAtItsDaysQuote) {
    f->rdgTipoRel->SetItemIndex(0);
    f->rdgFormatoQuebra->SetItemIndex(0);  // by client: the export client's rows are its one invoice
    auto exporta = [this](const char* campo) {
        Imprime();
        db::Query& r = f->Q_Relatorio->Query();
        double soma = 0;
        for (r.First(); !r.Eof(); r.Next())
            if (r.FieldByName("CODIGO_QUEBRA").AsFloat() == 9002) soma += r.FieldByName(campo).AsFloat();
        return soma;
    };
    const double bruta = exporta("VENDA_BRUTA"), custo = exporta("CUSTO_TOTAL");
    ASSERT_GT(bruta, 0);
    conn->Execute("UPDATE DRAVO_VEN.NOTA_SAIDA SET CODIGO_INDICE = 2 WHERE SEQUENCIAL_NOTA_SAIDA = 9002");
    conn->Execute("DELETE FROM DRAVO_FIN.COTACAO_INDICE WHERE CODIGO_INDICE = 2 AND DATA = :d", {{"d", rtl::Variant::FromDate(kDia)}});
    conn->Execute("INSERT INTO DRAVO_FIN.COTACAO_INDICE (CODIGO_INDICE, DATA, VALOR) VALUES (2, :d, 5)", {{"d", rtl::Variant::FromDate(kDia)}});
    EXPECT_NEAR(exporta("VENDA_BRUTA"), bruta * 5, 1e-3 * 5);
    EXPECT_NEAR(exporta("CUSTO_TOTAL"), custo, 1e-9);
}

// An invoice whose currency has no quote up to its billing day cannot be taken in reais: the run
// stops naming the currency and that day, instead of counting its quantity with no value. A quote
// after the day is none; one on it converts; a cancelled invoice stops nothing.
TEST_F(SalesNewFigures, AnInvoiceCurrencyWithoutAQuoteUpToItsDayStopsTheRun) {
    f->rdgTipoRel->SetItemIndex(0);
    f->rdgFormatoQuebra->SetItemIndex(0);
    auto exporta = [this] {
        Imprime();
        db::Query& r = f->Q_Relatorio->Query();
        double soma = 0;
        for (r.First(); !r.Eof(); r.Next())
            if (r.FieldByName("CODIGO_QUEBRA").AsFloat() == 9002) soma += r.FieldByName("VENDA_BRUTA").AsFloat();
        return soma;
    };
    const double bruta = exporta();
    ASSERT_GT(bruta, 0);
    const std::string mensagem = "Moeda 5 sem cotação até " + rtl::FormatDateTime("dd/mm/yyyy", kDia) + ": cadastre a cotação.";
    conn->Execute("INSERT INTO DRAVO_FIN.INDICE (CODIGO_INDICE, CIFRA, DESCRICAO) VALUES (5, 'L$', 'LIBRA')");
    conn->Execute("UPDATE DRAVO_VEN.NOTA_SAIDA SET CODIGO_INDICE = 5 WHERE SEQUENCIAL_NOTA_SAIDA = 9002");
    ASSERT_NO_FATAL_FAILURE(Recusa(f->B_Visualiza, mensagem, ""));
    conn->Execute("INSERT INTO DRAVO_FIN.COTACAO_INDICE (CODIGO_INDICE, DATA, VALOR) VALUES (5, :d, 7)", {{"d", rtl::Variant::FromDate(kDia + 1)}});
    ASSERT_NO_FATAL_FAILURE(Recusa(f->B_Imprime, mensagem, ""));
    conn->Execute("INSERT INTO DRAVO_FIN.COTACAO_INDICE (CODIGO_INDICE, DATA, VALOR) VALUES (5, :d, 7)", {{"d", rtl::Variant::FromDate(kDia)}});
    EXPECT_NEAR(exporta(), bruta * 7, 1e-3 * 7);
    conn->Execute("DELETE FROM DRAVO_FIN.COTACAO_INDICE WHERE CODIGO_INDICE = 5");
    conn->Execute("UPDATE DRAVO_VEN.NOTA_SAIDA SET SITUACAO_NOTA = 'C' WHERE SEQUENCIAL_NOTA_SAIDA = 9002");
    EXPECT_EQ(exporta(), 0);
    EXPECT_NE(f->RelatorioEscolhido, nullptr);
}

namespace {

// The new edition's layouts mark their totals as the columns they print under ask, and load.
TEST(SalesNewLayoutMarksTest, TotalsAreMarkedUnderTheSummedColumnsOfEveryLayout) {
    sales_new::RegistraLayouts();
    for (const char* nome : {"PPR_ResultadoVenda", "PPR_ResultadoVendaSintetico", "PPR_ResultadoVendaSinteticoCliente",
                             "ppReportDevAnalitico", "ppReportDevSintetico", "ppReportDevSinteticoCliente"}) {
        SCOPED_TRACE(nome);
        std::unique_ptr<report::Report> r;
        ASSERT_NO_THROW(r = report::Report::Load(std::string("Novo_") + nome));
        size_t conferidas = 0;
        const auto erros = linhas_total::TotaisMalMarcados(*r, &conferidas);
        EXPECT_TRUE(erros.empty()) << pagecheck::Report(erros);
        EXPECT_GE(conferidas, 10u) << "the footers' figures were compared with their columns";
    }
}

}  // namespace
