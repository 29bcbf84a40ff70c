// The net lines the statement works out in C++ from fetched totals, on a day whose one item sells
// for 0.6 with 0.1 of commission, 0.2 of freight and 0.3 of ICMS: in decimal the net sale, the
// margin and its percentage are 0, where binary sums leave -1.1e-16 behind.
#include <string>

#include "tests/sales_new/sales_new_fixture.h"

namespace {

constexpr double kDiaDecimal = 46510;  // after the seeded calendar

class SalesNewDecimal : public SalesNewTest {
protected:
    void SetUp() override {
        SalesNewTest::SetUp();
        conn->Execute("INSERT INTO DRAVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, NOME_FANTAZIA, UF) "
                      "VALUES (9011, 'Cliente Decimal Ltda', 'Decimal', 'PR')");
        conn->Execute("INSERT INTO DRAVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, SEQUENCIAL_LINHA, CODIGO_MATERIAL, "
                      "CODIGO_UNIDADE_MEDIDA, ATIVO) VALUES (9111, '9111', 'Produto decimal', 1, 9111, 'CX', 1)");
        conn->Execute("INSERT INTO DRAVO_VEN.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                      "DATA_EMISSAO, DATA_FATURAMENTO, CODIGO_CLIENTE, CODIGO_REPRESENTANTE, SEQUENCIAL_PEDIDO, SEQUENCIAL_CATEGORIA_PEDIDO, "
                      "CODIGO_INDICE, SEQUENCIAL_ROMANEIO, ESTADO_EMISSAO, SITUACAO_NOTA) VALUES (9011, 1, 9011, '1', :d, :d, 9011, "
                      "(SELECT MIN(CODIGO_REPRESENTANTE) FROM DRAVO_FIN.REPRESENTANTE), NULL, 1, 1, NULL, 'PR', 'N')",
                      {{"d", rtl::Variant::FromDate(kDiaDecimal)}});
        conn->Execute("INSERT INTO DRAVO_VEN.ITEM_NOTA_SAIDA (ID_ITEM_NOTA, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, QUANTIDADE_UNITARIA, "
                      "QUANTIDADE_PESO, VALOR_PRODUTO_ITEM, COMISSAO, VALOR_FRETE, VALOR_FRETE_NOTA, VALOR_ICMS, VALOR_CUSTO_ICMS, "
                      "VALOR_FUNDERSUL, VALOR_RETENCAO, ICMS_ST, VALOR_IPI, VALOR_PIS, VALOR_COFINS, DESCONTO_ITEM, DESCONTO_CONTRATUAL, "
                      "DESPESAS_ACESSORIAS) VALUES (9811, 9011, 9111, 1, 1, 0.6, 0.1, 0.2, 0, 0.3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
        conn->Execute("INSERT INTO DRAVO_NFE.ITEM_NOTA (ID_ITEM_NOTA, CFOP) VALUES (9811, 5102)");
        Painel();
        f->cxDataInicial->SetDate(kDiaDecimal);
        f->cxDataFinal->SetDate(kDiaDecimal);
        f->CHK_RecuperaICMS->SetChecked(false);
        f->cbAgruparDataFaturramento->SetChecked(true);  // the analytic layout nets the day in its date footer
    }
};

// The fetched totals are the item's, so what the net line makes of them is the C++ side's alone.
TEST_F(SalesNewDecimal, NetSaleMarginAndPercentageOfAZeroNetAreZero) {
    struct Caso {
        int layout;
        const char *bruta, *comissao, *frete, *icms, *liquida, *margem, *perc;
    };
    const Caso casos[] = {
        {0, "vVendaBrutaLiq", "vComissaoLiquida", "vFreteLiquido", "vIcmsLiquido", "vVendaLiquida", "vMargemContrib", "vPercMargemContrib"},
        {1, "vVendaBrutaSint", "vComissaoSint", "vValorFreteLiquidoSint", "vIcmsSint", "vVendaLiqSint", nullptr, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE("layout " + std::to_string(c.layout));
        f->rdgTipoRel->SetItemIndex(c.layout);
        Imprime();
        report::Report* r = f->RelatorioEscolhido;
        ASSERT_NE(r, nullptr);
        auto v = [&](const char* nome) { return r->Variable(nome).value.ToDouble(); };
        // The figures the net line is made of, as fetched.
        ASSERT_EQ(v(c.bruta), 0.6);
        ASSERT_EQ(v(c.comissao), 0.1);
        ASSERT_EQ(v(c.frete), 0.2);
        ASSERT_EQ(v(c.icms), 0.3);
        EXPECT_EQ(v(c.liquida), 0.0);
        if (c.margem) {
            EXPECT_EQ(v(c.margem), 0.0);  // no cost: the margin is the net sale
        }
        if (c.perc) {
            EXPECT_EQ(v(c.perc), 0.0);
        }
        // A zero net never prints with a sign.
        EXPECT_EQ(Textos().find("-0,00"), std::string::npos);
    }
}

}  // namespace
