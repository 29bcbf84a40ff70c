--@valor VENDAS_CUSTO_ITEM
k22.NUMERO
--@fim
--@valor CLIENTE_DEDUCOES
b.COMISSAO + b.DESPESAS_ACESSORIAS
--@fim
--@fragmento cliente_valores
