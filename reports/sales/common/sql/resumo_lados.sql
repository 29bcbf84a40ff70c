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
               --@fragmento linhas_venda_liquida
              GROUP BY r.SEQUENCIAL_LINHA, r.CIFRA_CONVERSAO, r.NUMERO_TABELA),
     dev AS (SELECT r.SEQUENCIAL_LINHA, r.CIFRA_CONVERSAO, r.NUMERO_TABELA,
                    ROUND(SUM(r.QUANTIDADE), 3) QUANTIDADE_DEV,
                    ROUND(SUM(r.PESO), 3) PESO_DEV,
                    ROUND(SUM(r.VENDA_BRUTA), MAX(r.ESCALA)) TOTAL_VENDA_BRUTA_DEV,
                    {{LIQUIDA_DEV}} TOTAL_VENDA_DEV
               --@fragmento linhas_devolucao_liquida
              GROUP BY r.SEQUENCIAL_LINHA, r.CIFRA_CONVERSAO, r.NUMERO_TABELA)
