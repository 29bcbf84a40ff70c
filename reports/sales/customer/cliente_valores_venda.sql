--@valor VENDAS_CUSTO_ITEM
NVL(k22.NUMERO, 0)
--@fim
--@valor CLIENTE_DEDUCOES
b.COMISSAO + b.DESCONTO + b.DESPESAS_ACESSORIAS
--@fim
--@fragmento cliente_valores
