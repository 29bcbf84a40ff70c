select y.codigo_empenho,
       y.conta_contabil,
       y.codigo_objeto_custo,
       y.descricao_objeto_custo,
       y.credito,
       y.debito,
       y.saldo,
       y.valor_total, case
            when y.valor_total = 0 then 0 else round(y.saldo / y.valor_total * 100, 5) end percentual,
       row_number() over (partition by y.codigo_objeto_custo
                          order by y.codigo_empenho, y.conta_contabil) linha_objeto_custo, case
            when y.valor_total = 0 then 0
            else round(sum(y.saldo) over (partition by y.codigo_objeto_custo) / y.valor_total * 100, 3) end percentual_objeto_custo
  from (select g.codigo_empenho, g.conta_contabil, g.codigo_objeto_custo, g.descricao_objeto_custo,
               g.credito, g.debito, g.saldo, sum(g.saldo) over () valor_total
          from (select mv.codigo_empenho,
                       e.descricao conta_contabil, case
                            when :listar_objeto_custo = 1 then mv.codigo_objeto_custo end codigo_objeto_custo, case
                            when :listar_objeto_custo = 1 then case
                              when mv.codigo_objeto_custo is null then 'Sem Objeto de Custo' else oc.descricao end end descricao_objeto_custo,
                       sum(mv.credito) credito,
                       sum(mv.debito) debito,
                       sum(mv.credito) + sum(mv.debito) saldo
                  from (select ra.codigo_empenho,
                               ra.codigo_objeto_custo,
                               0 credito,
                               -round(nvl(p.valor_pago, 0) * case
                                           when ra.sequencial_rateio is null then 1
                                           when nvl(t.valor_titulo, 0) = 0 then 0
                                           else ra.valor_rateio / t.valor_titulo end, 2) debito,
                               t.sequencial_titulo_pagar
                          from (select sequencial_titulo_pagar, data_pagamento, valor_pago
                                  from dravo_fin.pagamento_titulo
                                union all
                                select bf.sequencial_titulo_pagar, bf.data_pagamento, bf.valor_pago
                                  from dravo_fin.baixa_fatura_pagar bf
                                  left join dravo_fin.tipo_baixa tb on tb.codigo_tipo_baixa = bf.tipo_baixa
                                 where nvl(tb.natureza, ' ') <> 'N') p
                          join dravo_fin.titulo_pagar t on t.sequencial_titulo_pagar = p.sequencial_titulo_pagar
                          left join dravo_fin.rateio_titulo_pagar ra on ra.sequencial_titulo_pagar = t.sequencial_titulo_pagar
                         where nvl(t.situacao_aprovacao, ' ') <> 'R'
                           and t.codigo_empresa = :codigo_empresa
                           and (nvl(:codigo_empresa_local, 0) = 0 or t.codigo_empresa_local = :codigo_empresa_local)
                           and trunc(p.data_pagamento) <= :data_base
                           and ((:tipo_data = 'V' and t.data_vencimento between trunc(:data_inicial) and trunc(:data_final) + 0.99999)
                             or (:tipo_data = 'B' and p.data_pagamento between trunc(:data_inicial) and trunc(:data_final) + 0.99999)
                             or (:tipo_data = 'E' and t.data_emissao between trunc(:data_inicial) and trunc(:data_final) + 0.99999)
                             or (:tipo_data = 'C' and trunc(t.data_criacao) between trunc(:data_inicial) and trunc(:data_final)))
                           and not exists (select 1 from dravo_fin.conversao_titulo_pagar cv
                                            where cv.sequencial_titulo_pagar = t.sequencial_titulo_pagar
                                              and trunc(cv.data_conversao) <= :data_base)
                        union all
                        select m.codigo_empenho,
                               m.codigo_objeto_custo, case
                                    when m.tipo_movimento = 'CR' and :listar_credito = 1 then nvl(m.valor, 0) else 0 end credito, case
                                    when m.tipo_movimento = 'DB' then -abs(nvl(m.valor, 0)) else 0 end debito,
                               null
                          from dravo_fin.movimento_bancario m
                          left join dravo_fin.historico_bancario h on h.codigo_historico = m.codigo_historico
                         where :listar_movimento_bancario = 1
                           and m.codigo_empresa = :codigo_empresa
                           and (nvl(:codigo_empresa_local, 0) = 0 or m.codigo_empresa_local = :codigo_empresa_local)
                           and m.data_movimento between trunc(:data_inicial) and trunc(:data_final) + 0.99999
                           and trunc(m.data_movimento) <= :data_base
                           and m.sequencial_recebimento is null
                           and m.sequencial_pagamento is null
                           and m.sequencial_cheque_pre is null
                           and m.sequencial_estorno_pagamento is null
                           and m.sequencial_credito_indefinido is null
                           and m.sequencial_movimento_contrapartida is null
                           and nvl(h.transferencia, 0) <> 1
                           and nvl(h.transferencia_automatica, 0) <> 1
                           and nvl(h.gera_contrapartida, 0) <> 1
                           and m.origem in ('B', 'C')
                        union all
                        select t.codigo_empenho,
                               t.codigo_objeto_custo,
                               nvl(r.valor_recebido, 0) credito,
                               0 debito,
                               null
                          from (select sequencial_titulo_receber, data_recebimento, valor_recebido, tipo_baixa
                                  from dravo_fin.recebimento
                                union all
                                select sequencial_titulo_receber, data_recebimento, valor_recebido, tipo_baixa
                                  from dravo_fin.recebimento_cheque
                                union all
                                select sequencial_titulo_receber, data_recebimento, valor_recebido, tipo_baixa
                                  from dravo_fin.baixa_fatura_receber) r
                          join dravo_fin.titulo_receber t on t.sequencial_titulo_receber = r.sequencial_titulo_receber
                          left join dravo_fin.tipo_baixa tb on tb.codigo_tipo_baixa = r.tipo_baixa
                         where :listar_credito = 1
                           and nvl(tb.natureza, ' ') <> 'N'
                           and nvl(t.origem, ' ') <> 'F'
                           and nvl(t.situacao_aprovacao, ' ') <> 'R'
                           and t.codigo_empresa = :codigo_empresa
                           and (nvl(:codigo_empresa_local, 0) = 0 or t.codigo_empresa_local = :codigo_empresa_local)
                           and trunc(r.data_recebimento) <= :data_base
                           and ((:tipo_data = 'V' and t.data_vencimento between trunc(:data_inicial) and trunc(:data_final) + 0.99999)
                             or (:tipo_data = 'B' and r.data_recebimento between trunc(:data_inicial) and trunc(:data_final) + 0.99999)
                             or (:tipo_data = 'E' and t.data_emissao between trunc(:data_inicial) and trunc(:data_final) + 0.99999)
                             or (:tipo_data = 'C' and trunc(t.data_criacao) between trunc(:data_inicial) and trunc(:data_final)))) mv
                  left join dravo_ger.empenho e on e.codigo_empenho = mv.codigo_empenho
                  left join dravo_ger.objeto_custo oc on oc.codigo_objeto_custo = mv.codigo_objeto_custo
                 where (mv.credito <> 0 or mv.debito <> 0)
                   and (nvl(:codigo_empenho, 0) = 0 or mv.codigo_empenho = :codigo_empenho)
                   and not exists (select 1 from dravo.clausula_in c where c.chave = 2 and c.numero = mv.codigo_empenho)
                 group by mv.codigo_empenho,
                          e.descricao, case
                               when :listar_objeto_custo = 1 then mv.codigo_objeto_custo end, case
                               when :listar_objeto_custo = 1 then case
                                 when mv.codigo_objeto_custo is null then 'Sem Objeto de Custo' else oc.descricao end
                          end) g) y
 order by y.codigo_objeto_custo, y.descricao_objeto_custo, y.codigo_empenho, y.conta_contabil
