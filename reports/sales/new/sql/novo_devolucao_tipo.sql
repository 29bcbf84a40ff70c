-- The returns and bonus sales per product and type, with the type and whole-result totals;
-- COLUNAS_DEVOLUCAO holds the columns only one of its layouts reads; JANELA_GERAL and ORDEM are
-- the whole-result partition and the order (all rows, by type and product, unless a text says).
--@padrao JANELA_GERAL
--@fim
--@padrao ORDEM
w.DESCRICAO_TIPO, w.CODIGO_PRODUTO
--@fim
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
       --@fragmento novo_totais_gerais
       TO_CHAR(:VENDAS) P_VENDAS,
       TO_CHAR(:TRANSFERENCIA) P_TRANSFERENCIA,
       TO_CHAR(:AGRUPAR_FATURAMENTO) P_AGRUPAR_FATURAMENTO,
       CASE WHEN :SEQUENCIAL_LINHA = 0 THEN '<Todas>' ELSE '' END P_LINHA,
{{COLUNAS_DEVOLUCAO}}
       --@fragmento novo_cabecalho
  FROM (SELECT g.*,
               --@fragmento novo_somas_janela NIVEL=TIPO JANELA={{JANELA_TIPO}} FIM=,
               --@fragmento novo_somas_janela NIVEL=GERAL JANELA={{JANELA_GERAL}}
          FROM (
                --@fragmento novo_grupos_inicio
                --@fragmento novo_medidas
                --@fragmento novo_grupos_fim
               ) g) w
 ORDER BY {{ORDEM}}
