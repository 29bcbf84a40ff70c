-- Window sums of cost, quantity and weight of the grouped rows g: JANELA is the partition
-- ("" for all rows), SUFIXO the column suffix.
SUM(g.CUSTO_TOTAL) OVER ({{JANELA}}) CUSTO_TOTAL{{SUFIXO}},
SUM(g.QUANTIDADE) OVER ({{JANELA}}) QUANTIDADE{{SUFIXO}},
SUM(g.PESO) OVER ({{JANELA}}) PESO{{SUFIXO}},
