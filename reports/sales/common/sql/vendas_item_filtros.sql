--@padrao VENDAS_FILTRO_LINHA
(:sequencial_linha = 0 OR rvf.SEQUENCIAL_LINHA IN (SELECT k5.NUMERO FROM DRAVO.CLAUSULA_IN k5 WHERE k5.CHAVE = 5))
--@fim
--@padrao VENDAS_FILTRO_TABELA
(:TabelaPreco = 0 OR rvf.SEQUENCIAL_TABELA_PRECO IN (SELECT k4.NUMERO FROM DRAVO.CLAUSULA_IN k4 WHERE k4.CHAVE = 4))
--@fim
--@padrao VENDAS_FILTROS_COMERCIAIS
(:sequencial_regiao_venda = 0 OR NVL(rvf.SEQUENCIAL_REGIAO_VENDA, 0) = :sequencial_regiao_venda)
AND (:sequencial_tipo_cliente = 0 OR NVL(rvf.SEQUENCIAL_TIPO_CLIENTE, 0) = :sequencial_tipo_cliente)
AND (:categoria_saida = 0 OR NVL(rvf.CATEGORIA_SAIDA, 0) = :categoria_saida)
--@fim
AND rvf.DATA_FATURAMENTO BETWEEN TRUNC(:p_data_inicial) AND TRUNC(TO_DATE(:p_data_final)) + 0.99999
AND rvf.CODIGO_EMPRESA IN (SELECT ep.CODIGO_EMPRESA FROM DRAVO.EMPRESAS_PERMITIDAS ep)
AND (:Empresa = 0 OR rvf.CODIGO_EMPRESA IN (SELECT k2.NUMERO FROM DRAVO.CLAUSULA_IN k2 WHERE k2.CHAVE = 2))
AND {{VENDAS_FILTRO_LINHA}}
AND {{VENDAS_FILTRO_TABELA}}
AND (:p_codigo_representante = 0 OR NVL(rvf.CODIGO_REPRESENTANTE, 0) = :p_codigo_representante)
AND {{VENDAS_FILTROS_COMERCIAIS}}
AND (:codigo_produto = 0 OR rvf.CODIGO_PRODUTO = TO_CHAR(:codigo_produto))
AND (:cliente_matriz IS NULL OR NVL(rvf.CGC_MATRIZ_CLIENTE, 'x') = :cliente_matriz)
