SELECT /*+ RULE*/ w.*,
       0 BONIFICACAO,
       CASE WHEN w.VENDA_BRUTA = 0 THEN 0 ELSE ROUND((ROUND(w.TOTAL_VENDA_LIQUIDA, 2) - w.CUSTO_TOTAL) / w.VENDA_BRUTA * 100, 2) END PERC_LIQUIDO_ITEM,
       --@fragmento cabecalho_filtros
       TO_CHAR(:p_data_final, 'DD/MM/YYYY') P_DATA_FINAL,
       :VENDAS P_VENDAS,
       :TRANSFERENCIA P_TRANSFERENCIA
  FROM (SELECT g.*,
               --@fragmento totais_gerais_resumo DESPESAS=DESPESAS_ACESSORIAS_GERAL LIQUIDA=TOTAL_VENDA_LIQUIDA3 FIM=
          FROM (SELECT r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.UNIDADE, r.TIPO_DEVOLUCAO, r.DESCRICAO_TIPO, r.CIFRA_CONVERSAO, r.MOTIVO_DEVOLUCAO_BO, r.NUMERO_TABELA, r.ESCALA,
                       --@fragmento somas_linha
                       CASE WHEN r.TIPO_DEVOLUCAO = '99' THEN 0 ELSE ROUND(ROUND(SUM(r.VENDA_LIQUIDA), 3), r.ESCALA) END TOTAL_VENDA_LIQUIDA,
                       SUM(r.VENDA_LIQUIDA3) TOTAL_VENDA_LIQUIDA3
                  FROM (SELECT b.*,
                               --@fragmento unidades_custo_total
                                    ELSE b.VENDA_BRUTA - b.FRETE - (b.COMISSAO + b.ICMS + b.PIS_COFINS + b.DESPESAS_ACESSORIAS) END VENDA_LIQUIDA,
                               ROUND(ROUND(CASE WHEN DECODE(b.UNIDADE, 'KG', b.PESO, b.QUANTIDADE) = 0 THEN 0
                                                WHEN b.VENDA_BRUTA = 0 THEN 0 - b.FRETE
                                                ELSE b.VENDA_BRUTA - b.FRETE - (b.COMISSAO + b.ICMS + b.PIS_COFINS + b.STIPI + b.DESCONTO + b.DESPESAS_ACESSORIAS) END, 3), b.ESCALA) VENDA_LIQUIDA3
                          FROM (
                                --@fragmento devolucoes_linhas
                                ) b) r
                 GROUP BY r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.UNIDADE, r.TIPO_DEVOLUCAO, r.DESCRICAO_TIPO, r.CIFRA_CONVERSAO, r.MOTIVO_DEVOLUCAO_BO, r.NUMERO_TABELA, r.ESCALA) g) w
 ORDER BY w.DESCRICAO_TIPO, w.MOTIVO_DEVOLUCAO_BO, w.CODIGO_PRODUTO, w.NUMERO_TABELA
