-- The slots of the returns queries: returns and bonus sales of valid invoices by movement date.
--@valor OPERACOES
'D', 'B'
--@fim
--@valor SITUACAO
AND rvf.SITUACAO_NOTA NOT IN ('C', 'R')
--@fim
--@valor DATA_PERIODO
rvf.DATA_MOVIMENTO
--@fim
--@valor FRETE_NOTA_DEVOLUCAO
NVL(rvf.VALOR_FRETE_NOTA, 0)
--@fim
--@valor APURAR_ICMS_DEVOLUCAO
:APURAR_ICMS
--@fim
--@valor DATA_CUSTO_DEVOLUCAO
rvf.DATA_MOVIMENTO
--@fim
--@valor PRAZO
NULL
--@fim
--@valor CLIENTE_VENDA
0
--@fim
--@valor DEDUCOES
m.COMISSAO + m.ICMS + m.PIS_COFINS + m.DESPESAS_ACESSORIAS
--@fim
--@valor DESCONTO_NA_BRUTA
--@fim
--@valor CUSTO
i.CUSTO_UNITARIO
--@fim
--@valor P_CLIENTE
cl.NOME_FANTAZIA
--@fim
--@valor P_REPRESENTANTE
TO_CHAR(:p_codigo_representante)
--@fim
--@valor CUSTO_TOTAL_GRUPO
SUM(ROUND(s.CUSTO_TOTAL, 3))
--@fim
--@valor ESCALA_MEDIA
2
--@fim
--@valor LIQUIDA_GRUPO
CASE WHEN s.TIPO_DEVOLUCAO = '99' THEN 0 ELSE ROUND(SUM(s.VENDA_LIQUIDA), 3) END
--@fim
--@valor PERCENTUAL_LUCRO_LINHA
(r.VENDA_LIQUIDA - r.BASE * r.CUSTO)
--@fim
