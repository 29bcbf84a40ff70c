-- The group rows summed over a window (JANELA: its PARTITION BY, empty for the whole result),
-- the columns named by NIVEL; ACESSORIAS and LIQUIDA name the two whose layouts read them otherwise.
-- SOMA_LIQUIDA is the net column summed: VENDA_LIQUIDA_ITENS, the items' nets each rounded, gives
-- one overall net whatever the grouping of the rows. SOBRE is the window of each sum (OVER the
-- JANELA), empty where a GROUP BY sums the rows. A level's margin APURACAO is its own printed net
-- less its own cost (each at 3 places), not a sum of its rows' margins.
--@padrao SOBRE
 OVER ({{JANELA}})
--@fim
--@padrao ACESSORIAS
DESPESAS_ACESSORIAS_{{NIVEL}}
--@fim
--@padrao LIQUIDA
TOTAL_VENDA_LIQUIDA_{{NIVEL}}
--@fim
--@padrao FIM
--@fim
--@padrao SOMA_LIQUIDA
TOTAL_VENDA_LIQUIDA
--@fim
SUM(g.QUANTIDADE){{SOBRE}} QUANTIDADE_{{NIVEL}},
SUM(g.PESO){{SOBRE}} PESO_{{NIVEL}},
SUM(g.VENDA_BRUTA){{SOBRE}} VENDA_BRUTA_{{NIVEL}},
SUM(g.FRETE){{SOBRE}} FRETE_{{NIVEL}},
SUM(g.COMISSAO){{SOBRE}} COMISSAO_{{NIVEL}},
SUM(g.ICMS){{SOBRE}} ICMS_{{NIVEL}},
SUM(g.STIPI){{SOBRE}} STIPI_{{NIVEL}},
SUM(g.PIS_COFINS){{SOBRE}} PIS_COFINS_{{NIVEL}},
SUM(g.DESCONTO){{SOBRE}} DESCONTO_{{NIVEL}},
SUM(g.CUSTO_TOTAL){{SOBRE}} CUSTO_TOTAL_{{NIVEL}},
ROUND(SUM(g.{{SOMA_LIQUIDA}}){{SOBRE}}, 3) - ROUND(SUM(g.CUSTO_TOTAL){{SOBRE}}, 3) APURACAO_{{NIVEL}},
SUM(g.LUCRO_TOTAL){{SOBRE}} LUCRO_TOTAL_{{NIVEL}},
SUM(g.DESPESA_FIXA){{SOBRE}} DESPESA_FIXA_{{NIVEL}},
SUM(g.DESPESAS_ACESSORIAS){{SOBRE}} {{ACESSORIAS}},
ROUND(SUM(g.{{SOMA_LIQUIDA}}){{SOBRE}}, 3) {{LIQUIDA}}{{FIM}}
