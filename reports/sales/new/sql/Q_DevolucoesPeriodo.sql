-- The returns of Q_Devolucoes for a whole period in one open: the day its period filter reads
-- (the movement day) leads the grouping and the order, and the type and whole-result totals are
-- each day's, so the day footers read it day by day.
--@valor COLUNA_DIA
 TRUNC({{DATA_PERIODO}}) DIA_PERIODO,
--@fim
--@valor JANELA_TIPO
PARTITION BY g.DIA_PERIODO, g.DESCRICAO_TIPO
--@fim
--@valor JANELA_GERAL
PARTITION BY g.DIA_PERIODO
--@fim
--@valor CHAVE
s.DIA_PERIODO, s.CODIGO_PRODUTO, s.DESCRICAO_PRODUTO, s.UNIDADE, s.TIPO_DEVOLUCAO, s.DESCRICAO_TIPO
--@fim
--@valor CHAVE_GRUPO
s.DIA_PERIODO, s.CODIGO_PRODUTO, s.DESCRICAO_PRODUTO, s.UNIDADE, s.TIPO_DEVOLUCAO, s.DESCRICAO_TIPO
--@fim
--@valor ORDEM
w.DIA_PERIODO, w.DESCRICAO_TIPO, w.CODIGO_PRODUTO
--@fim
--@valor COLUNAS_DEVOLUCAO
       TO_CHAR(:QUEBRA) P_QUEBRA,
--@fim
--@fragmento novo_devolucao_tipo
