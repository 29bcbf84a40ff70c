--@valor VENDAS_TOTAL_DEDUCOES
b.COMISSAO + b.DESCONTO + b.DESPESAS_ACESSORIAS
--@fim
--@valor VENDAS_JUNCAO_ITEM
--@fim
--@fragmento cliente_valores
--@fragmento vendas_total_periodo
