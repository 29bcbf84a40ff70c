SELECT w.*,
       CASE WHEN w.VENDA_BRUTA = 0 THEN 0 ELSE ROUND((ROUND(w.TOTAL_VENDA_LIQUIDA, 2) - w.CUSTO_TOTAL) / w.VENDA_BRUTA * 100, 2) END PERC_LIQUIDO_ITEM,
       TRIM(USER) USUARIO,
       CASE WHEN :p_codigo_representante = 0 THEN '<Todos>' ELSE (SELECT rp.CODIGO_REPRESENTANTE || ' - ' || rp.RAZAO_SOCIAL FROM DRAVO_FIN.REPRESENTANTE rp WHERE rp.CODIGO_REPRESENTANTE = :p_codigo_representante) END P_CODIGO_REPRESENTANTE,
       CASE WHEN :codigo_cliente = 0 THEN '<Todos>' ELSE (SELECT cl.CODIGO_CLIENTE || ' - ' || cl.NOME_FANTAZIA FROM DRAVO_FIN.CLIENTE cl WHERE cl.CODIGO_CLIENTE = :codigo_cliente) END P_CODIGO_CLIENTE,
       CASE WHEN :sequencial_pedido = 0 THEN '<Todos>' ELSE TO_CHAR(:sequencial_pedido) END P_SEQUENCIAL_PEDIDO,
       CASE WHEN :codigo_produto = 0 THEN '<Todos>' ELSE (SELECT pr.CODIGO_PRODUTO || ' - ' || pr.DESCRICAO FROM DRAVO_VEN.PRODUTO pr WHERE pr.CODIGO_PRODUTO = TO_CHAR(:codigo_produto)) END P_CODIGO_PRODUTO,
       (SELECT am.CODIGO_ALMOXARIFADO || ' - ' || am.NOME FROM DRAVO_MAT.ALMOXARIFADO am WHERE am.CODIGO_ALMOXARIFADO = :codigo_almoxarifado) P_CODIGO_ALMOXARIFADO,
       CASE WHEN :sequencial_linha = 0 THEN '<Todas>' ELSE '' END P_LINHA,
       CASE WHEN :sequencial_regiao_venda = 0 THEN '<Todas>' ELSE (SELECT rv.SEQUENCIAL_REGIAO_VENDA || ' - ' || rv.NOME FROM DRAVO_FIN.REGIAO_VENDA rv WHERE rv.SEQUENCIAL_REGIAO_VENDA = :sequencial_regiao_venda) END P_REGIAO_VENDA,
       CASE WHEN :sequencial_tipo_cliente = 0 THEN '<Todos>' ELSE (SELECT tc.CODIGO_TIPO_CLIENTE || ' - ' || tc.DESCRICAO FROM DRAVO_FIN.TIPO_CLIENTE tc WHERE tc.SEQUENCIAL_TIPO_CLIENTE = :sequencial_tipo_cliente) END P_TIPO_CLIENTE,
       CASE WHEN :categoria_saida = 0 THEN '<Todas>' ELSE (SELECT ct.SEQUENCIAL_CATEGORIA_PEDIDO || ' - ' || ct.DESCRICAO FROM DRAVO_VEN.CATEGORIA_PEDIDO ct WHERE ct.SEQUENCIAL_CATEGORIA_PEDIDO = :categoria_saida) END P_CATEGORIA_PEDIDO,
       TO_CHAR(:p_data_inicial, 'DD/MM/YYYY') P_DATA_INICIAL,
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
                       SUM(r.CUSTO_TOTAL) CUSTO_TOTAL,
                       CASE WHEN SUM(r.CUSTO_TOTAL) = 0 OR SUM(r.UNIDADES) = 0 THEN 0 ELSE ROUND(SUM(r.CUSTO_TOTAL) / SUM(r.UNIDADES), 4) END CUSTO,
                       SUM(r.QUANTIDADE) QUANTIDADE,
                       SUM(r.PESO) PESO,
                       SUM(r.UNIDADES) UNIDADES,
                       CASE WHEN SUM(r.QUANTIDADE) = 0 THEN 0 ELSE ROUND(SUM(r.PESO) / SUM(r.QUANTIDADE), 2) END PESO_MEDIO,
                       CASE WHEN SUM(r.UNIDADES) = 0 THEN 0 ELSE ROUND(SUM(r.VENDA_BRUTA) / SUM(r.UNIDADES), MAX(r.ESCALA_PRECO)) END PRECO_VENDA,
                       ROUND(SUM(r.VENDA_BRUTA), r.ESCALA) VENDA_BRUTA,
                       SUM(r.FRETE) FRETE,
                       ROUND(SUM(r.COMISSAO), 3) COMISSAO,
                       SUM(r.ICMS) ICMS,
                       SUM(r.STIPI) STIPI,
                       SUM(r.PIS_COFINS) PIS_COFINS,
                       SUM(r.DESCONTO) DESCONTO,
                       SUM(r.DESPESAS_ACESSORIAS) DESPESAS_ACESSORIAS,
                       CASE WHEN r.TIPO_DEVOLUCAO = '99' THEN 0 ELSE ROUND(ROUND(SUM(r.VENDA_LIQUIDA), 3), r.ESCALA) END TOTAL_VENDA_LIQUIDA
                  FROM (SELECT b.*,
                               DECODE(b.UNIDADE, 'KG', b.PESO, b.QUANTIDADE) UNIDADES,
                               ROUND(b.CUSTO * DECODE(b.UNIDADE, 'KG', b.PESO, b.QUANTIDADE), 4) CUSTO_TOTAL,
                               CASE WHEN DECODE(b.UNIDADE, 'KG', b.PESO, b.QUANTIDADE) = 0 THEN 0
                                    WHEN b.VENDA_BRUTA = 0 THEN 0 - b.FRETE
                                    ELSE b.VENDA_BRUTA - b.FRETE - (b.COMISSAO + b.ICMS + b.PIS_COFINS + b.DESPESAS_ACESSORIAS) END VENDA_LIQUIDA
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
                                       CASE WHEN NVL(md.QUEBRA_PESO, 0) = 1 THEN 0 ELSE NVL(rvf.QUANTIDADE_DEVOLVIDA, 0) END QUANTIDADE,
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
                                   AND (:sequencial_regiao_venda = 0 OR NVL(rvf.SEQUENCIAL_REGIAO_VENDA, 0) = :sequencial_regiao_venda)
                                   AND (:sequencial_tipo_cliente = 0 OR NVL(rvf.SEQUENCIAL_TIPO_CLIENTE, 0) = :sequencial_tipo_cliente)
                                   AND (:categoria_saida = 0 OR NVL(rvf.CATEGORIA_SAIDA, 0) = :categoria_saida)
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
                                   AND (:sequencial_regiao_venda = 0 OR NVL(rvf.SEQUENCIAL_REGIAO_VENDA, 0) = :sequencial_regiao_venda)
                                   AND (:sequencial_tipo_cliente = 0 OR NVL(rvf.SEQUENCIAL_TIPO_CLIENTE, 0) = :sequencial_tipo_cliente)
                                   AND (:categoria_saida = 0 OR NVL(rvf.CATEGORIA_SAIDA, 0) = :categoria_saida)
                                   AND (:codigo_produto = 0 OR rvf.CODIGO_PRODUTO = TO_CHAR(:codigo_produto))
                                   AND (:cliente_matriz IS NULL OR NVL(rvf.CGC_MATRIZ_CLIENTE, 'x') = :cliente_matriz)) b) r
                 GROUP BY r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.UNIDADE, r.TIPO_DEVOLUCAO, r.DESCRICAO_TIPO, r.CIFRA_CONVERSAO, r.MOTIVO_DEVOLUCAO_BO, r.NUMERO_TABELA, r.ESCALA) g) w
 ORDER BY w.DESCRICAO_TIPO, w.MOTIVO_DEVOLUCAO_BO, w.CODIGO_PRODUTO, w.NUMERO_TABELA
