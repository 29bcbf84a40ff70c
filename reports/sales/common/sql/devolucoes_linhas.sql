-- The returns rows (tag 'D', the reason outer-joined) and, appended, the bonus sales (tag '99',
-- no commission, order and customer compared without NVL) under the shared filters.
-- QUANTIDADE_DEVOLVIDA: the returned quantity, 0 when the reason breaks weight only.
--@padrao QUANTIDADE_DEVOLVIDA
CASE WHEN NVL(md.QUEBRA_PESO, 0) = 1 THEN 0 ELSE NVL(rvf.QUANTIDADE_DEVOLVIDA, 0) END
--@fim
SELECT LPAD(TO_CHAR(rvf.CODIGO_EMPRESA), 2, '0') || ' - ' || rvf.RAZAO_SOCIAL_EMPRESA DESCRICAO_EMPRESA,
       --@fragmento linha_identificacao
       {{QUANTIDADE_DEVOLVIDA}} QUANTIDADE,
 --@fragmento devolvidas_linhas
   --@fragmento filtros_regiao_produto
   AND (:cliente_matriz IS NULL OR NVL(rvf.CGC_MATRIZ_CLIENTE, 'x') = :cliente_matriz)
UNION ALL
--@fragmento bonificacao_linhas
   --@fragmento filtros_regiao_produto
   AND (:cliente_matriz IS NULL OR NVL(rvf.CGC_MATRIZ_CLIENTE, 'x') = :cliente_matriz)
