-- Returns and bonus sales per product and type, with the type and whole-result totals, for the
-- period bound: one day, or the returns-only layout's whole period.
--@valor COLUNAS_DEVOLUCAO
       TO_CHAR(:QUEBRA) P_QUEBRA,
--@fim
--@fragmento novo_devolucao_tipo
