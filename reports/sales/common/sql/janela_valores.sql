-- Window sums of the money columns of the grouped rows g, gross to discount: JANELA is the
-- partition ("" for all rows), SUFIXO the column suffix.
SUM(g.VENDA_BRUTA) OVER ({{JANELA}}) VENDA_BRUTA{{SUFIXO}},
SUM(g.FRETE) OVER ({{JANELA}}) FRETE{{SUFIXO}},
SUM(g.COMISSAO) OVER ({{JANELA}}) COMISSAO{{SUFIXO}},
SUM(g.ICMS) OVER ({{JANELA}}) ICMS{{SUFIXO}},
SUM(g.STIPI) OVER ({{JANELA}}) STIPI{{SUFIXO}},
SUM(g.PIS_COFINS) OVER ({{JANELA}}) PIS_COFINS{{SUFIXO}},
SUM(g.DESCONTO) OVER ({{JANELA}}) DESCONTO{{SUFIXO}},
