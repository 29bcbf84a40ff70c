-- The all-rows totals of the grouped rows g summed without a window, in the order the customer
-- layouts read them (cliente_totais_gerais, then the accessory expenses and the result).
--@fragmento somas_janela SOBRE= SUFIXO=_GERAL
SUM(g.TOTAL_VENDA_LIQUIDA) TOTAL_VENDA_LIQUIDA_GERAL,
SUM(g.DESPESAS_ACESSORIAS) DESPESAS_ACESSORIAS_GERAL,
ROUND(SUM(g.TOTAL_VENDA_LIQUIDA), 2) - ROUND(SUM(g.CUSTO_TOTAL), 2) APURACAO_GERAL
