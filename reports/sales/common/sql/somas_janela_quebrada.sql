-- The same sums as somas_janela, with the average weight broken over two lines as the texts
-- with long partitions write it.
--@fragmento janela_quantidades
CASE WHEN SUM(g.QUANTIDADE) OVER ({{JANELA}}) = 0 THEN 0
     ELSE ROUND(SUM(g.PESO) OVER ({{JANELA}}) / SUM(g.QUANTIDADE) OVER ({{JANELA}}), 2) END PESO_MEDIO{{SUFIXO}},
--@fragmento janela_valores
