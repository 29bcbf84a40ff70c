-- Returns and bonus sales per product and type, with the type and whole-result totals; the
-- analytic layout opens it for one billing day at a time.
--@valor COLUNAS_DEVOLUCAO
       TO_CHAR(:QUEBRA) P_QUEBRA,
--@fim
--@fragmento novo_devolucao_tipo
