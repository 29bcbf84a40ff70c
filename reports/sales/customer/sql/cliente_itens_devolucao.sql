-- Returns and bonus rows of the customer edition: the purchase cost under key 22 stays null when
-- there is none; net sales deduct commission and accessory expenses only.
--@valor CUSTO_LINHA
(SELECT k22.NUMERO FROM DRAVO.CLAUSULA_IN k22 WHERE k22.CHAVE = 22 AND k22.CARACTER = rvf.CODIGO_PRODUTO)
--@fim
--@fragmento cliente_valores
SELECT b.*,
       --@fragmento unidades_custo_total
            ELSE b.VENDA_BRUTA - b.FRETE - (b.COMISSAO + b.DESPESAS_ACESSORIAS) END VENDA_LIQUIDA
  FROM (
        --@fragmento devolucoes_linhas
       ) b
