select nvl(:lucro_bruto, 0) lucro_bruto,
       nvl(:lucro_bruto, 0) - nvl(:desconto_cliente, 0) + nvl(:juros_cliente, 0)
       + nvl(:desconto_fornecedor, 0) - nvl(:juros_fornecedor, 0) lucro_bruto_atualizado
  from dual
