-- The returns of Q_Devolucoes for a whole period in one open: the billing day leads the grouping
-- and the order, and the totals are each day's, so the day footers read it day by day.
--@valor CLIENTE_GRUPO_DEVOLUCAO
r.DATA_FATURAMENTO,
--@fim
--@valor CLIENTE_GRUPO_DEVOLUCAO_POR
, r.DATA_FATURAMENTO
--@fim
--@valor TOTAIS_DIA
PARTITION BY g.DATA_FATURAMENTO
--@fim
SELECT /*+ RULE*/ w.*,
--@fragmento cliente_cabecalho_devolucao
  FROM (SELECT g.*,
               --@fragmento somas_janela JANELA={{TOTAIS_DIA}} SUFIXO=_GERAL
               SUM(g.TOTAL_VENDA_LIQUIDA) OVER ({{TOTAIS_DIA}}) TOTAL_VENDA_LIQUIDA_GERAL,
               SUM(g.DESPESAS_ACESSORIAS) OVER ({{TOTAIS_DIA}}) DESPESAS_ACESSORIAS_GERAL
          FROM (
--@fragmento cliente_devolucoes_itens
               ) g) w
 ORDER BY w.DATA_FATURAMENTO, w.DESCRICAO_TIPO, w.MOTIVO_DEVOLUCAO_BO, w.CODIGO_PRODUTO
