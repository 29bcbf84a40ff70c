-- The product-line summary of the customer edition: the sales side's gross and net carry ST/IPI,
-- the returns side nets commission and expenses only, a bonus sale nets 0, and the returns
-- quantity is the plain returned quantity.
--@valor QUANTIDADE_DEVOLVIDA
NVL(rvf.QUANTIDADE_DEVOLVIDA, 0)
--@fim
--@valor TABELA_U
--@fim
--@valor TABELA_S
--@fim
--@valor TABELA_D
--@fim
--@valor JUNTA_TABELA
--@fim
WITH fat AS (SELECT r.SEQUENCIAL_LINHA, r.CIFRA_CONVERSAO,
                    SUM(r.QUANTIDADE) QUANTIDADE_FAT,
                    SUM(r.PESO) PESO_FAT,
                    ROUND(SUM(r.VENDA_BRUTA + r.STIPI), MAX(r.ESCALA)) TOTAL_VENDA_BRUTA_FAT,
                    ROUND(ROUND(SUM(r.VENDA_LIQUIDA + CASE WHEN r.UNIDADES = 0 THEN 0 ELSE r.STIPI END), 3), MAX(r.ESCALA)) TOTAL_VENDA_FAT
               FROM (
                     --@fragmento cliente_itens_venda
                    ) r
              GROUP BY r.SEQUENCIAL_LINHA, r.CIFRA_CONVERSAO),
     dev AS (SELECT r.SEQUENCIAL_LINHA, r.CIFRA_CONVERSAO,
                    ROUND(SUM(r.QUANTIDADE), 3) QUANTIDADE_DEV,
                    ROUND(SUM(r.PESO), 3) PESO_DEV,
                    ROUND(SUM(r.VENDA_BRUTA), MAX(r.ESCALA)) TOTAL_VENDA_BRUTA_DEV,
                    ROUND(ROUND(SUM(CASE WHEN r.TIPO_DEVOLUCAO = '99' THEN 0 ELSE r.VENDA_LIQUIDA END), 3), MAX(r.ESCALA)) TOTAL_VENDA_DEV
               FROM (
                     --@fragmento cliente_itens_devolucao
                    ) r
              GROUP BY r.SEQUENCIAL_LINHA, r.CIFRA_CONVERSAO)
SELECT /*+ RULE*/ z.*
  FROM (
        --@fragmento resumo_linha
        ) z
 ORDER BY z.DESCRICAO_LINHA
