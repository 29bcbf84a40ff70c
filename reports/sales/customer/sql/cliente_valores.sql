-- What the customer edition puts into the shared row fragments: the gross without ST/IPI, one
-- product line by its sequence number, no price tables, and net sales that deduct only commission,
-- discount and accessory expenses.
--@valor VENDA_BRUTA_LINHA
(NVL(rvf.VALOR_PRODUTO_ITEM, 0) + NVL(rvf.VALOR_FRETE, 0) + NVL(rvf.DESPESAS_ACESSORIAS, 0)) * c.INDICE_CONVERSAO
--@fim
--@valor FILTRO_LINHA
AND (:sequencial_linha = 0 OR rvf.SEQUENCIAL_LINHA = :sequencial_linha)
--@fim
--@valor FILTRO_TABELA
--@fim
--@valor TABELA_PRECO
--@fim
--@valor DEDUCOES_LIQUIDA
b.COMISSAO + b.DESCONTO + b.DESPESAS_ACESSORIAS
--@fim
