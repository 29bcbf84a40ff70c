--@valor CLIENTE_GRUPO_DEVOLUCAO
--@fim
--@valor CLIENTE_GRUPO_DEVOLUCAO_POR
--@fim
SELECT /*+ RULE*/ w.*,
       0 BONIFICACAO,
--@fragmento cliente_cabecalho_devolucao
  FROM (SELECT g.*,
--@fragmento cliente_totais_gerais
               SUM(g.DESPESAS_ACESSORIAS) OVER () DESPESAS_ACESSORIAS_GERAL
          FROM (
--@fragmento cliente_devolucoes_itens
               ) g) w
 ORDER BY w.DESCRICAO_TIPO, w.MOTIVO_DEVOLUCAO_BO, w.CODIGO_PRODUTO
