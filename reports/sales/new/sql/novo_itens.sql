-- One row per invoice item of the view with the item-level values of the new edition: the value
-- basis, the freight fallback, the ICMS rule and the cost fallback; the slots say which rows.
-- COLUNA_DIA: a column a text adds after the billing day (none unless it says).
-- COTACAO: an invoice's values are in its own currency (an export invoice's in dollars); each
-- money column is taken in national currency at the quote of the invoice's billing day.
--@padrao COLUNA_DIA
--@fim
--@padrao COTACAO
DRAVO_FIN.VALOR_INDICE(rvf.CODIGO_INDICE, rvf.DATA_FATURAMENTO)
--@fim
SELECT rvf.OPERACAO_CATEGORIA,
       rvf.CODIGO_EMPRESA,
       LPAD(TO_CHAR(rvf.CODIGO_EMPRESA), 2, '0') || ' - ' || rvf.RAZAO_SOCIAL_EMPRESA EMPRESA,
       TRUNC(rvf.DATA_FATURAMENTO) DATA_FATURAMENTO,{{COLUNA_DIA}}
       rvf.CODIGO_CLIENTE, rvf.NOME_FANTASIA_CLIENTE, rvf.RAZAO_SOCIAL_CLIENTE, rvf.UF_CLIENTE,
       rvf.CODIGO_REPRESENTANTE, rvf.RAZAO_SOCIAL_REPRESENTANTE,
       TO_NUMBER(rvf.CODIGO_PRODUTO) CODIGO_PRODUTO, rvf.DESCRICAO_PRODUTO,
       rvf.CODIGO_UNIDADE_MEDIDA UNIDADE,
       inf.CFOP,
       DECODE(rvf.OPERACAO_CATEGORIA, 'D', NVL(rvf.QUANTIDADE_DEVOLVIDA, 0), NVL(rvf.QUANTIDADE_UNITARIA, 0)) QUANTIDADE,
       DECODE(rvf.OPERACAO_CATEGORIA, 'D', NVL(rvf.PESO_DEVOLVIDO, 0), NVL(rvf.QUANTIDADE_PESO, 0)) PESO,
       CASE WHEN NVL(rvf.VALOR_FRETE, 0) <> 0 THEN rvf.VALOR_FRETE * {{COTACAO}}
            ELSE NVL(DRAVO_VEN.RATEIO_FRETE_ITEM(rvf.SEQUENCIAL_ROMANEIO, rvf.ID_ITEM_NOTA), 0) END FRETE,
       -- the product value of the chosen basis: the order's price times the row's own amount (the
       -- returned amount on a return), or the invoice's value when the item has no order item
       (CASE WHEN :OPCAO_VALOR = 0 AND ip.VALOR_UNITARIO IS NOT NULL
             THEN ip.VALOR_UNITARIO * DECODE(rvf.CODIGO_UNIDADE_MEDIDA, 'KG',
                                             DECODE(rvf.OPERACAO_CATEGORIA, 'D', NVL(rvf.PESO_DEVOLVIDO, 0), NVL(rvf.QUANTIDADE_PESO, 0)),
                                             DECODE(rvf.OPERACAO_CATEGORIA, 'D', NVL(rvf.QUANTIDADE_DEVOLVIDA, 0), NVL(rvf.QUANTIDADE_UNITARIA, 0)))
             ELSE NVL(rvf.VALOR_PRODUTO_ITEM, 0) END) * {{COTACAO}} VALOR_PRODUTO,
       (CASE WHEN rvf.OPERACAO_CATEGORIA = 'B' THEN 0
             WHEN rvf.OPERACAO_CATEGORIA = 'D' THEN {{FRETE_NOTA_DEVOLUCAO}}
             ELSE NVL(rvf.VALOR_FRETE_NOTA, 0) END) * {{COTACAO}} FRETE_NOTA,
       ip.COMISSAO PERCENTUAL_COMISSAO,
       rvf.COMISSAO * {{COTACAO}} COMISSAO_NOTA,
       (CASE WHEN DECODE(rvf.OPERACAO_CATEGORIA, 'D', {{APURAR_ICMS_DEVOLUCAO}}, :APURAR_ICMS) = 1 THEN 0
            WHEN NVL(rvf.VALOR_CUSTO_ICMS, 0) <> 0 THEN rvf.VALOR_CUSTO_ICMS
            WHEN rvf.ESTADO_EMISSAO = 'MS' THEN
                 CASE WHEN NVL(rvf.VALOR_RETENCAO, 0) >= 0 THEN NVL(rvf.VALOR_FUNDERSUL, 0) + NVL(rvf.VALOR_RETENCAO, 0)
                      ELSE NVL(rvf.VALOR_ICMS, 0) END
            ELSE NVL(rvf.VALOR_ICMS, 0) END) * {{COTACAO}} ICMS,
       (NVL(rvf.ICMS_ST, 0) + NVL(rvf.VALOR_IPI, 0)) * {{COTACAO}} STIPI,
       (NVL(rvf.VALOR_PIS, 0) + NVL(rvf.VALOR_COFINS, 0)) * {{COTACAO}} PIS_COFINS,
       (NVL(rvf.DESCONTO_ITEM, 0) + NVL(rvf.DESCONTO_CONTRATUAL, 0)) * {{COTACAO}} DESCONTO,
       NVL(rvf.DESPESAS_ACESSORIAS, 0) * {{COTACAO}} DESPESAS_ACESSORIAS,
       0 DESPESA_FIXA,
       0 DESCONTO_SUFRAMA,
       NVL(NVL(DRAVO_MAT.CUSTO_MEDIO_CAPOTE(rvf.CODIGO_PRODUTO, DECODE(rvf.OPERACAO_CATEGORIA, 'D', {{DATA_CUSTO_DEVOLUCAO}}, 'B', {{DATA_CUSTO_DEVOLUCAO}}, rvf.DATA_FATURAMENTO), rvf.CODIGO_EMPRESA),
                   DRAVO_MAT.CUSTO_MEDIO(rvf.CODIGO_PRODUTO, DECODE(rvf.OPERACAO_CATEGORIA, 'D', {{DATA_CUSTO_DEVOLUCAO}}, 'B', {{DATA_CUSTO_DEVOLUCAO}}, rvf.DATA_FATURAMENTO), rvf.CODIGO_EMPRESA)), 0) CUSTO_UNITARIO,
       {{PRAZO}} PRAZO,
       DECODE(rvf.OPERACAO_CATEGORIA, 'B', '99', 'D') TIPO_DEVOLUCAO,
       DECODE(rvf.OPERACAO_CATEGORIA, 'B', rvf.DESCRICAO_CATEGORIA, 'DEVOLUÇÃO') DESCRICAO_TIPO
  FROM DRAVO_VEN.V_RELACAO_FATURAMENTO rvf
  LEFT JOIN DRAVO_NFE.ITEM_NOTA inf ON inf.ID_ITEM_NOTA = rvf.ID_ITEM_NOTA
  -- at most one order item per (order, product): the first one entered, so an order that lists
  -- a product twice never doubles the invoice item
  LEFT JOIN (SELECT x.SEQUENCIAL_PEDIDO, x.SEQUENCIAL_PRODUTO, x.VALOR_UNITARIO, x.COMISSAO
               FROM DRAVO_VEN.ITEM_PEDIDO x
              WHERE NOT EXISTS (SELECT 1 FROM DRAVO_VEN.ITEM_PEDIDO y
                                 WHERE y.SEQUENCIAL_PEDIDO = x.SEQUENCIAL_PEDIDO
                                   AND y.SEQUENCIAL_PRODUTO = x.SEQUENCIAL_PRODUTO
                                   AND y.SEQUENCIAL_ITEM_PEDIDO < x.SEQUENCIAL_ITEM_PEDIDO)) ip
    ON ip.SEQUENCIAL_PEDIDO = rvf.SEQUENCIAL_PEDIDO AND ip.SEQUENCIAL_PRODUTO = rvf.SEQUENCIAL_PRODUTO
  JOIN DRAVO_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = :codigo_almoxarifado
 WHERE rvf.OPERACAO_CATEGORIA IN ({{OPERACOES}})
   {{SITUACAO}}
   AND (rvf.OPERACAO_CATEGORIA <> 'D' OR NVL(rvf.QUANTIDADE_DEVOLVIDA, 0) <> 0 OR NVL(rvf.PESO_DEVOLVIDO, 0) <> 0)
   AND {{DATA_PERIODO}} BETWEEN TRUNC(:p_data_inicial) AND TRUNC(:p_data_final) + 0.99999
   AND inf.CFOP = DECODE(:cfop, 0, inf.CFOP, :cfop)
   AND rvf.CODIGO_EMPRESA IN (SELECT ep.CODIGO_EMPRESA FROM DRAVO.EMPRESAS_PERMITIDAS ep)
   AND (:EMPRESA = 0 OR rvf.CODIGO_EMPRESA IN (SELECT k2.NUMERO FROM DRAVO.CLAUSULA_IN k2 WHERE k2.CHAVE = 2))
   AND (:p_codigo_representante = 0 OR NVL(rvf.CODIGO_REPRESENTANTE, 0) = :p_codigo_representante)
   -- a bonus row compares its plain order, so one without an order never passes, 0 or not
   AND DECODE(rvf.OPERACAO_CATEGORIA, 'B', rvf.SEQUENCIAL_PEDIDO, NVL(rvf.SEQUENCIAL_PEDIDO, 0))
       = DECODE(:sequencial_pedido, 0, DECODE(rvf.OPERACAO_CATEGORIA, 'B', rvf.SEQUENCIAL_PEDIDO, NVL(rvf.SEQUENCIAL_PEDIDO, 0)), :sequencial_pedido)
   AND (:codigo_produto = 0 OR rvf.CODIGO_PRODUTO = TO_CHAR(:codigo_produto))
   AND DECODE(rvf.OPERACAO_CATEGORIA, 'B', rvf.CODIGO_CLIENTE, 'D', NVL(rvf.CODIGO_CLIENTE, 0), {{CLIENTE_VENDA}})
       = DECODE(:codigo_cliente, 0, DECODE(rvf.OPERACAO_CATEGORIA, 'B', rvf.CODIGO_CLIENTE, 'D', NVL(rvf.CODIGO_CLIENTE, 0), {{CLIENTE_VENDA}}), :codigo_cliente)
   AND (:uf_cliente IS NULL OR rvf.UF_CLIENTE = :uf_cliente)
   AND (:CATEGORIA_SAIDA = 0 OR rvf.OPERACAO_CATEGORIA = 'D'
        OR rvf.CATEGORIA_SAIDA IN (SELECT k3.NUMERO FROM DRAVO.CLAUSULA_IN k3 WHERE k3.CHAVE = 3))
   AND (:CATEGORIA_ENTRADA = 0 OR rvf.OPERACAO_CATEGORIA <> 'D'
        OR rvf.CATEGORIA_ENTRADA IN (SELECT k4.NUMERO FROM DRAVO.CLAUSULA_IN k4 WHERE k4.CHAVE = 4))
   AND :CATEGORIA_SAIDA IN (0, 1) AND :CATEGORIA_ENTRADA IN (0, 1)
   AND (:LINHA = 0 OR rvf.SEQUENCIAL_LINHA IN (SELECT k25.NUMERO FROM DRAVO.CLAUSULA_IN k25 WHERE k25.CHAVE = 25))
