-- Identity columns of one invoice-item row of the billing view: day, agent, product, currency,
-- customer, invoice, configuration, listed price table and the money and unit-price scales.
-- The scales are those of the statement's currency (:CODIGO_MOEDA), in which every amount is after
-- the factor: converted rows of R$ and US$ round alike and a product's rows group into one.
-- TABELA_PRECO: the listed price-table column (empty for an edition without price tables).
--@padrao TABELA_PRECO
CASE WHEN :LISTA_TABELA_PRECO = 1 THEN rvf.NUMERO_TABELA END NUMERO_TABELA,
--@fim
TRUNC(rvf.DATA_FATURAMENTO) DATA_FATURAMENTO,
rvf.SEQUENCIAL_LINHA,
rvf.CODIGO_REPRESENTANTE, rvf.RAZAO_SOCIAL_REPRESENTANTE,
TO_NUMBER(rvf.CODIGO_PRODUTO) CODIGO_PRODUTO, rvf.DESCRICAO_PRODUTO,
c.CIFRA_CONVERSAO, rvf.CODIGO_UNIDADE_MEDIDA UNIDADE,
rvf.CODIGO_CLIENTE || ' - ' || rvf.NOME_FANTASIA_CLIENTE DESCRICAO_CLIENTE,
rvf.NUMERO_NOTA_FISCAL, rvf.SERIE_NOTA_FISCAL,
cfg.CODIGO_PAIS_EMPRESA, cfg.MOEDA_NACIONAL, rvf.CODIGO_INDICE,
{{TABELA_PRECO}}
DECODE(cfg.CODIGO_PAIS_EMPRESA, 5860, DECODE(cfg.MOEDA_NACIONAL, :CODIGO_MOEDA, 0, 2), 2) ESCALA,
DECODE(cfg.CODIGO_PAIS_EMPRESA, 5860, DECODE(cfg.MOEDA_NACIONAL, :CODIGO_MOEDA, 0, DECODE(:CODIGO_MOEDA, 2, 3, 2)), 2) ESCALA_PRECO,
