-- The synthetic query by customer: per customer and product, with the customer and overall totals,
-- each summed by a GROUP BY of the rows g and joined back to them.
WITH g AS (SELECT r.DESCRICAO_CLIENTE, r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.CIFRA_CONVERSAO, r.UNIDADE, r.ESCALA,
--@fragmento somas_linha
                  SUM(r.VENDA_LIQUIDA) TOTAL_VENDA_LIQUIDA,
                  AVG(r.PRAZO) PRAZO
             FROM (
                   --@fragmento cliente_itens_venda
                  ) r
            GROUP BY r.DESCRICAO_CLIENTE, r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.CIFRA_CONVERSAO, r.UNIDADE, r.ESCALA)
SELECT /*+ RULE*/ w.*,
       CASE WHEN w.UNIDADES = 0 THEN 0 ELSE ROUND(w.TOTAL_VENDA_LIQUIDA / w.UNIDADES, 3) END VENDA_LIQUIDA1,
       ROUND(ROUND(w.TOTAL_VENDA_LIQUIDA, 2) - w.CUSTO_TOTAL, w.ESCALA) APURACAO,
       CASE WHEN w.VENDA_BRUTA_CLIENTE = 0 THEN 0
            ELSE ROUND(w.APURACAO_CLIENTE / w.VENDA_BRUTA_CLIENTE * 100, 2) END PERC_MARGEM_CLIENTE,
       CASE WHEN w.VENDA_BRUTA_GERAL = 0 THEN 0
            ELSE ROUND(w.APURACAO_GERAL / w.VENDA_BRUTA_GERAL * 100, 2) END PERC_MARGEM,
       CASE WHEN w.VENDA_BRUTA = 0 THEN 0
            ELSE ROUND((ROUND(w.TOTAL_VENDA_LIQUIDA, 2) - w.CUSTO_TOTAL) / w.VENDA_BRUTA * 100, 2) END PERCENTUAL,
--@fragmento cliente_cabecalho
  FROM (SELECT g.*,
               --@fragmento colunas_cliente
               t.*
          FROM g
         CROSS JOIN (SELECT
                            --@fragmento cliente_totais_soma
                       FROM g) t
          JOIN (SELECT g.DESCRICAO_CLIENTE,
                       --@fragmento somas_janela_quebrada SOBRE= SUFIXO=_CLIENTE
                       --@fragmento janela_liquida SOBRE= SUFIXO=_CLIENTE LIQUIDA=TOTAL_VENDA_LIQUIDA FIM=
                  FROM g
                 GROUP BY g.DESCRICAO_CLIENTE) tc
            ON tc.DESCRICAO_CLIENTE = g.DESCRICAO_CLIENTE) w
 ORDER BY w.DESCRICAO_CLIENTE, w.CODIGO_PRODUTO
