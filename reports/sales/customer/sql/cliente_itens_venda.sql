-- Sales rows of the customer edition: the unit cost is the purchase cost under key 22 (none: 0),
-- not converted; net sales deduct commission, discount and accessory expenses only.
--@valor CUSTO_LINHA
NVL((SELECT k22.NUMERO FROM DRAVO.CLAUSULA_IN k22 WHERE k22.CHAVE = 22 AND k22.CARACTER = rvf.CODIGO_PRODUTO), 0)
--@fim
--@fragmento cliente_valores
SELECT b.*,
       --@fragmento unidades_custo_total
            ELSE b.VENDA_BRUTA - b.FRETE - (b.COMISSAO + b.DESCONTO + b.DESPESAS_ACESSORIAS) END VENDA_LIQUIDA
  FROM (
        --@fragmento vendas_linhas
       ) b
