SELECT w.*,
       CASE WHEN w.VENDA_BRUTA = 0 THEN 0 ELSE ROUND((ROUND(w.TOTAL_VENDA_LIQUIDA, 2) - w.CUSTO_TOTAL) / w.VENDA_BRUTA * 100, 2) END PERC_LIQUIDO_ITEM,
       --@fragmento cabecalho_filtros
       TO_CHAR(:p_data_final, 'DD/MM/YYYY') P_DATA_FINAL,
       :VENDAS P_VENDAS,
       :TRANSFERENCIA P_TRANSFERENCIA
  FROM (SELECT g.*,
               SUM(g.CUSTO_TOTAL) OVER () CUSTO_TOTAL_GERAL,
               SUM(g.QUANTIDADE) OVER () QUANTIDADE_GERAL,
               SUM(g.PESO) OVER () PESO_GERAL,
               SUM(g.VENDA_BRUTA) OVER () VENDA_BRUTA_GERAL,
               SUM(g.FRETE) OVER () FRETE_GERAL,
               SUM(g.COMISSAO) OVER () COMISSAO_GERAL,
               SUM(g.ICMS) OVER () ICMS_GERAL,
               SUM(g.STIPI) OVER () STIPI_GERAL,
               SUM(g.PIS_COFINS) OVER () PIS_COFINS_GERAL,
               SUM(g.DESCONTO) OVER () DESCONTO_GERAL,
               SUM(g.DESPESAS_ACESSORIAS) OVER () DESPESAS_ACESSORIAS_GERAL,
               CASE WHEN SUM(g.QUANTIDADE) OVER () = 0 THEN 0 ELSE ROUND(SUM(g.PESO) OVER () / SUM(g.QUANTIDADE) OVER (), 2) END PESO_MEDIO_GERAL,
               SUM(g.TOTAL_VENDA_LIQUIDA) OVER () TOTAL_VENDA_LIQUIDA_GERAL
          FROM (SELECT r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.UNIDADE, r.TIPO_DEVOLUCAO, r.DESCRICAO_TIPO, r.CIFRA_CONVERSAO, r.MOTIVO_DEVOLUCAO_BO, r.NUMERO_TABELA, r.ESCALA,
                       --@fragmento somas_linha
                       CASE WHEN r.TIPO_DEVOLUCAO = '99' THEN 0 ELSE ROUND(ROUND(SUM(r.VENDA_LIQUIDA), 3), r.ESCALA) END TOTAL_VENDA_LIQUIDA
                  FROM (SELECT b.*,
                               --@fragmento unidades_custo_total
                                    ELSE b.VENDA_BRUTA - b.FRETE - (b.COMISSAO + b.ICMS + b.PIS_COFINS + b.DESPESAS_ACESSORIAS) END VENDA_LIQUIDA
                          FROM (SELECT LPAD(TO_CHAR(rvf.CODIGO_EMPRESA), 2, '0') || ' - ' || rvf.RAZAO_SOCIAL_EMPRESA DESCRICAO_EMPRESA,
                                       --@fragmento linha_identificacao
                                       CASE WHEN NVL(md.QUEBRA_PESO, 0) = 1 THEN 0 ELSE NVL(rvf.QUANTIDADE_DEVOLVIDA, 0) END QUANTIDADE,
                                       NVL(rvf.PESO_DEVOLVIDO, 0) PESO,
                                       'D' TIPO_DEVOLUCAO, 'DEVOLUÇÃO' DESCRICAO_TIPO,
                                       CASE WHEN :utiliza_quebra_motivo = 1 THEN NVL(md.DESCRICAO, 'DEVOLUÇÃO') END MOTIVO_DEVOLUCAO_BO,
                                       --@fragmento linha_custo_bruto
                                       NVL(rvf.COMISSAO, 0) * c.INDICE_CONVERSAO COMISSAO,
                                       --@fragmento linha_impostos_prazo
                                  --@fragmento fontes_moeda
                                  LEFT JOIN DRAVO_VEN.MOTIVO_DEVOLUCAO_VENDA md ON md.CODIGO_MOTIVO_DEVOLUCAO_VENDA = rvf.CODIGO_MOTIVO_DEVOLUCAO_VENDA
                                 WHERE rvf.OPERACAO_CATEGORIA = 'D'
                                   AND (NVL(rvf.QUANTIDADE_DEVOLVIDA, 0) <> 0 OR NVL(rvf.PESO_DEVOLVIDO, 0) <> 0)
                                   --@fragmento filtros_periodo
                                   --@fragmento filtros_pedido_cliente
                                   --@fragmento filtros_regiao_produto
                                   AND (:cliente_matriz IS NULL OR NVL(rvf.CGC_MATRIZ_CLIENTE, 'x') = :cliente_matriz)
                                UNION ALL
                                SELECT LPAD(TO_CHAR(rvf.CODIGO_EMPRESA), 2, '0') || ' - ' || rvf.RAZAO_SOCIAL_EMPRESA DESCRICAO_EMPRESA,
                                       --@fragmento linha_identificacao
                                       CASE WHEN NVL(cp.NOTA_COMPLEMENTO, 0) = 1 AND NVL(rvf.QUANTIDADE_UNITARIA, 0) = 0 THEN 1 ELSE NVL(rvf.QUANTIDADE_UNITARIA, 0) END QUANTIDADE,
                                       CASE WHEN NVL(cp.NOTA_COMPLEMENTO, 0) = 1 AND NVL(rvf.QUANTIDADE_PESO, 0) = 0 THEN 1 ELSE NVL(rvf.QUANTIDADE_PESO, 0) END PESO,
                                       '99' TIPO_DEVOLUCAO, rvf.DESCRICAO_CATEGORIA DESCRICAO_TIPO,
                                       CASE WHEN :utiliza_quebra_motivo = 1 THEN 'BONIFICACAO' END MOTIVO_DEVOLUCAO_BO,
                                       --@fragmento linha_custo_bruto
                                       0 COMISSAO,
                                       --@fragmento linha_impostos_prazo
                                  --@fragmento fontes_moeda
                                 WHERE rvf.OPERACAO_CATEGORIA = 'B'
                                   --@fragmento filtros_periodo
                                   AND rvf.SEQUENCIAL_PEDIDO = DECODE(:sequencial_pedido, 0, rvf.SEQUENCIAL_PEDIDO, :sequencial_pedido)
                                   AND rvf.CODIGO_CLIENTE = DECODE(:codigo_cliente, 0, rvf.CODIGO_CLIENTE, :codigo_cliente)
                                   --@fragmento filtros_regiao_produto
                                   AND (:cliente_matriz IS NULL OR NVL(rvf.CGC_MATRIZ_CLIENTE, 'x') = :cliente_matriz)) b) r
                 GROUP BY r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.UNIDADE, r.TIPO_DEVOLUCAO, r.DESCRICAO_TIPO, r.CIFRA_CONVERSAO, r.MOTIVO_DEVOLUCAO_BO, r.NUMERO_TABELA, r.ESCALA) g) w
 ORDER BY w.DESCRICAO_TIPO, w.MOTIVO_DEVOLUCAO_BO, w.CODIGO_PRODUTO, w.NUMERO_TABELA
