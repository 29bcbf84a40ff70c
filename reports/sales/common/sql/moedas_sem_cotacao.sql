-- The lowest currency among the run's sales, returns and bonus rows that has no rate up to the
-- rate date of the chosen conversion (the factor 0 of the currency block), and that date (today
-- for a typed rate). No row of such a currency: both Null, and the run goes on.
SELECT MIN(rvf.CODIGO_INDICE) CODIGO_INDICE, MIN(NVL(:DATA_COTACAO, TRUNC(SYSDATE))) DATA_COTACAO
  --@fragmento fontes_moeda
 WHERE c.INDICE_CONVERSAO = 0
   AND ((rvf.OPERACAO_CATEGORIA IN (:VENDAS, :TRANSFERENCIA)
         AND rvf.SITUACAO_NOTA NOT IN ('C', 'R')
         --@fragmento filtros_regiao_produto
         AND (:cliente_matriz IS NULL OR NVL(rvf.CGC_MATRIZ_CLIENTE, 'x') = :cliente_matriz))
        OR rvf.OPERACAO_CATEGORIA = 'B'
        OR (rvf.OPERACAO_CATEGORIA = 'D' AND (NVL(rvf.QUANTIDADE_DEVOLVIDA, 0) <> 0 OR NVL(rvf.PESO_DEVOLVIDO, 0) <> 0)))
   --@fragmento filtros_periodo
   --@fragmento filtros_pedido_cliente
