-- Window sums of cost, quantity and weight of the grouped rows g: JANELA is the partition
-- ("" for all rows), SUFIXO the column suffix.
-- SOBRE is the window of each sum (OVER the JANELA), empty where a GROUP BY sums the rows.
--@padrao SOBRE
 OVER ({{JANELA}})
--@fim
SUM(g.CUSTO_TOTAL){{SOBRE}} CUSTO_TOTAL{{SUFIXO}},
SUM(g.QUANTIDADE){{SOBRE}} QUANTIDADE{{SUFIXO}},
SUM(g.PESO){{SOBRE}} PESO{{SUFIXO}},
