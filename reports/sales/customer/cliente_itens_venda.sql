-- Sales rows of the customer edition: the unit cost is the purchase cost under key 22 (none: 0),
-- not converted; net sales deduct commission, discount and accessory expenses only.
--@valor CUSTO_LINHA
NVL((SELECT k22.NUMERO FROM DRAVO.CLAUSULA_IN k22 WHERE k22.CHAVE = 22 AND k22.CARACTER = rvf.CODIGO_PRODUTO), 0)
--@fim
--@fragmento cliente_valores
SELECT b.*,
       --@fragmento unidades_custo_total
            ELSE b.VENDA_BRUTA - b.FRETE - (b.COMISSAO + b.DESCONTO + b.DESPESAS_ACESSORIAS) END VENDA_LIQUIDA
  FROM (SELECT LPAD(TO_CHAR(rvf.CODIGO_EMPRESA), 2, '0') || ' - ' || rvf.RAZAO_SOCIAL_EMPRESA DESCRICAO_EMPRESA,
               --@fragmento linha_identificacao
               CASE WHEN NVL(cp.NOTA_COMPLEMENTO, 0) = 1 AND NVL(rvf.QUANTIDADE_UNITARIA, 0) = 0 THEN 1 ELSE NVL(rvf.QUANTIDADE_UNITARIA, 0) END QUANTIDADE,
               CASE WHEN NVL(cp.NOTA_COMPLEMENTO, 0) = 1 AND NVL(rvf.QUANTIDADE_PESO, 0) = 0 THEN 1 ELSE NVL(rvf.QUANTIDADE_PESO, 0) END PESO,
               --@fragmento linha_custo_bruto
               NVL(rvf.COMISSAO, 0) * c.INDICE_CONVERSAO COMISSAO,
               --@fragmento linha_impostos_prazo
          --@fragmento fontes_moeda
         WHERE rvf.OPERACAO_CATEGORIA IN (:VENDAS, :TRANSFERENCIA)
           AND rvf.SITUACAO_NOTA NOT IN ('C', 'R')
           --@fragmento filtros_periodo
           --@fragmento filtros_pedido_cliente
           --@fragmento filtros_regiao_produto
           AND (:cliente_matriz IS NULL OR NVL(rvf.CGC_MATRIZ_CLIENTE, 'x') = :cliente_matriz)) b
