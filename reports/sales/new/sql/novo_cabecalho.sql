-- The header columns of the new edition's layouts.
TRIM(USER) USUARIO,
       CASE WHEN :uf_cliente IS NULL THEN '<Todos>' ELSE (SELECT ue.NOME FROM DRAVO_MAT.ESTADO ue WHERE ue.UF = :uf_cliente) END P_ESTADO,
       CASE WHEN :cfop = 0 THEN '<Todas>' ELSE TO_CHAR(:cfop) END P_CFOP,
       CASE WHEN :codigo_cliente = 0 THEN '<Todos>' ELSE (SELECT {{P_CLIENTE}} FROM DRAVO_FIN.CLIENTE cl WHERE cl.CODIGO_CLIENTE = :codigo_cliente) END P_CODIGO_CLIENTE,
       CASE WHEN :p_codigo_representante = 0 THEN '<Todos>' ELSE {{P_REPRESENTANTE}} END P_CODIGO_REPRESENTANTE,
       CASE WHEN :sequencial_pedido = 0 THEN '<Todos>' ELSE TO_CHAR(:sequencial_pedido) END P_SEQUENCIAL_PEDIDO,
       CASE WHEN :codigo_produto = 0 THEN '<Todos>' ELSE (SELECT pr.CODIGO_PRODUTO || ' - ' || pr.DESCRICAO FROM DRAVO_VEN.PRODUTO pr WHERE pr.CODIGO_PRODUTO = TO_CHAR(:codigo_produto)) END P_CODIGO_PRODUTO,
       (SELECT am.CODIGO_ALMOXARIFADO || ' - ' || am.NOME FROM DRAVO_MAT.ALMOXARIFADO am WHERE am.CODIGO_ALMOXARIFADO = :codigo_almoxarifado) P_CODIGO_ALMOXARIFADO,
       TO_CHAR(:p_data_inicial, 'DD/MM/YYYY') P_DATA_INICIAL,
       TO_CHAR(:p_data_final, 'DD/MM/YYYY') P_DATA_FINAL
