-- The billing view joined to the configuration, the currency block (one row per currency, with its
-- factor), the cost warehouse (no warehouse, no rows) and the outbound category. The view comes
-- first and is cross-joined to the next table, so its rows stream instead of being stored first.
FROM DRAVO_VEN.V_RELACAO_FATURAMENTO rvf
CROSS JOIN DRAVO.CONFIG_DRAVO cfg
JOIN (SELECT i.CODIGO_INDICE,
             (SELECT m.CIFRA FROM DRAVO_FIN.INDICE m WHERE m.CODIGO_INDICE = :CODIGO_MOEDA) CIFRA_CONVERSAO,
             CASE WHEN :FILTRA_MOEDA = 1 THEN 1
                  ELSE NVL(DRAVO_FIN.CONVERSAO_MOEDAS2(i.CODIGO_INDICE, :CODIGO_MOEDA, :DATA_COTACAO, :VALOR_COTACAO), 0) END INDICE_CONVERSAO
        FROM DRAVO_FIN.INDICE i
       WHERE :FILTRA_MOEDA = 0 OR i.CODIGO_INDICE = :CODIGO_MOEDA) c ON c.CODIGO_INDICE = rvf.CODIGO_INDICE
JOIN DRAVO_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = :codigo_almoxarifado
LEFT JOIN DRAVO_VEN.CATEGORIA_PEDIDO cp ON cp.SEQUENCIAL_CATEGORIA_PEDIDO = rvf.CATEGORIA_SAIDA
