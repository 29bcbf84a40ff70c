-- The group rows summed over a window (JANELA: its PARTITION BY, empty for the whole result),
-- the columns named by NIVEL; ACESSORIAS and LIQUIDA name the two whose layouts read them otherwise.
-- SOMA_LIQUIDA is the net column summed: VENDA_LIQUIDA_ITENS, the items' nets each rounded, gives
-- one overall net whatever the grouping of the rows.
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
SUM(g.QUANTIDADE) OVER ({{JANELA}}) QUANTIDADE_{{NIVEL}},
SUM(g.PESO) OVER ({{JANELA}}) PESO_{{NIVEL}},
SUM(g.VENDA_BRUTA) OVER ({{JANELA}}) VENDA_BRUTA_{{NIVEL}},
SUM(g.FRETE) OVER ({{JANELA}}) FRETE_{{NIVEL}},
SUM(g.COMISSAO) OVER ({{JANELA}}) COMISSAO_{{NIVEL}},
SUM(g.ICMS) OVER ({{JANELA}}) ICMS_{{NIVEL}},
SUM(g.STIPI) OVER ({{JANELA}}) STIPI_{{NIVEL}},
SUM(g.PIS_COFINS) OVER ({{JANELA}}) PIS_COFINS_{{NIVEL}},
SUM(g.DESCONTO) OVER ({{JANELA}}) DESCONTO_{{NIVEL}},
SUM(g.CUSTO_TOTAL) OVER ({{JANELA}}) CUSTO_TOTAL_{{NIVEL}},
SUM(g.APURACAO) OVER ({{JANELA}}) APURACAO_{{NIVEL}},
SUM(g.LUCRO_TOTAL) OVER ({{JANELA}}) LUCRO_TOTAL_{{NIVEL}},
SUM(g.DESPESA_FIXA) OVER ({{JANELA}}) DESPESA_FIXA_{{NIVEL}},
SUM(g.DESPESAS_ACESSORIAS) OVER ({{JANELA}}) {{ACESSORIAS}},
ROUND(SUM(g.{{SOMA_LIQUIDA}}) OVER ({{JANELA}}), 3) {{LIQUIDA}}{{FIM}}
