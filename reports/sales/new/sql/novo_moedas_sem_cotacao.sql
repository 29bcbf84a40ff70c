-- The first sale, transfer, return or bonus row of the run (lowest currency, then earliest
-- billing day) whose invoice currency has no quote up to its billing day: its values cannot be
-- taken in national currency, and the run stops rather than count its quantity with no value.
--@valor COLUNA_DIA
 rvf.CODIGO_INDICE CODIGO_INDICE_NOTA, DRAVO_FIN.VALOR_INDICE(rvf.CODIGO_INDICE, rvf.DATA_FATURAMENTO) COTACAO_NOTA,
--@fim
SELECT s.CODIGO_INDICE_NOTA CODIGO_INDICE, s.DATA_FATURAMENTO
  FROM (SELECT v.CODIGO_INDICE_NOTA, v.DATA_FATURAMENTO
          FROM (
                --@fragmento novo_venda
                --@fragmento novo_itens
               ) v
         WHERE v.COTACAO_NOTA IS NULL
        UNION ALL
        SELECT d.CODIGO_INDICE_NOTA, d.DATA_FATURAMENTO
          FROM (
                --@fragmento novo_devolucao
                --@fragmento novo_itens
               ) d
         WHERE d.COTACAO_NOTA IS NULL) s
 ORDER BY s.CODIGO_INDICE_NOTA, s.DATA_FATURAMENTO
