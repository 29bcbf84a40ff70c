-- The product line of a memo line; CODIGO is the sequence number the IN-list keeps.
SELECT l.CODIGO_LINHA, l.DESCRICAO, l.SIGLA, l.SEQUENCIAL_LINHA CODIGO
  FROM DRAVO_VEN.LINHA l
 WHERE l.CODIGO_LINHA = :codigo_linha
