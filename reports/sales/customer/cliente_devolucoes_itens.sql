SELECT r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.UNIDADE, r.TIPO_DEVOLUCAO, r.DESCRICAO_TIPO, r.CIFRA_CONVERSAO, r.MOTIVO_DEVOLUCAO_BO, r.ESCALA,
       {{CLIENTE_GRUPO_DEVOLUCAO}}
--@fragmento cliente_somas_item
       CASE WHEN r.TIPO_DEVOLUCAO = '99' THEN 0 ELSE SUM(r.VENDA_LIQUIDA) END TOTAL_VENDA_LIQUIDA
  FROM (
--@fragmento cliente_linha_liquida
          FROM (
--@fragmento vendas_itens_devolucao
                UNION ALL
--@fragmento vendas_itens_bonificacao
               ) b) r
 GROUP BY r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.UNIDADE, r.TIPO_DEVOLUCAO, r.DESCRICAO_TIPO, r.CIFRA_CONVERSAO, r.MOTIVO_DEVOLUCAO_BO, r.ESCALA
          {{CLIENTE_GRUPO_DEVOLUCAO_POR}}
