-- The sales rows of the billing view under the shared filters: sales and transfers as chosen,
-- invoices not cancelled or returned, a complement note's zero quantity or weight counted as 1.
SELECT LPAD(TO_CHAR(rvf.CODIGO_EMPRESA), 2, '0') || ' - ' || rvf.RAZAO_SOCIAL_EMPRESA DESCRICAO_EMPRESA,
       --@fragmento linha_identificacao
       CASE WHEN NVL(cp.NOTA_COMPLEMENTO, 0) = 1 AND NVL(rvf.QUANTIDADE_UNITARIA, 0) = 0 THEN 1 ELSE NVL(rvf.QUANTIDADE_UNITARIA, 0) END QUANTIDADE,
       CASE WHEN NVL(cp.NOTA_COMPLEMENTO, 0) = 1 AND NVL(rvf.QUANTIDADE_PESO, 0) = 0 THEN 1 ELSE NVL(rvf.QUANTIDADE_PESO, 0) END PESO,
       --@fragmento linha_custo_bruto
       NVL(rvf.COMISSAO, 0) * c.INDICE_CONVERSAO COMISSAO,
       --@fragmento linha_impostos_prazo
  --@fragmento fontes_moeda
 WHERE rvf.OPERACAO_CATEGORIA IN (:VENDAS, :TRANSFERENCIA)
   AND rvf.SITUACAO_NOTA NOT IN ('C', 'R')
   --@fragmento filtros_periodo
   --@fragmento filtros_pedido_cliente
   --@fragmento filtros_regiao_produto
   AND (:cliente_matriz IS NULL OR NVL(rvf.CGC_MATRIZ_CLIENTE, 'x') = :cliente_matriz)
