-- Returns and bonus sales per product and type, with the type and whole-result totals; the
-- analytic layout opens it for one billing day at a time.
--@valor JANELA_TIPO
PARTITION BY g.DESCRICAO_TIPO
--@fim
--@valor CHAVE
s.CODIGO_PRODUTO, s.DESCRICAO_PRODUTO, s.UNIDADE, s.TIPO_DEVOLUCAO, s.DESCRICAO_TIPO
--@fim
--@valor CHAVE_GRUPO
s.CODIGO_PRODUTO, s.DESCRICAO_PRODUTO, s.UNIDADE, s.TIPO_DEVOLUCAO, s.DESCRICAO_TIPO
--@fim
--@fragmento novo_devolucao
SELECT w.*,
       --@fragmento novo_unitarios NIVEL=TIPO ROTULO=DESC_TIPO
       --@fragmento novo_unitarios NIVEL=GERAL
       CASE WHEN w.VENDA_BRUTA_GERAL = 0 THEN 0 ELSE (w.TOTAL_VENDA_LIQUIDA_GERAL - w.CUSTO_TOTAL_GERAL) / w.VENDA_BRUTA_GERAL * 100 END PERCENTUAL_LUCRO_TOTAL_GERAL,
       CASE WHEN w.VENDA_BRUTA_GERAL = 0 THEN 0 ELSE ROUND(w.APURACAO_GERAL / w.VENDA_BRUTA_GERAL * 100, 2) END PERC_MARGEM,
       TO_CHAR(:VENDAS) P_VENDAS,
       TO_CHAR(:TRANSFERENCIA) P_TRANSFERENCIA,
       TO_CHAR(:AGRUPAR_FATURAMENTO) P_AGRUPAR_FATURAMENTO,
       CASE WHEN :SEQUENCIAL_LINHA = 0 THEN '<Todas>' ELSE '' END P_LINHA,
       TO_CHAR(:QUEBRA) P_QUEBRA,
       --@fragmento novo_cabecalho
  FROM (SELECT g.*,
               --@fragmento novo_somas_janela NIVEL=TIPO JANELA={{JANELA_TIPO}} FIM=,
               --@fragmento novo_somas_janela NIVEL=GERAL JANELA=
          FROM (
                --@fragmento novo_grupos_inicio
                --@fragmento novo_medidas
                --@fragmento novo_grupos_fim
               ) g) w
 ORDER BY w.DESCRICAO_TIPO, w.CODIGO_PRODUTO
