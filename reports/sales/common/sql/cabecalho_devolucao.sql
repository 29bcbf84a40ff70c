-- The returns texts' header: the item's net percentage, the filter columns and the two flags
-- that tell sales and transfer returns apart.
CASE WHEN w.VENDA_BRUTA = 0 THEN 0 ELSE ROUND((ROUND(w.TOTAL_VENDA_LIQUIDA, 2) - w.CUSTO_TOTAL) / w.VENDA_BRUTA * 100, 2) END PERC_LIQUIDO_ITEM,
--@fragmento cabecalho_filtros
TO_CHAR(:p_data_final, 'DD/MM/YYYY') P_DATA_FINAL,
:VENDAS P_VENDAS,
:TRANSFERENCIA P_TRANSFERENCIA
