-- Window sums closing a level: accessory expenses, the net column LIQUIDA and the result,
-- with FIM "," unless this is the select list's end.
SUM(g.DESPESAS_ACESSORIAS) OVER ({{JANELA}}) DESPESAS_ACESSORIAS{{SUFIXO}},
SUM(g.{{LIQUIDA}}) OVER ({{JANELA}}) TOTAL_VENDA_LIQUIDA{{SUFIXO}},
SUM(ROUND(g.TOTAL_VENDA_LIQUIDA, 2) - g.CUSTO_TOTAL) OVER ({{JANELA}}) APURACAO{{SUFIXO}}{{FIM}}
