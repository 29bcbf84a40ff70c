select nvl(:lucro_bruto, 0) + nvl(:total_despesas, 0) lucro_liquido,
       nvl(:lucro_bruto, 0) + nvl(:total_despesas, 0) transf_lucros_prejuizos,
       (nvl(:lucro_bruto, 0) + nvl(:total_despesas, 0)) - (nvl(:lucro_bruto, 0) + nvl(:total_despesas, 0)) saldo_apurado_periodo, case
            when nvl(:valor_venda, 0) = 0 then 0
            else (nvl(:lucro_bruto, 0) + nvl(:total_despesas, 0)) / :valor_venda * 100 end perc_sobre_faturamento,
       nvl(:lucro_bruto, 0) lucro_bruto
  from dual
