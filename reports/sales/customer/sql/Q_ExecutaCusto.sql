BEGIN
  INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO, CARACTER)
  SELECT 22, c.CUSTO, c.CODIGO_PRODUTO
    FROM (SELECT w.SEQUENCIAL_PRODUTO, w.CODIGO_PRODUTO, SUM(w.VALOR_TOTAL) / SUM(w.QUANTIDADE) CUSTO
            FROM (SELECT pr.SEQUENCIAL_PRODUTO, pr.CODIGO_PRODUTO, ie.VALOR_TOTAL, ie.QUANTIDADE,
                         CASE WHEN ne.DATA_ENTRADA >= :p_data_inicial THEN 1
                              WHEN ne.DATA_ENTRADA >= TRUNC(:p_data_inicial) - 30 THEN 2
                              WHEN ne.DATA_ENTRADA >= TRUNC(:p_data_inicial) - 60 THEN 3
                              ELSE 4 END JANELA,
                         MIN(CASE WHEN ne.DATA_ENTRADA >= :p_data_inicial THEN 1
                                  WHEN ne.DATA_ENTRADA >= TRUNC(:p_data_inicial) - 30 THEN 2
                                  WHEN ne.DATA_ENTRADA >= TRUNC(:p_data_inicial) - 60 THEN 3
                                  ELSE 4 END) OVER (PARTITION BY pr.SEQUENCIAL_PRODUTO) PRIMEIRA_JANELA
                    FROM (SELECT DISTINCT p.SEQUENCIAL_PRODUTO, p.CODIGO_PRODUTO, p.CODIGO_MATERIAL
                            FROM DRAVO_VEN.PEDIDO pe
                            JOIN DRAVO_VEN.ITEM_PEDIDO ip ON ip.SEQUENCIAL_PEDIDO = pe.SEQUENCIAL_PEDIDO
                            JOIN DRAVO_VEN.PRODUTO p ON p.SEQUENCIAL_PRODUTO = ip.SEQUENCIAL_PRODUTO
                           WHERE pe.DATA_EMISSAO BETWEEN TRUNC(:p_data_inicial) - 60 AND :p_data_final
                             AND (NOT EXISTS (SELECT 1 FROM DRAVO.CLAUSULA_IN k0 WHERE k0.CHAVE = 2)
                                  OR EXISTS (SELECT 1 FROM DRAVO.CLAUSULA_IN k0 WHERE k0.CHAVE = 2 AND k0.NUMERO = 0)
                                  OR pe.CODIGO_EMPRESA IN (SELECT k2.NUMERO FROM DRAVO.CLAUSULA_IN k2 WHERE k2.CHAVE = 2))) pr
                    JOIN DRAVO_MAT.ITEM_ENTRADA ie ON ie.CODIGO_MATERIAL = pr.CODIGO_MATERIAL
                    JOIN DRAVO_MAT.NOTA_ENTRADA ne ON ne.SEQUENCIAL_NOTA_ENTRADA = ie.SEQUENCIAL_NOTA_ENTRADA
                    JOIN DRAVO_MAT.CATEGORIA_NOTA_ENTRADA ce ON ce.SEQUENCIAL_CATEGORIA_ENTRADA = ne.SEQUENCIAL_CATEGORIA_ENTRADA
                   WHERE ne.DATA_ENTRADA BETWEEN TRUNC(:p_data_inicial) - 90 AND :p_data_final
                     AND ne.SITUACAO = 'F'
                     AND ie.QUANTIDADE > 0
                     AND (NOT EXISTS (SELECT 1 FROM DRAVO.CLAUSULA_IN k0 WHERE k0.CHAVE = 2)
                          OR EXISTS (SELECT 1 FROM DRAVO.CLAUSULA_IN k0 WHERE k0.CHAVE = 2 AND k0.NUMERO = 0)
                          OR ne.CODIGO_EMPRESA IN (SELECT k2.NUMERO FROM DRAVO.CLAUSULA_IN k2 WHERE k2.CHAVE = 2))) w
           WHERE w.JANELA = w.PRIMEIRA_JANELA
           GROUP BY w.SEQUENCIAL_PRODUTO, w.CODIGO_PRODUTO) c
   WHERE c.CUSTO > 0;
END;
