-- The same sums as somas_janela, with the average weight broken over two lines as the texts
-- with long partitions write it.
-- SOBRE is the window of each sum (OVER the JANELA), empty where a GROUP BY sums the rows.
--@padrao SOBRE
 OVER ({{JANELA}})
--@fim
--@fragmento janela_quantidades
CASE WHEN SUM(g.QUANTIDADE){{SOBRE}} = 0 THEN 0
     ELSE ROUND(SUM(g.PESO){{SOBRE}} / SUM(g.QUANTIDADE){{SOBRE}}, 2) END PESO_MEDIO{{SUFIXO}},
--@fragmento janela_valores
