-- Window sums of the grouped rows g over one level, cost to discount: JANELA is the partition
-- ("" for all rows), SUFIXO the column suffix.
-- SOBRE is the window of each sum (OVER the JANELA), empty where a GROUP BY sums the rows.
--@padrao SOBRE
 OVER ({{JANELA}})
--@fim
--@fragmento janela_quantidades
CASE WHEN SUM(g.QUANTIDADE){{SOBRE}} = 0 THEN 0 ELSE ROUND(SUM(g.PESO){{SOBRE}} / SUM(g.QUANTIDADE){{SOBRE}}, 2) END PESO_MEDIO{{SUFIXO}},
--@fragmento janela_valores
