SELECT
--@fragmento vendas_item_identificacao
       CASE WHEN NVL(cp.NOTA_COMPLEMENTO, 0) = 1 AND NVL(rvf.QUANTIDADE_UNITARIA, 0) = 0 THEN 1 ELSE NVL(rvf.QUANTIDADE_UNITARIA, 0) END QUANTIDADE,
       CASE WHEN NVL(cp.NOTA_COMPLEMENTO, 0) = 1 AND NVL(rvf.QUANTIDADE_PESO, 0) = 0 THEN 1 ELSE NVL(rvf.QUANTIDADE_PESO, 0) END PESO,
--@fragmento vendas_item_custo_bruta
       NVL(rvf.COMISSAO, 0) * c.INDICE_CONVERSAO COMISSAO,
--@fragmento vendas_item_impostos
--@fragmento vendas_item_origem
 WHERE rvf.OPERACAO_CATEGORIA IN (:VENDAS, :TRANSFERENCIA)
   AND rvf.SITUACAO_NOTA NOT IN ('C', 'R')
--@fragmento vendas_item_filtros
   AND (:sequencial_pedido = 0 OR NVL(rvf.SEQUENCIAL_PEDIDO, 0) = :sequencial_pedido)
   AND (:codigo_cliente = 0 OR NVL(rvf.CODIGO_CLIENTE, 0) = :codigo_cliente)
