-- The header columns every layout query carries: the database user and one text per filter
-- ("<Todos>"/"<Todas>" for 0, else code and name), then the initial date.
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
