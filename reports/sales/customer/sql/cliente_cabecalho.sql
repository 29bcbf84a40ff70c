-- The header columns, and the chosen product line as "code - name" for the layouts' line caption
-- (the shared P_LINHA only tells all lines from a list).
--@fragmento cabecalho_filtros
TO_CHAR(:p_data_final, 'DD/MM/YYYY') P_DATA_FINAL,
CASE WHEN :sequencial_linha = 0 THEN '<Todas>' ELSE (SELECT TO_CHAR(l.CODIGO_LINHA) || ' - ' || l.DESCRICAO FROM DRAVO_VEN.LINHA l WHERE l.SEQUENCIAL_LINHA = :sequencial_linha) END LINHA_PRODUTO
