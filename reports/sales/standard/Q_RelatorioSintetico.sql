SELECT /*+ RULE*/ w.*,
       CASE WHEN w.UNIDADES = 0 THEN 0 ELSE ROUND(w.TOTAL_VENDA_LIQUIDA / w.UNIDADES, 3) END VENDA_LIQUIDA1,
       ROUND(ROUND(w.TOTAL_VENDA_LIQUIDA, 2) - w.CUSTO_TOTAL, w.ESCALA) APURACAO,
       CASE WHEN w.VENDA_BRUTA = 0 THEN 0
            ELSE ROUND((ROUND(w.TOTAL_VENDA_LIQUIDA, 2) - w.CUSTO_TOTAL) / w.VENDA_BRUTA * 100, 2) END PERC_LIQUIDO_ITEM,
       CASE WHEN w.VENDA_BRUTA_GERAL = 0 THEN 0
            ELSE ROUND(w.APURACAO_GERAL / w.VENDA_BRUTA_GERAL * 100, 2) END PERC_MARGEM,
       --@fragmento cabecalho_filtros
       TO_CHAR(:p_data_final, 'DD/MM/YYYY') P_DATA_FINAL
  FROM (SELECT g.*,
               --@fragmento totais_gerais_resumo DESPESAS=DESP_ACESSORIAS_GERAL LIQUIDA=TOTAL_VENDA_LIQUIDA FIM=,
               SUM(ROUND(g.TOTAL_VENDA_LIQUIDA, 2) - g.CUSTO_TOTAL) OVER () APURACAO_GERAL
          FROM (SELECT r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.CIFRA_CONVERSAO, r.UNIDADE, r.NUMERO_TABELA, r.ESCALA,
                       --@fragmento somas_linha
                       ROUND(ROUND(SUM(r.VENDA_LIQUIDA), 3), r.ESCALA) TOTAL_VENDA_LIQUIDA,
                       AVG(r.PRAZO) PRAZO
                  FROM (SELECT b.*,
                               --@fragmento unidades_custo_total
                                    ELSE b.VENDA_BRUTA - b.FRETE - (b.COMISSAO + b.ICMS + b.PIS_COFINS + b.STIPI + b.DESCONTO + b.DESPESAS_ACESSORIAS) END VENDA_LIQUIDA
                          FROM (
                                --@fragmento vendas_linhas
                                ) b) r
                 GROUP BY r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.CIFRA_CONVERSAO, r.UNIDADE, r.NUMERO_TABELA, r.ESCALA) g) w
 ORDER BY w.CODIGO_PRODUTO, w.NUMERO_TABELA
