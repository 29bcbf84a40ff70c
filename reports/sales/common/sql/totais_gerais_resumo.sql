-- All-rows totals of the grouped rows g for the summary and returns texts, which list the accessory
-- expenses (named by DESPESAS) before the average weight; LIQUIDA is the net column summed, FIM ","
-- unless the select list ends here; TOTAIS_JANELA the partition (all rows unless a text sets it).
--@padrao TOTAIS_JANELA
--@fim
--@fragmento janela_quantidades JANELA={{TOTAIS_JANELA}} SUFIXO=_GERAL
--@fragmento janela_valores JANELA={{TOTAIS_JANELA}} SUFIXO=_GERAL
SUM(g.DESPESAS_ACESSORIAS) OVER ({{TOTAIS_JANELA}}) {{DESPESAS}},
CASE WHEN SUM(g.QUANTIDADE) OVER ({{TOTAIS_JANELA}}) = 0 THEN 0 ELSE ROUND(SUM(g.PESO) OVER ({{TOTAIS_JANELA}}) / SUM(g.QUANTIDADE) OVER ({{TOTAIS_JANELA}}), 2) END PESO_MEDIO_GERAL,
SUM(g.{{LIQUIDA}}) OVER ({{TOTAIS_JANELA}}) TOTAL_VENDA_LIQUIDA_GERAL{{FIM}}
