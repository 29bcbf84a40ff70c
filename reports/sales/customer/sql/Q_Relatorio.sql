-- The analytic query: the invoice items grouped into rows g, with the totals per agent within a
-- billing date, per date and over all rows, each summed by a GROUP BY of g and joined back to its
-- rows. Ordered by the agent's code right after its name: agents of the same name stay apart, and
-- each agent's rows of a day come together under the group that breaks on the code.
WITH g AS (SELECT r.DESCRICAO_EMPRESA, r.DATA_FATURAMENTO, r.CODIGO_REPRESENTANTE, r.RAZAO_SOCIAL_REPRESENTANTE,
                  r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.CIFRA_CONVERSAO, r.UNIDADE, r.DESCRICAO_CLIENTE,
                  r.NUMERO_NOTA_FISCAL, r.SERIE_NOTA_FISCAL, r.CODIGO_PAIS_EMPRESA, r.MOEDA_NACIONAL,
                  r.CODIGO_INDICE, r.ESCALA,
--@fragmento somas_linha
                  SUM(r.VENDA_LIQUIDA) TOTAL_VENDA_LIQUIDA,
                  AVG(r.PRAZO) PRAZO,
                  SUM(r.PRAZO) PRAZO_SOMA,
                  COUNT(r.PRAZO) PRAZO_CONTA,
                  MAX(r.ESCALA_PRECO) ESCALA_PRECO
             FROM (
                   --@fragmento cliente_itens_venda
                  ) r
            GROUP BY r.DESCRICAO_EMPRESA, r.DATA_FATURAMENTO, r.CODIGO_REPRESENTANTE, r.RAZAO_SOCIAL_REPRESENTANTE,
                     r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.CIFRA_CONVERSAO, r.UNIDADE, r.DESCRICAO_CLIENTE,
                     r.NUMERO_NOTA_FISCAL, r.SERIE_NOTA_FISCAL, r.CODIGO_PAIS_EMPRESA, r.MOEDA_NACIONAL,
                     r.CODIGO_INDICE, r.ESCALA)
SELECT /*+ RULE*/ w.*,
       CASE WHEN w.UNIDADES = 0 THEN 0 ELSE ROUND(w.TOTAL_VENDA_LIQUIDA / w.UNIDADES, 3) END VENDA_LIQUIDA1,
       ROUND(ROUND(w.TOTAL_VENDA_LIQUIDA, 2) - w.CUSTO_TOTAL, w.ESCALA) APURACAO,
       ROUND(ROUND(w.TOTAL_VENDA_LIQUIDA, 2) - w.CUSTO_TOTAL, w.ESCALA) - 0 RESULTADO_LIQUIDO,
       --@fragmento percentuais_agente
--@fragmento cliente_cabecalho
  FROM (SELECT g.*,
               --@fragmento colunas_agente_data
               t.*
          FROM g
         CROSS JOIN (SELECT
                            --@fragmento janela_preco_prazo SOBRE= SUFIXO=_GERAL
                            --@fragmento cliente_totais_soma
                       FROM g) t
         --@fragmento totais_agente_data
       ) w
 ORDER BY w.DATA_FATURAMENTO, w.RAZAO_SOCIAL_REPRESENTANTE, w.CODIGO_REPRESENTANTE NULLS FIRST, w.DESCRICAO_PRODUTO
