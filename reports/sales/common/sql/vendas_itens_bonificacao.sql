SELECT
--@fragmento vendas_item_identificacao
       CASE WHEN NVL(cp.NOTA_COMPLEMENTO, 0) = 1 AND NVL(rvf.QUANTIDADE_UNITARIA, 0) = 0 THEN 1 ELSE NVL(rvf.QUANTIDADE_UNITARIA, 0) END QUANTIDADE,
       CASE WHEN NVL(cp.NOTA_COMPLEMENTO, 0) = 1 AND NVL(rvf.QUANTIDADE_PESO, 0) = 0 THEN 1 ELSE NVL(rvf.QUANTIDADE_PESO, 0) END PESO,
       '99' TIPO_DEVOLUCAO, rvf.DESCRICAO_CATEGORIA DESCRICAO_TIPO,
       CASE WHEN :utiliza_quebra_motivo = 1 THEN 'BONIFICACAO' END MOTIVO_DEVOLUCAO_BO,
--@fragmento vendas_item_custo_bruta
       0 COMISSAO,
--@fragmento vendas_item_impostos
--@fragmento vendas_item_origem
 WHERE rvf.OPERACAO_CATEGORIA = 'B'
--@fragmento vendas_item_filtros
   AND rvf.SEQUENCIAL_PEDIDO = DECODE(:sequencial_pedido, 0, rvf.SEQUENCIAL_PEDIDO, :sequencial_pedido)
   AND rvf.CODIGO_CLIENTE = DECODE(:codigo_cliente, 0, rvf.CODIGO_CLIENTE, :codigo_cliente)
