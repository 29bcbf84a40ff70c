-- The period totals of the statement (Q_Total): the whole period less the returns. DEDUCOES_LIQUIDA
-- is the slot of what the net sales deduct from the gross less freight. Each margin is its line's
-- printed net less its printed cost (both at 2 places).
--@padrao DEDUCOES_LIQUIDA
b.COMISSAO + b.ICMS + b.PIS_COFINS + b.STIPI + b.DESCONTO + b.DESPESAS_ACESSORIAS
--@fim
SELECT d.*,
       :CUSTO_TOTAL_geral_V - d.CUSTO_TOTAL_D CUSTO_TOTAL_L,
       :QUANTIDADE_GERAL_V - d.QUANTIDADE_D QUANTIDADE_L,
       :PESO_GERAL_V - d.PESO_D PESO_L,
       CASE WHEN :PESO_GERAL_V - d.PESO_D = 0 OR :QUANTIDADE_GERAL_V - d.QUANTIDADE_D = 0 THEN 0
            ELSE ROUND((:PESO_GERAL_V - d.PESO_D) / (:QUANTIDADE_GERAL_V - d.QUANTIDADE_D), 2) END PESO_MEDIO_L,
       :VENDA_BRUTA_GERAL_V - d.VENDA_BRUTA_D VENDA_BRUTA_L,
       :COMISSAO_GERAL_V - d.COMISSAO_D COMISSAO_L,
       :ICMS_GERAL_V - d.ICMS_D ICMS_L,
       :STIPI_GERAL_V - d.STIPI_D STIPI_L,
       :PIS_COFINS_GERAL_V - d.PIS_COFINS_D PIS_COFINS_L,
       :DESCONTO_GERAL_V - d.DESCONTO_D DESCONTO_L,
       :DESPESAS_ACESSORIAS_GERAL_V - d.DESPESAS_ACESSORIAS_D DESPESAS_ACESSORIAS_L,
       :TOTAL_VENDA_LIQUIDA_GERAL_V - d.TOTAL_VENDA_LIQUIDA_D TOTAL_VENDA_LIQUIDA_L,
       ROUND(d.TOTAL_VENDA_LIQUIDA_D, 2) - ROUND(d.CUSTO_TOTAL_D, 2) MARGEM_CONTIBUICAO_D,
       ROUND(:TOTAL_VENDA_LIQUIDA_GERAL_V - d.TOTAL_VENDA_LIQUIDA_D, 2) - ROUND(:CUSTO_TOTAL_geral_V - d.CUSTO_TOTAL_D, 2) MARGEM_CONTIBUICAO_L,
       ROUND(d.TOTAL_VENDA_LIQUIDA_D, 2) - ROUND(d.CUSTO_TOTAL_D, 2) RESULTADO_LIQUIDO_D,
       ROUND(:TOTAL_VENDA_LIQUIDA_GERAL_V - d.TOTAL_VENDA_LIQUIDA_D, 2) - ROUND(:CUSTO_TOTAL_geral_V - d.CUSTO_TOTAL_D, 2) RESULTADO_LIQUIDO_L,
       CASE WHEN d.VENDA_BRUTA_D = 0 THEN 0
            ELSE ROUND((ROUND(d.TOTAL_VENDA_LIQUIDA_D, 2) - ROUND(d.CUSTO_TOTAL_D, 2)) / d.VENDA_BRUTA_D * 100, 2) END PERC_MARGEM_CONTIBUICAO_D,
       CASE WHEN :VENDA_BRUTA_GERAL_V - d.VENDA_BRUTA_D = 0 THEN 0
            ELSE ROUND((ROUND(:TOTAL_VENDA_LIQUIDA_GERAL_V - d.TOTAL_VENDA_LIQUIDA_D, 2) - ROUND(:CUSTO_TOTAL_geral_V - d.CUSTO_TOTAL_D, 2))
                       / (:VENDA_BRUTA_GERAL_V - d.VENDA_BRUTA_D) * 100, 2) END PERC_MARGEM_CONTIBUICAO_L
  FROM (SELECT NVL(SUM(r.CUSTO_TOTAL), 0) CUSTO_TOTAL_D,
               NVL(SUM(r.QUANTIDADE), 0) QUANTIDADE_D,
               NVL(SUM(r.PESO), 0) PESO_D,
               CASE WHEN NVL(SUM(r.QUANTIDADE), 0) = 0 THEN 0 ELSE ROUND(SUM(r.PESO) / SUM(r.QUANTIDADE), 2) END PESO_MEDIO_D,
               NVL(SUM(r.VENDA_BRUTA), 0) VENDA_BRUTA_D,
               NVL(SUM(r.COMISSAO), 0) COMISSAO_D,
               NVL(SUM(r.ICMS), 0) ICMS_D,
               NVL(SUM(r.STIPI), 0) STIPI_D,
               NVL(SUM(r.PIS_COFINS), 0) PIS_COFINS_D,
               NVL(SUM(r.DESCONTO), 0) DESCONTO_D,
               NVL(SUM(r.DESPESAS_ACESSORIAS), 0) DESPESAS_ACESSORIAS_D,
               NVL(SUM(r.VENDA_LIQUIDA), 0) TOTAL_VENDA_LIQUIDA_D
          FROM (SELECT b.QUANTIDADE, b.PESO,
                       ROUND(ROUND(b.CUSTO * DECODE(b.UNIDADE, 'KG', b.PESO, b.QUANTIDADE), 4), b.ESCALA) CUSTO_TOTAL,
                       ROUND(b.VENDA_BRUTA - b.DESCONTO, b.ESCALA) VENDA_BRUTA,
                       ROUND(b.COMISSAO, 3) COMISSAO,
                       ROUND(b.ICMS, b.ESCALA) ICMS,
                       b.STIPI, b.PIS_COFINS, b.DESCONTO,
                       ROUND(b.DESPESAS_ACESSORIAS, b.ESCALA) DESPESAS_ACESSORIAS,
                       ROUND(CASE WHEN DECODE(b.UNIDADE, 'KG', b.PESO, b.QUANTIDADE) = 0 THEN 0
                                  WHEN b.VENDA_BRUTA = 0 THEN 0 - b.FRETE
                                  ELSE b.VENDA_BRUTA - b.FRETE - ({{DEDUCOES_LIQUIDA}}) END, b.ESCALA_PRECO) VENDA_LIQUIDA
                  FROM (SELECT LPAD(TO_CHAR(rvf.CODIGO_EMPRESA), 2, '0') || ' - ' || rvf.RAZAO_SOCIAL_EMPRESA DESCRICAO_EMPRESA,
                                       --@fragmento linha_identificacao
                                       NVL(rvf.QUANTIDADE_DEVOLVIDA, 0) QUANTIDADE,
                                 --@fragmento devolvidas_linhas
                                   AND (:codigo_produto = 0 OR rvf.CODIGO_PRODUTO = TO_CHAR(:codigo_produto))
                                   AND (:cliente_matriz IS NULL OR NVL(rvf.CGC_MATRIZ_CLIENTE, 'x') = :cliente_matriz)
                                UNION ALL
                                --@fragmento bonificacao_linhas
                                   AND (:codigo_produto = 0 OR rvf.CODIGO_PRODUTO = TO_CHAR(:codigo_produto))
                                   AND (:cliente_matriz IS NULL OR NVL(rvf.CGC_MATRIZ_CLIENTE, 'x') = :cliente_matriz)) b) r) d
