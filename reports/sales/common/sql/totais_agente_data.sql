-- The totals of the grouped rows g per agent within a billing date (ta) and per date (td), each a
-- GROUP BY of g joined back to its rows; colunas_agente_data lists them under the names the
-- statements' layouts read. An agent missing on the invoice totals as one agent, -1. Each margin
-- is the level's printed net less its printed cost.
JOIN (SELECT g.DATA_FATURAMENTO, NVL(g.CODIGO_REPRESENTANTE, -1) CODIGO_REPRESENTANTE,
             --@fragmento somas_janela_quebrada SOBRE= SUFIXO=_GERAL_AGENTE
             --@fragmento janela_preco_prazo SOBRE= SUFIXO=_GERAL_AGENTE
             SUM(g.DESPESAS_ACESSORIAS) DESPESAS_ACESSORIAS_GERAL_AGENTE,
             SUM(g.TOTAL_VENDA_LIQUIDA) TOTAL_VENDA_LIQUIDA_AGENTE,
             ROUND(SUM(g.TOTAL_VENDA_LIQUIDA), 2) - ROUND(SUM(g.CUSTO_TOTAL), 2) APURACAO_GERAL_AGENTE
        FROM g
       GROUP BY g.DATA_FATURAMENTO, g.CODIGO_REPRESENTANTE) ta
  ON ta.DATA_FATURAMENTO = g.DATA_FATURAMENTO AND ta.CODIGO_REPRESENTANTE = NVL(g.CODIGO_REPRESENTANTE, -1)
JOIN (SELECT g.DATA_FATURAMENTO,
             --@fragmento somas_janela_quebrada SOBRE= SUFIXO=_GERAL_DATA
             --@fragmento janela_preco_prazo SOBRE= SUFIXO=_GERAL_DATA
             SUM(g.DESPESAS_ACESSORIAS) DESP_ACESSORIAS_GERAL_DATA,
             SUM(g.TOTAL_VENDA_LIQUIDA) TOTAL_VENDA_LIQUIDA_DATA,
             ROUND(SUM(g.TOTAL_VENDA_LIQUIDA), 2) - ROUND(SUM(g.CUSTO_TOTAL), 2) APURACAO_GERAL_DATA
        FROM g
       GROUP BY g.DATA_FATURAMENTO) td
  ON td.DATA_FATURAMENTO = g.DATA_FATURAMENTO
