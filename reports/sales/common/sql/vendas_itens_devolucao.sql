--@padrao VENDAS_QUANTIDADE_DEVOLVIDA
CASE WHEN NVL(md.QUEBRA_PESO, 0) = 1 THEN 0 ELSE NVL(rvf.QUANTIDADE_DEVOLVIDA, 0) END
--@fim
SELECT
--@fragmento vendas_item_identificacao
       {{VENDAS_QUANTIDADE_DEVOLVIDA}} QUANTIDADE,
       NVL(rvf.PESO_DEVOLVIDO, 0) PESO,
       'D' TIPO_DEVOLUCAO, 'DEVOLUÇÃO' DESCRICAO_TIPO,
       CASE WHEN :utiliza_quebra_motivo = 1 THEN NVL(md.DESCRICAO, 'DEVOLUÇÃO') END MOTIVO_DEVOLUCAO_BO,
--@fragmento vendas_item_custo_bruta
       NVL(rvf.COMISSAO, 0) * c.INDICE_CONVERSAO COMISSAO,
--@fragmento vendas_item_impostos
--@fragmento vendas_item_origem
  LEFT JOIN DRAVO_VEN.MOTIVO_DEVOLUCAO_VENDA md ON md.CODIGO_MOTIVO_DEVOLUCAO_VENDA = rvf.CODIGO_MOTIVO_DEVOLUCAO_VENDA
 WHERE rvf.OPERACAO_CATEGORIA = 'D'
   AND (NVL(rvf.QUANTIDADE_DEVOLVIDA, 0) <> 0 OR NVL(rvf.PESO_DEVOLVIDO, 0) <> 0)
--@fragmento vendas_item_filtros
   AND (:sequencial_pedido = 0 OR NVL(rvf.SEQUENCIAL_PEDIDO, 0) = :sequencial_pedido)
   AND (:codigo_cliente = 0 OR NVL(rvf.CODIGO_CLIENTE, 0) = :codigo_cliente)
