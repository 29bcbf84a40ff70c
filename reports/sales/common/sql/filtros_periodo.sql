-- The period, the permitted and listed companies, the product lines, the price tables and the
-- agent. FILTRO_LINHA and FILTRO_TABELA are slots for editions that filter otherwise.
--@padrao FILTRO_LINHA
AND (:sequencial_linha = 0 OR rvf.SEQUENCIAL_LINHA IN (SELECT k5.NUMERO FROM DRAVO.CLAUSULA_IN k5 WHERE k5.CHAVE = 5))
--@fim
--@padrao FILTRO_TABELA
AND (:TabelaPreco = 0 OR rvf.SEQUENCIAL_TABELA_PRECO IN (SELECT k4.NUMERO FROM DRAVO.CLAUSULA_IN k4 WHERE k4.CHAVE = 4))
--@fim
AND rvf.DATA_FATURAMENTO BETWEEN TRUNC(:p_data_inicial) AND TRUNC(TO_DATE(:p_data_final)) + 0.99999
AND rvf.CODIGO_EMPRESA IN (SELECT ep.CODIGO_EMPRESA FROM DRAVO.EMPRESAS_PERMITIDAS ep)
AND (:Empresa = 0 OR rvf.CODIGO_EMPRESA IN (SELECT k2.NUMERO FROM DRAVO.CLAUSULA_IN k2 WHERE k2.CHAVE = 2))
{{FILTRO_LINHA}}
{{FILTRO_TABELA}}
AND (:p_codigo_representante = 0 OR NVL(rvf.CODIGO_REPRESENTANTE, 0) = :p_codigo_representante)
