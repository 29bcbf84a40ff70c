-- Unit cost, gross and freight of one row after the currency factor. CUSTO_LINHA and
-- VENDA_BRUTA_LINHA are slots an edition with another cost or gross sets before including.
--@padrao CUSTO_LINHA
NVL(DRAVO_MAT.CUSTO_MEDIO_COMPOSTO(rvf.SEQUENCIAL_PRODUTO, rvf.DATA_FATURAMENTO, rvf.CODIGO_EMPRESA, a.CODIGO_ALMOXARIFADO, rvf.QUANTIDADE_PESO), 0) * c.INDICE_CONVERSAO
--@fim
--@padrao VENDA_BRUTA_LINHA
(NVL(rvf.VALOR_PRODUTO_ITEM, 0) + NVL(rvf.VALOR_FRETE, 0) + NVL(rvf.ICMS_ST, 0) + NVL(rvf.VALOR_IPI, 0) + NVL(rvf.DESPESAS_ACESSORIAS, 0)) * c.INDICE_CONVERSAO
--@fim
{{CUSTO_LINHA}} CUSTO,
{{VENDA_BRUTA_LINHA}} VENDA_BRUTA,
NVL(rvf.VALOR_FRETE, 0) * c.INDICE_CONVERSAO FRETE,
