SELECT /*+ RULE*/ w.*,
       CASE WHEN w.UNIDADES = 0 THEN 0 ELSE ROUND(w.TOTAL_VENDA_LIQUIDA / w.UNIDADES, 3) END VENDA_LIQUIDA1,
       ROUND(ROUND(w.TOTAL_VENDA_LIQUIDA, 2) - w.CUSTO_TOTAL, w.ESCALA) APURACAO,
       CASE WHEN w.VENDA_BRUTA_GERAL = 0 THEN 0
            ELSE ROUND(w.APURACAO_GERAL / w.VENDA_BRUTA_GERAL * 100, 2) END PERC_MARGEM,
       CASE WHEN w.VENDA_BRUTA = 0 THEN 0
            ELSE ROUND((ROUND(w.TOTAL_VENDA_LIQUIDA, 2) - w.CUSTO_TOTAL) / w.VENDA_BRUTA * 100, 2) END PERCENTUAL,
--@fragmento cliente_cabecalho
  FROM (SELECT g.*,
--@fragmento cliente_totais_gerais
               SUM(g.DESPESAS_ACESSORIAS) OVER () DESP_ACESSORIAS_GERAL,
               ROUND(SUM(g.TOTAL_VENDA_LIQUIDA) OVER (), 2) - ROUND(SUM(g.CUSTO_TOTAL) OVER (), 2) APURACAO_GERAL
          FROM (SELECT r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.CIFRA_CONVERSAO, r.UNIDADE, r.ESCALA,
--@fragmento somas_linha
                       SUM(r.VENDA_LIQUIDA) TOTAL_VENDA_LIQUIDA,
                       AVG(r.PRAZO) PRAZO
                  FROM (
                        --@fragmento cliente_itens_venda
                       ) r
                 GROUP BY r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.CIFRA_CONVERSAO, r.UNIDADE, r.ESCALA) g) w
 ORDER BY w.CODIGO_PRODUTO
