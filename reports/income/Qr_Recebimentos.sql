select nvl(sum(r.acrescimo), 0) acrescimo,
       nvl(sum(r.desconto), 0) + nvl((select sum(a.abatimento)
                                        from (select t.sequencial_titulo_receber,
                                                     (select nvl(sum(it.valor_abatimento), 0)
                                                        from dravo_fin.instrucao_titulo_receber it
                                                        left join dravo_fin.parametro_empresa pe on pe.codigo_empresa = t.codigo_empresa
                                                       where it.sequencial_titulo_receber = t.sequencial_titulo_receber
                                                         and trunc(it.data_instrucao) <= :data_base
                                                         and ((it.codigo_instrucao = pe.instrucao_abatimento_total
                                                               and not exists (select 1 from (select sequencial_titulo_receber, data_recebimento, valor_desconto
                                                                                                from dravo_fin.recebimento
                                                                                              union all
                                                                                              select sequencial_titulo_receber, data_recebimento, valor_desconto
                                                                                                from dravo_fin.recebimento_cheque
                                                                                              union all
                                                                                              select sequencial_titulo_receber, data_recebimento, valor_desconto
                                                                                                from dravo_fin.baixa_fatura_receber
                                                                                               where tipo_baixa in ('D', 'F', 'N')) rx
                                                                                where rx.sequencial_titulo_receber = t.sequencial_titulo_receber
                                                                                  and rx.data_recebimento between trunc(:data_inicial) and trunc(:data_final) + 0.99999
                                                                                  and nvl(rx.valor_desconto, 0) = it.valor_abatimento))
                                                              or (it.codigo_instrucao = pe.instrucao_abatimento_parcial and nvl(it.altera_valor, 0) = 1))) abatimento
                                                from dravo_fin.titulo_receber t
                                               where t.sequencial_titulo_receber in (select rr.sequencial_titulo_receber from (
                                                       select sequencial_titulo_receber, data_recebimento from dravo_fin.recebimento
                                                       union all
                                                       select sequencial_titulo_receber, data_recebimento from dravo_fin.recebimento_cheque
                                                       union all
                                                       select sequencial_titulo_receber, data_recebimento from dravo_fin.baixa_fatura_receber
                                                        where tipo_baixa in ('D', 'F', 'N')) rr
                                                      where rr.data_recebimento between trunc(:data_inicial) and trunc(:data_final) + 0.99999
                                                        and trunc(rr.data_recebimento) <= :data_base)
                                                 and t.codigo_empresa = :codigo_empresa
                                                 and (nvl(:codigo_empresa_local, 0) = 0 or t.codigo_empresa_local = :codigo_empresa_local)
                                                 and t.situacao = 'B'
                                                 and nvl(t.baixa_perda, 0) <> 1
                                                 and not exists (select 1
                                                                   from dravo_fin.relacionamento_titulo_receber rt
                                                                   join dravo_ven.nota_saida ns on ns.sequencial_nota_saida = rt.sequencial_nota_saida
                                                                  where rt.sequencial_titulo_receber = t.sequencial_titulo_receber
                                                                    and ns.situacao_nota in ('C', 'R'))) a), 0) desconto
  from (select b.sequencial_titulo_receber,
               nvl(b.valor_juros, 0) + nvl(b.valor_multa, 0) acrescimo,
               nvl(b.valor_desconto, 0) + nvl(b.valor_desconto_pontualidade, 0) desconto
          from (select sequencial_titulo_receber, data_recebimento, valor_juros, valor_multa, valor_desconto, valor_desconto_pontualidade
                  from dravo_fin.recebimento
                union all
                select sequencial_titulo_receber, data_recebimento, valor_juros, valor_multa, valor_desconto, valor_desconto_pontualidade
                  from dravo_fin.recebimento_cheque
                union all
                select sequencial_titulo_receber, data_recebimento, valor_juros, valor_multa, valor_desconto, valor_desconto_pontualidade
                  from dravo_fin.baixa_fatura_receber
                 where tipo_baixa in ('D', 'F', 'N')) b
          join dravo_fin.titulo_receber t on t.sequencial_titulo_receber = b.sequencial_titulo_receber
         where b.data_recebimento between trunc(:data_inicial) and trunc(:data_final) + 0.99999
           and trunc(b.data_recebimento) <= :data_base
           and t.codigo_empresa = :codigo_empresa
           and (nvl(:codigo_empresa_local, 0) = 0 or t.codigo_empresa_local = :codigo_empresa_local)
           and not exists (select 1
                             from dravo_fin.relacionamento_titulo_receber rt
                             join dravo_ven.nota_saida ns on ns.sequencial_nota_saida = rt.sequencial_nota_saida
                            where rt.sequencial_titulo_receber = t.sequencial_titulo_receber
                              and ns.situacao_nota in ('C', 'R'))) r
