-- The bonus rows that the returns texts add to the returned ones (category B, no commission),
-- filtered by period, order and customer; the including text adds its product filters.
SELECT LPAD(TO_CHAR(rvf.CODIGO_EMPRESA), 2, '0') || ' - ' || rvf.RAZAO_SOCIAL_EMPRESA DESCRICAO_EMPRESA,
       --@fragmento linha_identificacao
       CASE WHEN NVL(cp.NOTA_COMPLEMENTO, 0) = 1 AND NVL(rvf.QUANTIDADE_UNITARIA, 0) = 0 THEN 1 ELSE NVL(rvf.QUANTIDADE_UNITARIA, 0) END QUANTIDADE,
       CASE WHEN NVL(cp.NOTA_COMPLEMENTO, 0) = 1 AND NVL(rvf.QUANTIDADE_PESO, 0) = 0 THEN 1 ELSE NVL(rvf.QUANTIDADE_PESO, 0) END PESO,
       '99' TIPO_DEVOLUCAO, rvf.DESCRICAO_CATEGORIA DESCRICAO_TIPO,
       CASE WHEN :utiliza_quebra_motivo = 1 THEN 'BONIFICACAO' END MOTIVO_DEVOLUCAO_BO,
       --@fragmento linha_custo_bruto
       0 COMISSAO,
       --@fragmento linha_impostos_prazo
  --@fragmento fontes_moeda
 WHERE rvf.OPERACAO_CATEGORIA = 'B'
   --@fragmento filtros_periodo
   AND rvf.SEQUENCIAL_PEDIDO = DECODE(:sequencial_pedido, 0, rvf.SEQUENCIAL_PEDIDO, :sequencial_pedido)
   AND rvf.CODIGO_CLIENTE = DECODE(:codigo_cliente, 0, rvf.CODIGO_CLIENTE, :codigo_cliente)
