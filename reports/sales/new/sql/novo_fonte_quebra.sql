-- The item rows of the break queries: the billing date of the group and the break key.
SELECT mm.*,
       DECODE(:AGRUPAR_FATURAMENTO, 0, TO_DATE('01/01/1800', 'DD/MM/YYYY'), mm.DATA_FATURAMENTO) DATA_GRUPO,
       DECODE(:QUEBRA, 0, mm.CODIGO_CLIENTE, 1, es.CODIGO_ESTADO, 2, mm.CFOP, mm.CODIGO_REPRESENTANTE) CODIGO_QUEBRA,
       DECODE(:QUEBRA, 0, mm.NOME_FANTASIA_CLIENTE, 1, es.NOME, 2, TO_CHAR(mm.CFOP), mm.RAZAO_SOCIAL_REPRESENTANTE) DESCRICAO_QUEBRA,
       DECODE(:QUEBRA, 0, 'Cliente: ' || mm.CODIGO_CLIENTE || ' - ' || mm.NOME_FANTASIA_CLIENTE,
                       1, 'Estado: ' || es.NOME,
                       2, 'Cfop: ' || mm.CFOP,
                       'Agente: ' || mm.CODIGO_REPRESENTANTE || ' - ' || mm.RAZAO_SOCIAL_REPRESENTANTE) DESCRICAO_GRUPO_QUEBRA
  FROM (
        --@fragmento novo_medidas
       ) mm
  -- the states numbered in the order of their abbreviation; a client in a state that is not
  -- listed has no row here
  JOIN (SELECT ROW_NUMBER() OVER (ORDER BY ee.UF) CODIGO_ESTADO, ee.UF, ee.NOME FROM DRAVO_MAT.ESTADO ee) es ON es.UF = mm.UF_CLIENTE
