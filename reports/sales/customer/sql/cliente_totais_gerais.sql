-- The all-rows totals as the customer layouts order them: net sales come before the accessory
-- expenses, which the including text lists next.
--@fragmento somas_janela JANELA= SUFIXO=_GERAL
SUM(g.TOTAL_VENDA_LIQUIDA) OVER () TOTAL_VENDA_LIQUIDA_GERAL,
