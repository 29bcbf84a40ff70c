-- The unit price and the payment term of a window of the detailed statement's grouped rows g,
-- recomputed from the window's totals: JANELA is the partition ("" for all rows), SUFIXO the
-- column suffix; the groups carry their terms' sum and count and their price scale.
CASE WHEN SUM(g.UNIDADES) OVER ({{JANELA}}) = 0 THEN 0
     ELSE ROUND(SUM(g.VENDA_BRUTA) OVER ({{JANELA}}) / SUM(g.UNIDADES) OVER ({{JANELA}}), MAX(g.ESCALA_PRECO) OVER ({{JANELA}})) END PRECO_VENDA{{SUFIXO}},
CASE WHEN SUM(g.PRAZO_CONTA) OVER ({{JANELA}}) = 0 THEN NULL
     ELSE SUM(g.PRAZO_SOMA) OVER ({{JANELA}}) / SUM(g.PRAZO_CONTA) OVER ({{JANELA}}) END PRAZO{{SUFIXO}},
