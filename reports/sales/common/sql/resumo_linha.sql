-- The product-line summary: sales and returns-plus-bonus sides summed per line, cipher and listed
-- price table, joined both ways (UNION drops the doubles) so a line with only returns is listed.
-- LIQUIDA_DEV is the returns-side net column of the rows (VENDA_LIQUIDA or VENDA_LIQUIDA3).
-- TABELA_U, TABELA_S, TABELA_D and JUNTA_TABELA carry the price table through the sides and their
-- joins (all empty for an edition without price tables).
--@padrao TABELA_U
, u.NUMERO_TABELA
--@fim
--@padrao TABELA_S
, s.NUMERO_TABELA
--@fim
--@padrao TABELA_D
, d.NUMERO_TABELA
--@fim
--@padrao JUNTA_TABELA
AND NVL(d.NUMERO_TABELA, -1) = NVL(s.NUMERO_TABELA, -1)
--@fim
SELECT t.*,
       CASE WHEN t.PESO_LIQUIDO <= 0 THEN 0 ELSE ROUND(t.TOTAL_VENDA_BRUTA / t.PESO_LIQUIDO, 3) END TOTAL_MEDIO_BRUTO,
       CASE WHEN SUM(t.PESO_LIQUIDO) OVER () <= 0 THEN 0
            ELSE ROUND(SUM(t.TOTAL_VENDA_BRUTA) OVER () / SUM(t.PESO_LIQUIDO) OVER (), 3) END TOTAL_MEDIO_BRUTO_GERAL
  FROM (SELECT u.SEQUENCIAL_LINHA, l.CODIGO_LINHA, l.DESCRICAO DESCRICAO_LINHA, u.CIFRA_CONVERSAO{{TABELA_U}},
               NVL(u.QUANTIDADE_FAT, 0) QUANTIDADE_FAT, NVL(u.PESO_FAT, 0) PESO_FAT,
               NVL(u.TOTAL_VENDA_BRUTA_FAT, 0) TOTAL_VENDA_BRUTA_FAT, NVL(u.TOTAL_VENDA_FAT, 0) TOTAL_VENDA_FAT,
               NVL(u.QUANTIDADE_DEV, 0) QUANTIDADE_DEV, NVL(u.PESO_DEV, 0) PESO_DEV,
               NVL(u.TOTAL_VENDA_BRUTA_DEV, 0) TOTAL_VENDA_BRUTA_DEV, NVL(u.TOTAL_VENDA_DEV, 0) TOTAL_VENDA_DEV,
               NVL(u.QUANTIDADE_FAT, 0) - NVL(u.QUANTIDADE_DEV, 0) QUANTIDADE_LIQUIDA,
               NVL(u.PESO_FAT, 0) - NVL(u.PESO_DEV, 0) PESO_LIQUIDO,
               NVL(u.TOTAL_VENDA_BRUTA_FAT, 0) - NVL(u.TOTAL_VENDA_BRUTA_DEV, 0) TOTAL_VENDA_BRUTA,
               NVL(u.TOTAL_VENDA_FAT, 0) - NVL(u.TOTAL_VENDA_DEV, 0) TOTAL_VENDA_LIQUIDA
          FROM (SELECT s.SEQUENCIAL_LINHA, s.CIFRA_CONVERSAO{{TABELA_S}},
                       s.QUANTIDADE_FAT, s.PESO_FAT, s.TOTAL_VENDA_BRUTA_FAT, s.TOTAL_VENDA_FAT,
                       d.QUANTIDADE_DEV, d.PESO_DEV, d.TOTAL_VENDA_BRUTA_DEV, d.TOTAL_VENDA_DEV
                  FROM fat s
                  LEFT JOIN dev d ON d.SEQUENCIAL_LINHA = s.SEQUENCIAL_LINHA {{JUNTA_TABELA}}
                UNION
                SELECT d.SEQUENCIAL_LINHA, d.CIFRA_CONVERSAO{{TABELA_D}},
                       s.QUANTIDADE_FAT, s.PESO_FAT, s.TOTAL_VENDA_BRUTA_FAT, s.TOTAL_VENDA_FAT,
                       d.QUANTIDADE_DEV, d.PESO_DEV, d.TOTAL_VENDA_BRUTA_DEV, d.TOTAL_VENDA_DEV
                  FROM dev d
                  LEFT JOIN fat s ON s.SEQUENCIAL_LINHA = d.SEQUENCIAL_LINHA {{JUNTA_TABELA}}) u
          LEFT JOIN DRAVO_VEN.LINHA l ON l.SEQUENCIAL_LINHA = u.SEQUENCIAL_LINHA) t
