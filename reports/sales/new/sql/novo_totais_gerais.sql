-- The whole-result columns every layout prints: the per-unit values and the profit and margin
-- percentages of all the rows.
--@fragmento novo_unitarios NIVEL=GERAL
CASE WHEN w.VENDA_BRUTA_GERAL = 0 THEN 0 ELSE w.APURACAO_GERAL / w.VENDA_BRUTA_GERAL * 100 END PERCENTUAL_LUCRO_TOTAL_GERAL,
CASE WHEN w.VENDA_BRUTA_GERAL = 0 THEN 0 ELSE ROUND(w.APURACAO_GERAL / w.VENDA_BRUTA_GERAL * 100, 2) END PERC_MARGEM,
