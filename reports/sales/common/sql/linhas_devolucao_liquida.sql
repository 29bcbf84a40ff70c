-- The returns rows b with their units, total cost, the returns net (no ST/IPI or discount) and
-- VENDA_LIQUIDA3, the net with the sales deduction set, as the rows r the grouping texts sum.
FROM (SELECT b.*,
             --@fragmento unidades_custo_total
                  ELSE b.VENDA_BRUTA - b.FRETE - (b.COMISSAO + b.ICMS + b.PIS_COFINS + b.DESPESAS_ACESSORIAS) END VENDA_LIQUIDA,
             ROUND(ROUND(CASE WHEN DECODE(b.UNIDADE, 'KG', b.PESO, b.QUANTIDADE) = 0 THEN 0
                              WHEN b.VENDA_BRUTA = 0 THEN 0 - b.FRETE
                              ELSE b.VENDA_BRUTA - b.FRETE - (b.COMISSAO + b.ICMS + b.PIS_COFINS + b.STIPI + b.DESCONTO + b.DESPESAS_ACESSORIAS) END, 3), b.ESCALA) VENDA_LIQUIDA3
        FROM (
              --@fragmento devolucoes_linhas
              ) b) r
