-- Returns and bonus sales of the synthetic layout by client, per type, client and product.
--@valor JANELA_TIPO
PARTITION BY g.DESCRICAO_TIPO
--@fim
--@valor JANELA_TIPO_CLIENTE
PARTITION BY g.DESCRICAO_TIPO, g.DESCRICAO_CLIENTE
--@fim
--@valor CHAVE
s.DESCRICAO_CLIENTE, s.CODIGO_PRODUTO, s.DESCRICAO_PRODUTO, s.UNIDADE, s.TIPO_DEVOLUCAO, s.DESCRICAO_TIPO
--@fim
--@valor CHAVE_GRUPO
s.DESCRICAO_CLIENTE, s.CODIGO_PRODUTO, s.DESCRICAO_PRODUTO, s.UNIDADE, s.TIPO_DEVOLUCAO, s.DESCRICAO_TIPO
--@fim
--@fragmento novo_devolucao
SELECT w.*,
       --@fragmento novo_unitarios NIVEL=TIPO ROTULO=DESC_TIPO
       --@fragmento novo_unitarios NIVEL=CLIENTE ROTULO_LIQUIDA=UNI_CLIENTE ROTULO_CUSTO=UNI_CLIENTE
       --@fragmento novo_totais_gerais
       TO_CHAR(:VENDAS) P_VENDAS,
       TO_CHAR(:TRANSFERENCIA) P_TRANSFERENCIA,
       TO_CHAR(:AGRUPAR_FATURAMENTO) P_AGRUPAR_FATURAMENTO,
       CASE WHEN :SEQUENCIAL_LINHA = 0 THEN '<Todas>' ELSE '' END P_LINHA,
       CASE WHEN w.VENDA_BRUTA = 0 THEN 0 ELSE ROUND((w.TOTAL_VENDA_LIQUIDA - w.CUSTO_TOTAL) / w.VENDA_BRUTA * 100, 2) END PERCENTUAL_LUCRO,
       0 BONIFICACAO,
       --@fragmento novo_cabecalho
  FROM (SELECT g.*,
               --@fragmento novo_somas_janela NIVEL=TIPO JANELA={{JANELA_TIPO}} FIM=,
               --@fragmento novo_somas_janela NIVEL=CLIENTE JANELA={{JANELA_TIPO_CLIENTE}} FIM=,
               --@fragmento novo_somas_janela NIVEL=GERAL JANELA=
          FROM (
                --@fragmento novo_grupos_inicio
                SELECT mm.*, mm.RAZAO_SOCIAL_CLIENTE DESCRICAO_CLIENTE FROM (
                  --@fragmento novo_medidas
                ) mm
                --@fragmento novo_grupos_fim
               ) g) w
 ORDER BY w.DESCRICAO_TIPO, w.DESCRICAO_CLIENTE, w.CODIGO_PRODUTO
