-- Window sums of the money columns of the grouped rows g, gross to discount: JANELA is the
-- partition ("" for all rows), SUFIXO the column suffix.
-- SOBRE is the window of each sum (OVER the JANELA), empty where a GROUP BY sums the rows.
--@padrao SOBRE
 OVER ({{JANELA}})
--@fim
SUM(g.VENDA_BRUTA){{SOBRE}} VENDA_BRUTA{{SUFIXO}},
SUM(g.FRETE){{SOBRE}} FRETE{{SUFIXO}},
SUM(g.COMISSAO){{SOBRE}} COMISSAO{{SUFIXO}},
SUM(g.ICMS){{SOBRE}} ICMS{{SUFIXO}},
SUM(g.STIPI){{SOBRE}} STIPI{{SUFIXO}},
SUM(g.PIS_COFINS){{SOBRE}} PIS_COFINS{{SUFIXO}},
SUM(g.DESCONTO){{SOBRE}} DESCONTO{{SUFIXO}},
