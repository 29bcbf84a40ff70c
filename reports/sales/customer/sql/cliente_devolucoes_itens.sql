-- Returns and bonus sales summed per product, unit, tag, type, currency and reason (and, for
-- CLIENTE_GRUPO_DEVOLUCAO, the customer); a bonus group nets 0; the net is not rounded.
SELECT r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.UNIDADE, r.TIPO_DEVOLUCAO, r.DESCRICAO_TIPO, r.CIFRA_CONVERSAO, r.MOTIVO_DEVOLUCAO_BO, r.ESCALA,
       {{CLIENTE_GRUPO_DEVOLUCAO}}
       --@fragmento somas_linha
       CASE WHEN r.TIPO_DEVOLUCAO = '99' THEN 0 ELSE SUM(r.VENDA_LIQUIDA) END TOTAL_VENDA_LIQUIDA
  FROM (
        --@fragmento cliente_itens_devolucao
       ) r
 GROUP BY r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.UNIDADE, r.TIPO_DEVOLUCAO, r.DESCRICAO_TIPO, r.CIFRA_CONVERSAO, r.MOTIVO_DEVOLUCAO_BO, r.ESCALA
          {{CLIENTE_GRUPO_DEVOLUCAO_POR}}
