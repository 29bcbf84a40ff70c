-- Window sums of the grouped rows g over one level, cost to discount: JANELA is the partition
-- ("" for all rows), SUFIXO the column suffix.
--@fragmento janela_quantidades
CASE WHEN SUM(g.QUANTIDADE) OVER ({{JANELA}}) = 0 THEN 0 ELSE ROUND(SUM(g.PESO) OVER ({{JANELA}}) / SUM(g.QUANTIDADE) OVER ({{JANELA}}), 2) END PESO_MEDIO{{SUFIXO}},
--@fragmento janela_valores
