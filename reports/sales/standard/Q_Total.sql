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
       d.TOTAL_VENDA_LIQUIDA_D - d.CUSTO_TOTAL_D MARGEM_CONTIBUICAO_D,
       (:TOTAL_VENDA_LIQUIDA_GERAL_V - d.TOTAL_VENDA_LIQUIDA_D) - (:CUSTO_TOTAL_geral_V - d.CUSTO_TOTAL_D) MARGEM_CONTIBUICAO_L,
       d.TOTAL_VENDA_LIQUIDA_D - d.CUSTO_TOTAL_D RESULTADO_LIQUIDO_D,
       (:TOTAL_VENDA_LIQUIDA_GERAL_V - d.TOTAL_VENDA_LIQUIDA_D) - (:CUSTO_TOTAL_geral_V - d.CUSTO_TOTAL_D) RESULTADO_LIQUIDO_L,
       CASE WHEN d.VENDA_BRUTA_D = 0 THEN 0 ELSE ROUND((d.TOTAL_VENDA_LIQUIDA_D - d.CUSTO_TOTAL_D) / d.VENDA_BRUTA_D * 100, 2) END PERC_MARGEM_CONTIBUICAO_D,
       CASE WHEN :VENDA_BRUTA_GERAL_V - d.VENDA_BRUTA_D = 0 THEN 0
            ELSE ROUND(((:TOTAL_VENDA_LIQUIDA_GERAL_V - d.TOTAL_VENDA_LIQUIDA_D) - (:CUSTO_TOTAL_geral_V - d.CUSTO_TOTAL_D)) / (:VENDA_BRUTA_GERAL_V - d.VENDA_BRUTA_D) * 100, 2) END PERC_MARGEM_CONTIBUICAO_L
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
                                  ELSE b.VENDA_BRUTA - b.FRETE - (b.COMISSAO + b.ICMS + b.PIS_COFINS + b.STIPI + b.DESCONTO + b.DESPESAS_ACESSORIAS) END, b.ESCALA_PRECO) VENDA_LIQUIDA
                  FROM (SELECT LPAD(TO_CHAR(rvf.CODIGO_EMPRESA), 2, '0') || ' - ' || rvf.RAZAO_SOCIAL_EMPRESA DESCRICAO_EMPRESA,
                                       TRUNC(rvf.DATA_FATURAMENTO) DATA_FATURAMENTO,
                                       rvf.CODIGO_REPRESENTANTE, rvf.RAZAO_SOCIAL_REPRESENTANTE,
                                       TO_NUMBER(rvf.CODIGO_PRODUTO) CODIGO_PRODUTO, rvf.DESCRICAO_PRODUTO,
                                       c.CIFRA_CONVERSAO, rvf.CODIGO_UNIDADE_MEDIDA UNIDADE,
                                       rvf.CODIGO_CLIENTE || ' - ' || rvf.NOME_FANTASIA_CLIENTE DESCRICAO_CLIENTE,
                                       rvf.NUMERO_NOTA_FISCAL, rvf.SERIE_NOTA_FISCAL,
                                       cfg.CODIGO_PAIS_EMPRESA, cfg.MOEDA_NACIONAL, rvf.CODIGO_INDICE,
                                       CASE WHEN :LISTA_TABELA_PRECO = 1 THEN rvf.NUMERO_TABELA END NUMERO_TABELA,
                                       DECODE(cfg.CODIGO_PAIS_EMPRESA, 5860, DECODE(cfg.MOEDA_NACIONAL, rvf.CODIGO_INDICE, 0, 2), 2) ESCALA,
                                       DECODE(cfg.CODIGO_PAIS_EMPRESA, 5860, DECODE(cfg.MOEDA_NACIONAL, rvf.CODIGO_INDICE, 0, DECODE(rvf.CODIGO_INDICE, 2, 3, 2)), 2) ESCALA_PRECO,
                                       NVL(rvf.QUANTIDADE_DEVOLVIDA, 0) QUANTIDADE,
                                       NVL(rvf.PESO_DEVOLVIDO, 0) PESO,
                                       'D' TIPO_DEVOLUCAO, 'DEVOLUÇÃO' DESCRICAO_TIPO,
                                       CASE WHEN :utiliza_quebra_motivo = 1 THEN NVL(md.DESCRICAO, 'DEVOLUÇÃO') END MOTIVO_DEVOLUCAO_BO,
                                       NVL(DRAVO_MAT.CUSTO_MEDIO_COMPOSTO(rvf.SEQUENCIAL_PRODUTO, rvf.DATA_FATURAMENTO, rvf.CODIGO_EMPRESA, a.CODIGO_ALMOXARIFADO, rvf.QUANTIDADE_PESO), 0) * c.INDICE_CONVERSAO CUSTO,
                                       (NVL(rvf.VALOR_PRODUTO_ITEM, 0) + NVL(rvf.VALOR_FRETE, 0) + NVL(rvf.ICMS_ST, 0) + NVL(rvf.VALOR_IPI, 0) + NVL(rvf.DESPESAS_ACESSORIAS, 0)) * c.INDICE_CONVERSAO VENDA_BRUTA,
                                       NVL(rvf.VALOR_FRETE, 0) * c.INDICE_CONVERSAO FRETE,
                                       NVL(rvf.COMISSAO, 0) * c.INDICE_CONVERSAO COMISSAO,
                                       NVL(rvf.VALOR_ICMS, 0) * c.INDICE_CONVERSAO ICMS,
                                       (NVL(rvf.ICMS_ST, 0) + NVL(rvf.VALOR_IPI, 0)) * c.INDICE_CONVERSAO STIPI,
                                       (NVL(rvf.VALOR_PIS, 0) + NVL(rvf.VALOR_COFINS, 0)) * c.INDICE_CONVERSAO PIS_COFINS,
                                       ROUND(NVL(rvf.DESCONTO_ITEM, 0) * c.INDICE_CONVERSAO, DECODE(cfg.CODIGO_PAIS_EMPRESA, 5860, DECODE(cfg.MOEDA_NACIONAL, rvf.CODIGO_INDICE, 0, 2), 2)) DESCONTO,
                                       NVL(rvf.DESPESAS_ACESSORIAS, 0) * c.INDICE_CONVERSAO DESPESAS_ACESSORIAS,
                                       (SELECT AVG(ROUND(t.DATA_VENCIMENTO_ORIGINAL - t.DATA_EMISSAO))
                                          FROM DRAVO_FIN.RELACIONAMENTO_TITULO_RECEBER rt
                                          JOIN DRAVO_FIN.TITULO_RECEBER t ON t.SEQUENCIAL_TITULO_RECEBER = rt.SEQUENCIAL_TITULO_RECEBER
                                         WHERE rt.SEQUENCIAL_NOTA_SAIDA = rvf.SEQUENCIAL_NOTA_SAIDA) PRAZO
                                  FROM DRAVO_VEN.V_RELACAO_FATURAMENTO rvf
                                  JOIN (SELECT i.CODIGO_INDICE,
                                               (SELECT m.CIFRA FROM DRAVO_FIN.INDICE m WHERE m.CODIGO_INDICE = :CODIGO_MOEDA) CIFRA_CONVERSAO,
                                               CASE WHEN :FILTRA_MOEDA = 1 THEN 1
                                                    ELSE NVL(DRAVO_FIN.CONVERSAO_MOEDAS2(i.CODIGO_INDICE, :CODIGO_MOEDA, :DATA_COTACAO, :VALOR_COTACAO), 0) END INDICE_CONVERSAO
                                          FROM DRAVO_FIN.INDICE i
                                         WHERE :FILTRA_MOEDA = 0 OR i.CODIGO_INDICE = :CODIGO_MOEDA) c ON c.CODIGO_INDICE = rvf.CODIGO_INDICE
                                  JOIN DRAVO_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = :codigo_almoxarifado
                                  CROSS JOIN DRAVO.CONFIG_DRAVO cfg
                                  LEFT JOIN DRAVO_VEN.CATEGORIA_PEDIDO cp ON cp.SEQUENCIAL_CATEGORIA_PEDIDO = rvf.CATEGORIA_SAIDA
                                  LEFT JOIN DRAVO_VEN.MOTIVO_DEVOLUCAO_VENDA md ON md.CODIGO_MOTIVO_DEVOLUCAO_VENDA = rvf.CODIGO_MOTIVO_DEVOLUCAO_VENDA
                                 WHERE rvf.OPERACAO_CATEGORIA = 'D'
                                   AND (NVL(rvf.QUANTIDADE_DEVOLVIDA, 0) <> 0 OR NVL(rvf.PESO_DEVOLVIDO, 0) <> 0)
                                   AND rvf.DATA_FATURAMENTO BETWEEN TRUNC(:p_data_inicial) AND TRUNC(TO_DATE(:p_data_final)) + 0.99999
                                   AND rvf.CODIGO_EMPRESA IN (SELECT ep.CODIGO_EMPRESA FROM DRAVO.EMPRESAS_PERMITIDAS ep)
                                   AND (:Empresa = 0 OR rvf.CODIGO_EMPRESA IN (SELECT k2.NUMERO FROM DRAVO.CLAUSULA_IN k2 WHERE k2.CHAVE = 2))
                                   AND (:sequencial_linha = 0 OR rvf.SEQUENCIAL_LINHA IN (SELECT k5.NUMERO FROM DRAVO.CLAUSULA_IN k5 WHERE k5.CHAVE = 5))
                                   AND (:TabelaPreco = 0 OR rvf.SEQUENCIAL_TABELA_PRECO IN (SELECT k4.NUMERO FROM DRAVO.CLAUSULA_IN k4 WHERE k4.CHAVE = 4))
                                   AND (:p_codigo_representante = 0 OR NVL(rvf.CODIGO_REPRESENTANTE, 0) = :p_codigo_representante)
                                   AND (:sequencial_pedido = 0 OR NVL(rvf.SEQUENCIAL_PEDIDO, 0) = :sequencial_pedido)
                                   AND (:codigo_cliente = 0 OR NVL(rvf.CODIGO_CLIENTE, 0) = :codigo_cliente)
                                   AND (:codigo_produto = 0 OR rvf.CODIGO_PRODUTO = TO_CHAR(:codigo_produto))
                                   AND (:cliente_matriz IS NULL OR NVL(rvf.CGC_MATRIZ_CLIENTE, 'x') = :cliente_matriz)
                                UNION ALL
                                SELECT LPAD(TO_CHAR(rvf.CODIGO_EMPRESA), 2, '0') || ' - ' || rvf.RAZAO_SOCIAL_EMPRESA DESCRICAO_EMPRESA,
                                       TRUNC(rvf.DATA_FATURAMENTO) DATA_FATURAMENTO,
                                       rvf.CODIGO_REPRESENTANTE, rvf.RAZAO_SOCIAL_REPRESENTANTE,
                                       TO_NUMBER(rvf.CODIGO_PRODUTO) CODIGO_PRODUTO, rvf.DESCRICAO_PRODUTO,
                                       c.CIFRA_CONVERSAO, rvf.CODIGO_UNIDADE_MEDIDA UNIDADE,
                                       rvf.CODIGO_CLIENTE || ' - ' || rvf.NOME_FANTASIA_CLIENTE DESCRICAO_CLIENTE,
                                       rvf.NUMERO_NOTA_FISCAL, rvf.SERIE_NOTA_FISCAL,
                                       cfg.CODIGO_PAIS_EMPRESA, cfg.MOEDA_NACIONAL, rvf.CODIGO_INDICE,
                                       CASE WHEN :LISTA_TABELA_PRECO = 1 THEN rvf.NUMERO_TABELA END NUMERO_TABELA,
                                       DECODE(cfg.CODIGO_PAIS_EMPRESA, 5860, DECODE(cfg.MOEDA_NACIONAL, rvf.CODIGO_INDICE, 0, 2), 2) ESCALA,
                                       DECODE(cfg.CODIGO_PAIS_EMPRESA, 5860, DECODE(cfg.MOEDA_NACIONAL, rvf.CODIGO_INDICE, 0, DECODE(rvf.CODIGO_INDICE, 2, 3, 2)), 2) ESCALA_PRECO,
                                       CASE WHEN NVL(cp.NOTA_COMPLEMENTO, 0) = 1 AND NVL(rvf.QUANTIDADE_UNITARIA, 0) = 0 THEN 1 ELSE NVL(rvf.QUANTIDADE_UNITARIA, 0) END QUANTIDADE,
                                       CASE WHEN NVL(cp.NOTA_COMPLEMENTO, 0) = 1 AND NVL(rvf.QUANTIDADE_PESO, 0) = 0 THEN 1 ELSE NVL(rvf.QUANTIDADE_PESO, 0) END PESO,
                                       '99' TIPO_DEVOLUCAO, rvf.DESCRICAO_CATEGORIA DESCRICAO_TIPO,
                                       CASE WHEN :utiliza_quebra_motivo = 1 THEN 'BONIFICACAO' END MOTIVO_DEVOLUCAO_BO,
                                       NVL(DRAVO_MAT.CUSTO_MEDIO_COMPOSTO(rvf.SEQUENCIAL_PRODUTO, rvf.DATA_FATURAMENTO, rvf.CODIGO_EMPRESA, a.CODIGO_ALMOXARIFADO, rvf.QUANTIDADE_PESO), 0) * c.INDICE_CONVERSAO CUSTO,
                                       (NVL(rvf.VALOR_PRODUTO_ITEM, 0) + NVL(rvf.VALOR_FRETE, 0) + NVL(rvf.ICMS_ST, 0) + NVL(rvf.VALOR_IPI, 0) + NVL(rvf.DESPESAS_ACESSORIAS, 0)) * c.INDICE_CONVERSAO VENDA_BRUTA,
                                       NVL(rvf.VALOR_FRETE, 0) * c.INDICE_CONVERSAO FRETE,
                                       0 COMISSAO,
                                       NVL(rvf.VALOR_ICMS, 0) * c.INDICE_CONVERSAO ICMS,
                                       (NVL(rvf.ICMS_ST, 0) + NVL(rvf.VALOR_IPI, 0)) * c.INDICE_CONVERSAO STIPI,
                                       (NVL(rvf.VALOR_PIS, 0) + NVL(rvf.VALOR_COFINS, 0)) * c.INDICE_CONVERSAO PIS_COFINS,
                                       ROUND(NVL(rvf.DESCONTO_ITEM, 0) * c.INDICE_CONVERSAO, DECODE(cfg.CODIGO_PAIS_EMPRESA, 5860, DECODE(cfg.MOEDA_NACIONAL, rvf.CODIGO_INDICE, 0, 2), 2)) DESCONTO,
                                       NVL(rvf.DESPESAS_ACESSORIAS, 0) * c.INDICE_CONVERSAO DESPESAS_ACESSORIAS,
                                       (SELECT AVG(ROUND(t.DATA_VENCIMENTO_ORIGINAL - t.DATA_EMISSAO))
                                          FROM DRAVO_FIN.RELACIONAMENTO_TITULO_RECEBER rt
                                          JOIN DRAVO_FIN.TITULO_RECEBER t ON t.SEQUENCIAL_TITULO_RECEBER = rt.SEQUENCIAL_TITULO_RECEBER
                                         WHERE rt.SEQUENCIAL_NOTA_SAIDA = rvf.SEQUENCIAL_NOTA_SAIDA) PRAZO
                                  FROM DRAVO_VEN.V_RELACAO_FATURAMENTO rvf
                                  JOIN (SELECT i.CODIGO_INDICE,
                                               (SELECT m.CIFRA FROM DRAVO_FIN.INDICE m WHERE m.CODIGO_INDICE = :CODIGO_MOEDA) CIFRA_CONVERSAO,
                                               CASE WHEN :FILTRA_MOEDA = 1 THEN 1
                                                    ELSE NVL(DRAVO_FIN.CONVERSAO_MOEDAS2(i.CODIGO_INDICE, :CODIGO_MOEDA, :DATA_COTACAO, :VALOR_COTACAO), 0) END INDICE_CONVERSAO
                                          FROM DRAVO_FIN.INDICE i
                                         WHERE :FILTRA_MOEDA = 0 OR i.CODIGO_INDICE = :CODIGO_MOEDA) c ON c.CODIGO_INDICE = rvf.CODIGO_INDICE
                                  JOIN DRAVO_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = :codigo_almoxarifado
                                  CROSS JOIN DRAVO.CONFIG_DRAVO cfg
                                  LEFT JOIN DRAVO_VEN.CATEGORIA_PEDIDO cp ON cp.SEQUENCIAL_CATEGORIA_PEDIDO = rvf.CATEGORIA_SAIDA
                                 WHERE rvf.OPERACAO_CATEGORIA = 'B'
                                   AND rvf.DATA_FATURAMENTO BETWEEN TRUNC(:p_data_inicial) AND TRUNC(TO_DATE(:p_data_final)) + 0.99999
                                   AND rvf.CODIGO_EMPRESA IN (SELECT ep.CODIGO_EMPRESA FROM DRAVO.EMPRESAS_PERMITIDAS ep)
                                   AND (:Empresa = 0 OR rvf.CODIGO_EMPRESA IN (SELECT k2.NUMERO FROM DRAVO.CLAUSULA_IN k2 WHERE k2.CHAVE = 2))
                                   AND (:sequencial_linha = 0 OR rvf.SEQUENCIAL_LINHA IN (SELECT k5.NUMERO FROM DRAVO.CLAUSULA_IN k5 WHERE k5.CHAVE = 5))
                                   AND (:TabelaPreco = 0 OR rvf.SEQUENCIAL_TABELA_PRECO IN (SELECT k4.NUMERO FROM DRAVO.CLAUSULA_IN k4 WHERE k4.CHAVE = 4))
                                   AND (:p_codigo_representante = 0 OR NVL(rvf.CODIGO_REPRESENTANTE, 0) = :p_codigo_representante)
                                   AND rvf.SEQUENCIAL_PEDIDO = DECODE(:sequencial_pedido, 0, rvf.SEQUENCIAL_PEDIDO, :sequencial_pedido)
                                   AND rvf.CODIGO_CLIENTE = DECODE(:codigo_cliente, 0, rvf.CODIGO_CLIENTE, :codigo_cliente)
                                   AND (:codigo_produto = 0 OR rvf.CODIGO_PRODUTO = TO_CHAR(:codigo_produto))
                                   AND (:cliente_matriz IS NULL OR NVL(rvf.CGC_MATRIZ_CLIENTE, 'x') = :cliente_matriz)) b) r) d
