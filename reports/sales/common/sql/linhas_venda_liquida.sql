-- The sales rows b with their units, total cost and net sales (the standard deduction set), as
-- the rows r the grouping texts sum.
FROM (SELECT b.*,
             --@fragmento unidades_custo_total
                  ELSE b.VENDA_BRUTA - b.FRETE - (b.COMISSAO + b.ICMS + b.PIS_COFINS + b.STIPI + b.DESCONTO + b.DESPESAS_ACESSORIAS) END VENDA_LIQUIDA
        FROM (
              --@fragmento vendas_linhas
              ) b) r
