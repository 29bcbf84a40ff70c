-- The two sides of the product-line summary as named sub-queries: fat (sales rows, the sales
-- deduction set) and dev (returns and bonus rows with the plain returned quantity, rounded to 3).
-- LIQUIDA_DEV is the returns side's net total expression over the rows r.
--@valor QUANTIDADE_DEVOLVIDA
NVL(rvf.QUANTIDADE_DEVOLVIDA, 0)
--@fim
WITH fat AS (SELECT r.SEQUENCIAL_LINHA, r.CIFRA_CONVERSAO, r.NUMERO_TABELA,
                    SUM(r.QUANTIDADE) QUANTIDADE_FAT,
                    SUM(r.PESO) PESO_FAT,
                    ROUND(SUM(r.VENDA_BRUTA), MAX(r.ESCALA)) TOTAL_VENDA_BRUTA_FAT,
                    ROUND(ROUND(SUM(r.VENDA_LIQUIDA), 3), MAX(r.ESCALA)) TOTAL_VENDA_FAT
               FROM (SELECT b.*,
                            --@fragmento unidades_custo_total
                                 ELSE b.VENDA_BRUTA - b.FRETE - (b.COMISSAO + b.ICMS + b.PIS_COFINS + b.STIPI + b.DESCONTO + b.DESPESAS_ACESSORIAS) END VENDA_LIQUIDA
                       FROM (
                             --@fragmento vendas_linhas
                             ) b) r
              GROUP BY r.SEQUENCIAL_LINHA, r.CIFRA_CONVERSAO, r.NUMERO_TABELA),
     dev AS (SELECT r.SEQUENCIAL_LINHA, r.CIFRA_CONVERSAO, r.NUMERO_TABELA,
                    ROUND(SUM(r.QUANTIDADE), 3) QUANTIDADE_DEV,
                    ROUND(SUM(r.PESO), 3) PESO_DEV,
                    ROUND(SUM(r.VENDA_BRUTA), MAX(r.ESCALA)) TOTAL_VENDA_BRUTA_DEV,
                    {{LIQUIDA_DEV}} TOTAL_VENDA_DEV
               FROM (SELECT b.*,
                            --@fragmento unidades_custo_total
                                 ELSE b.VENDA_BRUTA - b.FRETE - (b.COMISSAO + b.ICMS + b.PIS_COFINS + b.DESPESAS_ACESSORIAS) END VENDA_LIQUIDA,
                            ROUND(ROUND(CASE WHEN DECODE(b.UNIDADE, 'KG', b.PESO, b.QUANTIDADE) = 0 THEN 0
                                             WHEN b.VENDA_BRUTA = 0 THEN 0 - b.FRETE
                                             ELSE b.VENDA_BRUTA - b.FRETE - (b.COMISSAO + b.ICMS + b.PIS_COFINS + b.STIPI + b.DESCONTO + b.DESPESAS_ACESSORIAS) END, 3), b.ESCALA) VENDA_LIQUIDA3
                       FROM (
                             --@fragmento devolucoes_linhas
                             ) b) r
              GROUP BY r.SEQUENCIAL_LINHA, r.CIFRA_CONVERSAO, r.NUMERO_TABELA)
