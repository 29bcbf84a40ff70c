-- Units (weight for KG, else quantity), total cost and the start of the net-sales contribution.
DECODE(b.UNIDADE, 'KG', b.PESO, b.QUANTIDADE) UNIDADES,
ROUND(b.CUSTO * DECODE(b.UNIDADE, 'KG', b.PESO, b.QUANTIDADE), 4) CUSTO_TOTAL,
CASE WHEN DECODE(b.UNIDADE, 'KG', b.PESO, b.QUANTIDADE) = 0 THEN 0
     WHEN b.VENDA_BRUTA = 0 THEN 0 - b.FRETE
