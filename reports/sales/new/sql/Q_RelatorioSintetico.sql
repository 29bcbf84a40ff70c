-- The synthetic query: one row per product, with the whole-result totals.
--@valor CLIENTE_VENDA
rvf.CODIGO_CLIENTE
--@fim
--@valor CHAVE
s.CODIGO_PRODUTO, s.DESCRICAO_PRODUTO, s.UNIDADE
--@fim
--@valor CHAVE_GRUPO
s.CODIGO_PRODUTO, s.DESCRICAO_PRODUTO, s.UNIDADE
--@fim
--@fragmento novo_venda
SELECT w.*,
       --@fragmento novo_totais_gerais
       CASE WHEN w.VENDA_BRUTA = 0 THEN 0 ELSE ROUND((w.TOTAL_VENDA_LIQUIDA - w.CUSTO_TOTAL) / w.VENDA_BRUTA * 100, 2) END PERCENTUAL_LUCRO,
       CASE WHEN w.VENDA_BRUTA_GERAL = 0 THEN 0 ELSE ROUND(w.APURACAO_GERAL / w.VENDA_BRUTA_GERAL * 100, 2) END PERCENTUAL_LUCRO_GERAL,
       TO_CHAR(:AGRUPAR_FATURAMENTO) P_AGRUPAR_FATURAMENTO,
       --@fragmento novo_cabecalho
  FROM (SELECT g.*,
               --@fragmento novo_somas_janela NIVEL=GERAL JANELA= ACESSORIAS=DESP_ACESSORIAS_GERAL SOMA_LIQUIDA=VENDA_LIQUIDA_ITENS
          FROM (
                --@fragmento novo_grupos_inicio
                --@fragmento novo_medidas
                --@fragmento novo_grupos_fim
               ) g) w
 ORDER BY w.CODIGO_PRODUTO
