-- Window sums closing a level: accessory expenses, the net column LIQUIDA and the result,
-- with FIM "," unless this is the select list's end. A total's margin is its own printed net less
-- its own printed cost (each at 2 places), never a sum of the rows' margins.
-- SOBRE is the window of each sum (OVER the JANELA), empty where a GROUP BY sums the rows.
--@padrao SOBRE
 OVER ({{JANELA}})
--@fim
SUM(g.DESPESAS_ACESSORIAS){{SOBRE}} DESPESAS_ACESSORIAS{{SUFIXO}},
SUM(g.{{LIQUIDA}}){{SOBRE}} TOTAL_VENDA_LIQUIDA{{SUFIXO}},
ROUND(SUM(g.{{LIQUIDA}}){{SOBRE}}, 2) - ROUND(SUM(g.CUSTO_TOTAL){{SOBRE}}, 2) APURACAO{{SUFIXO}}{{FIM}}
