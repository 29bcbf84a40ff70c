--@valor LIQUIDA_DEV
SUM(r.VENDA_LIQUIDA3)
--@fim
--@fragmento resumo_lados
SELECT z.*
  FROM (
        --@fragmento resumo_linha
        ) z
 ORDER BY z.DESCRICAO_LINHA, z.NUMERO_TABELA
