-- Region, customer type, outbound category and product.
AND (:sequencial_regiao_venda = 0 OR NVL(rvf.SEQUENCIAL_REGIAO_VENDA, 0) = :sequencial_regiao_venda)
AND (:sequencial_tipo_cliente = 0 OR NVL(rvf.SEQUENCIAL_TIPO_CLIENTE, 0) = :sequencial_tipo_cliente)
AND (:categoria_saida = 0 OR NVL(rvf.CATEGORIA_SAIDA, 0) = :categoria_saida)
AND (:codigo_produto = 0 OR rvf.CODIGO_PRODUTO = TO_CHAR(:codigo_produto))
