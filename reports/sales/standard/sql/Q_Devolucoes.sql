SELECT w.*,
       --@fragmento cabecalho_devolucao
  FROM (SELECT g.*,
               --@fragmento totais_gerais_resumo DESPESAS=DESPESAS_ACESSORIAS_GERAL LIQUIDA=TOTAL_VENDA_LIQUIDA FIM=
          FROM (SELECT r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.UNIDADE, r.TIPO_DEVOLUCAO, r.DESCRICAO_TIPO, r.CIFRA_CONVERSAO, r.MOTIVO_DEVOLUCAO_BO, r.NUMERO_TABELA, r.ESCALA,
                       --@fragmento somas_linha
                       CASE WHEN r.TIPO_DEVOLUCAO = '99' THEN 0 ELSE ROUND(ROUND(SUM(r.VENDA_LIQUIDA), 3), r.ESCALA) END TOTAL_VENDA_LIQUIDA
                  FROM (SELECT b.*,
                               --@fragmento unidades_custo_total
                                    ELSE b.VENDA_BRUTA - b.FRETE - (b.COMISSAO + b.ICMS + b.PIS_COFINS + b.DESPESAS_ACESSORIAS) END VENDA_LIQUIDA
                          FROM (
                                --@fragmento devolucoes_linhas
                                ) b) r
                 GROUP BY r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.UNIDADE, r.TIPO_DEVOLUCAO, r.DESCRICAO_TIPO, r.CIFRA_CONVERSAO, r.MOTIVO_DEVOLUCAO_BO, r.NUMERO_TABELA, r.ESCALA) g) w
 ORDER BY w.DESCRICAO_TIPO, w.MOTIVO_DEVOLUCAO_BO, w.CODIGO_PRODUTO, w.NUMERO_TABELA
