-- The item rows with their gross, commission, cost, units and net sales.
SELECT m.*,
       CASE WHEN m.BASE = 0 THEN 0
            WHEN m.VENDA_BRUTA = 0 THEN 0 - m.FRETE
            ELSE m.VENDA_BRUTA - m.FRETE - ({{DEDUCOES}}) END VENDA_LIQUIDA
  FROM (SELECT i.*,
               DECODE(i.UNIDADE, 'KG', i.PESO, i.QUANTIDADE) BASE,
               i.VALOR_PRODUTO + i.FRETE_NOTA VENDA_BRUTA_TEMP,
               i.VALOR_PRODUTO + i.FRETE_NOTA + i.STIPI {{DESCONTO_NA_BRUTA}} + i.DESPESAS_ACESSORIAS VENDA_BRUTA,
               CASE WHEN i.OPERACAO_CATEGORIA = 'B' THEN 0
                    WHEN i.UF_CLIENTE = 'EX' THEN NVL((i.VALOR_PRODUTO + i.FRETE) * i.PERCENTUAL_COMISSAO / 100, 0)
                    ELSE NVL(i.COMISSAO_NOTA, 0) END COMISSAO,
               {{CUSTO}} CUSTO,
               ROUND({{CUSTO}} * DECODE(i.UNIDADE, 'KG', i.PESO, i.QUANTIDADE), 4) CUSTO_TOTAL
          FROM (
                --@fragmento novo_itens
               ) i) m
