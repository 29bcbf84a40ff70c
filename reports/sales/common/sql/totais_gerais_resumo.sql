-- All-rows totals of the grouped rows g for the summary and returns texts, which list the accessory
-- expenses (named by DESPESAS) before the average weight; LIQUIDA is the net column summed, FIM ","
-- unless the select list ends here.
--@fragmento janela_quantidades JANELA= SUFIXO=_GERAL
--@fragmento janela_valores JANELA= SUFIXO=_GERAL
SUM(g.DESPESAS_ACESSORIAS) OVER () {{DESPESAS}},
CASE WHEN SUM(g.QUANTIDADE) OVER () = 0 THEN 0 ELSE ROUND(SUM(g.PESO) OVER () / SUM(g.QUANTIDADE) OVER (), 2) END PESO_MEDIO_GERAL,
SUM(g.{{LIQUIDA}}) OVER () TOTAL_VENDA_LIQUIDA_GERAL{{FIM}}
