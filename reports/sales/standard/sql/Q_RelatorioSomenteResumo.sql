--@valor LIQUIDA_DEV
ROUND(ROUND(SUM(CASE WHEN r.TIPO_DEVOLUCAO = '99' THEN 0 ELSE r.VENDA_LIQUIDA END), 3), MAX(r.ESCALA))
--@fim
--@fragmento resumo_lados
SELECT z.*,
       --@fragmento cabecalho_filtros
       TO_CHAR(:p_data_final, 'DD/MM/YYYY') P_DATA_FINAL
  FROM (
        --@fragmento resumo_linha
        ) z
 ORDER BY z.DESCRICAO_LINHA, z.NUMERO_TABELA
