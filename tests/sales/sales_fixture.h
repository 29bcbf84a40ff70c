// The fixture of the sales-statement tests: a small seeded demo database in a temporary folder,
// the standard form over it inside a transaction rolled back after each test, the presses of its
// buttons as the application runs them, and hand-made invoices for figures worked out by hand.
#pragma once

#include <filesystem>
#include <string>

#include "frame/data/U_RotinasBanco.h"
#include "platform/db/connection.h"
#include "reports/sales/standard/U_RDemonstrativoResultadoVendaFaturamento.h"
#include "tests/support/data_sql.h"
#include "tests/support/sales_form_test.h"

// One outbound invoice with one item: the invoice's sequence is also its number, item and order.
struct NotaTeste {
    int seq, categoria, moeda;
    double qtd, peso, valor, comissao, frete, icms, st, ipi, pis, cofins, desconto, desp;
    double cliente = 0;  // 0: the first customer
};

namespace fs = std::filesystem;

class SalesTest : public SalesFormTest<TF_RDemonstrativoResultadoVendaFaturamento> {
protected:
    SalesTest() : SalesFormTest("vendas.pdf") {}
    static void SetUpTestSuite() { CreateSalesDb("sales", 40); }

    // Inserts one invoice of company 1 on `dia` for `produto`.
    void InsereNota(const NotaTeste& n, double dia, double produto) {
        const std::string cliente = n.cliente ? std::to_string(static_cast<long long>(n.cliente)) : "(SELECT MIN(CODIGO_CLIENTE) FROM DRAVO_FIN.CLIENTE)";
        conn->Execute("INSERT INTO DRAVO_VEN.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                      "DATA_EMISSAO, DATA_FATURAMENTO, CODIGO_CLIENTE, CODIGO_REPRESENTANTE, SEQUENCIAL_PEDIDO, SEQUENCIAL_CATEGORIA_PEDIDO, "
                      "CODIGO_INDICE, SITUACAO_NOTA) VALUES (:s, 1, :s, '1', :d, :d, "
                      "" + cliente + ", (SELECT MIN(CODIGO_REPRESENTANTE) FROM DRAVO_FIN.REPRESENTANTE), "
                      ":s, :c, :m, 'N')",
                      {{"s", rtl::Variant(n.seq)}, {"d", rtl::Variant::FromDate(dia)}, {"c", rtl::Variant(n.categoria)}, {"m", rtl::Variant(n.moeda)}});
        conn->Execute("INSERT INTO DRAVO_VEN.ITEM_NOTA_SAIDA (ID_ITEM_NOTA, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, QUANTIDADE_UNITARIA, "
                      "QUANTIDADE_PESO, VALOR_PRODUTO_ITEM, COMISSAO, VALOR_FRETE, VALOR_ICMS, ICMS_ST, VALOR_IPI, VALOR_PIS, VALOR_COFINS, "
                      "DESCONTO_ITEM, DESPESAS_ACESSORIAS) VALUES (:s, :s, :p, :q, :w, :v, :co, :f, :i, :st, :ipi, :pis, :cof, :de, :da)",
                      {{"s", rtl::Variant(n.seq)}, {"p", rtl::Variant(produto)}, {"q", rtl::Variant(n.qtd)}, {"w", rtl::Variant(n.peso)},
                       {"v", rtl::Variant(n.valor)}, {"co", rtl::Variant(n.comissao)}, {"f", rtl::Variant(n.frete)}, {"i", rtl::Variant(n.icms)},
                       {"st", rtl::Variant(n.st)}, {"ipi", rtl::Variant(n.ipi)}, {"pis", rtl::Variant(n.pis)}, {"cof", rtl::Variant(n.cofins)},
                       {"de", rtl::Variant(n.desconto)}, {"da", rtl::Variant(n.desp)}});
    }
};

