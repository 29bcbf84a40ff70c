-- The unit price and the payment term of a window of the detailed statement's grouped rows g,
-- recomputed from the window's totals: JANELA is the partition ("" for all rows), SUFIXO the
-- column suffix; the groups carry their terms' sum and count and their price scale.
-- SOBRE is the window of each sum (OVER the JANELA), empty where a GROUP BY sums the rows.
--@padrao SOBRE
 OVER ({{JANELA}})
--@fim
CASE WHEN SUM(g.UNIDADES){{SOBRE}} = 0 THEN 0
     ELSE ROUND(SUM(g.VENDA_BRUTA){{SOBRE}} / SUM(g.UNIDADES){{SOBRE}}, MAX(g.ESCALA_PRECO){{SOBRE}}) END PRECO_VENDA{{SUFIXO}},
CASE WHEN SUM(g.PRAZO_CONTA){{SOBRE}} = 0 THEN NULL
     ELSE SUM(g.PRAZO_SOMA){{SOBRE}} / SUM(g.PRAZO_CONTA){{SOBRE}} END PRAZO{{SUFIXO}},
