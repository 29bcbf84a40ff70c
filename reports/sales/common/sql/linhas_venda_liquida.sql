-- The sales rows b with their units, total cost and net sales (the standard deduction set), and
-- VENDA_LIQUIDA3, each row's net rounded alone, as the rows r the grouping texts sum.
FROM (SELECT v.*, ROUND(ROUND(v.VENDA_LIQUIDA, 3), v.ESCALA) VENDA_LIQUIDA3
        FROM (SELECT b.*,
                     --@fragmento unidades_custo_total
                          ELSE b.VENDA_BRUTA - b.FRETE - (b.COMISSAO + b.ICMS + b.PIS_COFINS + b.STIPI + b.DESCONTO + b.DESPESAS_ACESSORIAS) END VENDA_LIQUIDA
                FROM (
                      --@fragmento vendas_linhas
                      ) b) v) r
