-- The analytic layout's product summary: per company and product, with the whole-result totals.
--@valor CHAVE
s.EMPRESA, s.CODIGO_PRODUTO, s.DESCRICAO_PRODUTO, s.UNIDADE
--@fim
--@valor CHAVE_GRUPO
s.EMPRESA, s.CODIGO_PRODUTO, s.DESCRICAO_PRODUTO, s.UNIDADE
--@fim
--@fragmento novo_venda
SELECT w.*,
       --@fragmento novo_totais_gerais
       CASE WHEN DECODE(w.UNIDADE, 'KG', w.PESO_GERAL, w.QUANTIDADE_GERAL) = 0 THEN 0 ELSE ROUND(w.LUCRO_TOTAL_GERAL / DECODE(w.UNIDADE, 'KG', w.PESO_GERAL, w.QUANTIDADE_GERAL), 3) END MEDIA_CUSTO,
       TO_CHAR(:QUEBRA) P_QUEBRA,
       TO_CHAR(:AGRUPAR_FATURAMENTO) P_AGRUPAR_FATURAMENTO,
       --@fragmento novo_cabecalho
  FROM (SELECT g.*,
               --@fragmento novo_somas_janela NIVEL=GERAL JANELA=
          FROM (
                --@fragmento novo_grupos_inicio
                --@fragmento novo_fonte_quebra
                --@fragmento novo_grupos_fim
               ) g) w
 ORDER BY w.CODIGO_PRODUTO, w.DESCRICAO_PRODUTO
