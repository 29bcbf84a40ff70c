-- The analytic query: the invoice items grouped into rows g, with the totals per agent within a
-- billing date, per date and over all rows, each summed by a GROUP BY of g and joined back to its
-- rows. Ordered by the agent's code right after its name: agents of the same name stay apart, and
-- each agent's rows of a day come together under the group that breaks on the code.
WITH g AS (SELECT r.DESCRICAO_EMPRESA, r.DATA_FATURAMENTO, r.CODIGO_REPRESENTANTE, r.RAZAO_SOCIAL_REPRESENTANTE,
                  r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.CIFRA_CONVERSAO, r.UNIDADE, r.DESCRICAO_CLIENTE,
                  r.NUMERO_NOTA_FISCAL, r.SERIE_NOTA_FISCAL, r.CODIGO_PAIS_EMPRESA, r.MOEDA_NACIONAL,
                  r.CODIGO_INDICE, r.NUMERO_TABELA, r.ESCALA,
                  --@fragmento somas_linha
                  ROUND(ROUND(SUM(r.VENDA_LIQUIDA), 3), r.ESCALA) TOTAL_VENDA_LIQUIDA,
                  AVG(r.PRAZO) PRAZO,
                  SUM(r.PRAZO) PRAZO_SOMA,
                  COUNT(r.PRAZO) PRAZO_CONTA,
                  MAX(r.ESCALA_PRECO) ESCALA_PRECO
             --@fragmento linhas_venda_liquida
            GROUP BY r.DESCRICAO_EMPRESA, r.DATA_FATURAMENTO, r.CODIGO_REPRESENTANTE, r.RAZAO_SOCIAL_REPRESENTANTE,
                     r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.CIFRA_CONVERSAO, r.UNIDADE, r.DESCRICAO_CLIENTE,
                     r.NUMERO_NOTA_FISCAL, r.SERIE_NOTA_FISCAL, r.CODIGO_PAIS_EMPRESA, r.MOEDA_NACIONAL,
                     r.CODIGO_INDICE, r.NUMERO_TABELA, r.ESCALA)
SELECT w.*,
       CASE WHEN w.UNIDADES = 0 THEN 0 ELSE ROUND(w.TOTAL_VENDA_LIQUIDA / w.UNIDADES, 3) END VENDA_LIQUIDA1,
       ROUND(ROUND(w.TOTAL_VENDA_LIQUIDA, 2) - w.CUSTO_TOTAL, w.ESCALA) APURACAO,
       ROUND(ROUND(w.TOTAL_VENDA_LIQUIDA, 2) - w.CUSTO_TOTAL, w.ESCALA) - 0 RESULTADO_LIQUIDO,
       CASE WHEN w.VENDA_BRUTA = 0 THEN 0
            ELSE ROUND(ROUND(ROUND(w.TOTAL_VENDA_LIQUIDA, 2) - w.CUSTO_TOTAL, w.ESCALA) / w.VENDA_BRUTA * 100, 2) END PERC_LIQUIDO_ITEM,
       CASE WHEN w.VENDA_BRUTA_GERAL_AGENTE = 0 THEN 0
            ELSE ROUND(w.APURACAO_GERAL_AGENTE / w.VENDA_BRUTA_GERAL_AGENTE * 100, 2) END PERC_GERAL_AGENTE,
       CASE WHEN w.VENDA_BRUTA_GERAL_DATA = 0 THEN 0
            ELSE ROUND(w.APURACAO_GERAL_DATA / w.VENDA_BRUTA_GERAL_DATA * 100, 2) END PERC_GERAL_DATA,
       --@fragmento percentuais_agente
       --@fragmento cabecalho_filtros
       TO_CHAR(:p_data_final, 'DD/MM/YYYY') P_DATA_FINAL
  FROM (SELECT g.*,
               --@fragmento colunas_agente_data
               t.*
          FROM g
         CROSS JOIN (SELECT
                            --@fragmento janela_preco_prazo SOBRE= SUFIXO=_GERAL
                            --@fragmento totais_janela SOBRE= SUFIXO=_GERAL LIQUIDA=TOTAL_VENDA_LIQUIDA FIM=
                       FROM g) t
         --@fragmento totais_agente_data
       ) w
 ORDER BY w.DATA_FATURAMENTO, w.RAZAO_SOCIAL_REPRESENTANTE, w.CODIGO_REPRESENTANTE NULLS FIRST, w.NUMERO_TABELA, w.DESCRICAO_PRODUTO
