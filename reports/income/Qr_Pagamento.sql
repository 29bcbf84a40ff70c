select nvl(sum(p.acrescimo), 0) + nvl((select sum(nvl(t.taxa_boleto, 0))
                                         from dravo_fin.titulo_pagar t
                                        where t.origem = 'M'
                                          and t.situacao_aprovacao = 'A'
                                          and t.sequencial_titulo_pagar > 0
                                          and t.codigo_empresa = :codigo_empresa
                                          and (nvl(:codigo_empresa_local, 0) = 0 or t.codigo_empresa_local = :codigo_empresa_local)
                                          and nvl(t.valor_abatimento, 0) <> 0
                                          and t.data_emissao between trunc(:data_inicial) and trunc(:data_final) + 0.99999
                                          and trunc(t.data_emissao) <= :data_base), 0) pagamento_acrescimo,
       nvl(sum(p.desconto), 0) pagamento_desconto
  from (select trunc(nvl(b.valor_acrescimo, 0), 2) acrescimo,
               trunc(nvl(b.valor_desconto, 0), 2) desconto
          from (select sequencial_titulo_pagar, data_pagamento, valor_acrescimo, valor_desconto, tipo_baixa
                  from dravo_fin.pagamento_titulo
                union all
                select sequencial_titulo_pagar, data_pagamento, valor_acrescimo, valor_desconto, tipo_baixa
                  from dravo_fin.baixa_fatura_pagar
                 where tipo_baixa <> 'V') b
          join dravo_fin.titulo_pagar t on t.sequencial_titulo_pagar = b.sequencial_titulo_pagar
         where t.origem = 'M'
           and t.situacao_aprovacao = 'A'
           and t.sequencial_titulo_pagar > 0
           and t.codigo_empresa = :codigo_empresa
           and (nvl(:codigo_empresa_local, 0) = 0 or t.codigo_empresa_local = :codigo_empresa_local)
           and b.data_pagamento between trunc(:data_inicial) and trunc(:data_final) + 0.99999
           and trunc(b.data_pagamento) <= :data_base) p
