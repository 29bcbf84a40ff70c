-- Window sums closing a level: accessory expenses, the net column LIQUIDA and the result,
-- with FIM "," unless this is the select list's end.
-- SOBRE is the window of each sum (OVER the JANELA), empty where a GROUP BY sums the rows.
--@padrao SOBRE
 OVER ({{JANELA}})
--@fim
SUM(g.DESPESAS_ACESSORIAS){{SOBRE}} DESPESAS_ACESSORIAS{{SUFIXO}},
SUM(g.{{LIQUIDA}}){{SOBRE}} TOTAL_VENDA_LIQUIDA{{SUFIXO}},
SUM(ROUND(g.TOTAL_VENDA_LIQUIDA, 2) - g.CUSTO_TOTAL){{SOBRE}} APURACAO{{SUFIXO}}{{FIM}}
