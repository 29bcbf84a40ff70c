select x.codigo_grupo,
       x.nome_grupo,
       x.estoque_inicial_quantidade,
       x.estoque_inicial_peso,
       x.estoque_inicial_valor,
       x.compra_quantidade,
       x.compra_peso,
       x.compra_valor,
       x.venda_quantidade,
       x.venda_peso,
       x.venda_valor,
       x.estoque_final_quantidade,
       x.estoque_final_peso,
       x.estoque_final_valor,
       sum(x.venda_valor) over () valor_total_venda,
       sum(x.saldo) over () saldo,
       sum(x.venda_valor) over () - sum(x.saldo) over () lucro_bruto
  from (select b.codigo_grupo,
               b.nome_grupo,
               b.codigo_familia,
               sum(b.ei_qtd) estoque_inicial_quantidade,
               sum(b.ei_peso) estoque_inicial_peso,
               sum(b.ei_valor) estoque_inicial_valor,
               sum(b.c_qtd) compra_quantidade,
               sum(b.c_peso) compra_peso,
               sum(b.c_valor) compra_valor,
               sum(b.v_qtd) venda_quantidade,
               sum(b.v_peso) venda_peso,
               sum(b.v_valor) venda_valor,
               sum(b.ef_qtd) estoque_final_quantidade,
               sum(b.ef_peso) estoque_final_peso,
               sum(b.ef_valor) estoque_final_valor,
               sum(b.ei_valor) + sum(b.c_valor) - sum(b.ef_valor) saldo
          from (select s.codigo_grupo, s.nome_grupo, s.codigo_familia,
                       sum(s.ei_qtd) ei_qtd, sum(s.ei_peso) ei_peso, sum(s.ei_valor) ei_valor,
                       0 c_qtd, 0 c_peso, 0 c_valor,
                       0 v_qtd, 0 v_peso, 0 v_valor,
                       sum(s.ef_qtd) ef_qtd, sum(s.ef_peso) ef_peso, sum(s.ef_valor) ef_valor
                  from (select p.codigo_grupo, p.nome_grupo, p.codigo_familia,
                               p.ei_qtd, p.ei_peso, round(p.ei_custo * case when p.unidade = 'KG' then p.ei_peso else p.ei_qtd end, 6) ei_valor,
                               p.ef_qtd, p.ef_peso, round(p.ef_custo * case when p.unidade = 'KG' then p.ef_peso else p.ef_qtd end, 6) ef_valor
                          from (select m.codigo_grupo, m.nome_grupo, m.codigo_familia, m.codigo_unidade_medida unidade,
                                       nvl((select sum(t.quantidade)
                                              from table(dravo_mat.pkg_saldo_estoque.ppl_saldo_estoque_atual(e.codigo_empresa, e.codigo_almoxarifado, e.codigo_material, trunc(:data_inicial) - 1)) t), 0) ei_qtd,
                                       nvl(dravo_mat.estoque_atual_almoxarifado(e.codigo_material, e.codigo_almoxarifado, trunc(:data_inicial) - 1), 0) ei_peso,
                                       nvl(dravo_mat.custo_medio(e.codigo_material, trunc(:data_inicial) - 1, e.codigo_empresa), 0) ei_custo,
                                       nvl((select sum(t.quantidade)
                                              from table(dravo_mat.pkg_saldo_estoque.ppl_saldo_estoque_atual(e.codigo_empresa, e.codigo_almoxarifado, e.codigo_material, trunc(:data_final))) t), 0) ef_qtd,
                                       nvl(dravo_mat.estoque_atual_almoxarifado(e.codigo_material, e.codigo_almoxarifado, trunc(:data_final)), 0) ef_peso,
                                       nvl(dravo_mat.custo_medio(e.codigo_material, trunc(:data_final), e.codigo_empresa), 0) ef_custo
                                  from dravo_mat.estoque e
                                  join dravo_mat.v_material m on m.codigo_material = e.codigo_material
                                 where e.codigo_almoxarifado in (select c.numero from dravo.clausula_in c where c.chave = 1)
                                   and (nvl(:codigo_empresa, 0) = 0 or e.codigo_empresa = :codigo_empresa)
                                   and nvl(m.aplicacao_direta, 0) <> 1
                                   and (:tipo = 'T' or (:tipo = 'P' and m.tipo_material = 'P') or (:tipo = 'M' and m.tipo_material <> 'P'))
                                   and (nvl(:codigo_familia, 0) = 0 or m.codigo_familia = :codigo_familia)
                                   and (nvl(:codigo_grupo, 0) = 0 or m.codigo_grupo = :codigo_grupo)
                                   and not exists (select 1 from dravo.clausula_in c where c.chave = 3 and c.numero = m.codigo_grupo)) p) s
                 group by s.codigo_grupo, s.nome_grupo, s.codigo_familia
                having sum(s.ei_qtd) <> 0 or sum(s.ei_peso) <> 0 or sum(s.ei_valor) <> 0
                    or sum(s.ef_qtd) <> 0 or sum(s.ef_peso) <> 0 or sum(s.ef_valor) <> 0
                union all
                select c.codigo_grupo, c.nome_grupo, c.codigo_familia,
                       0, 0, 0,
                       sum(c.quantidade) c_qtd,
                       sum(c.peso) c_peso,
                       sum(c.valor) c_valor,
                       0, 0, 0,
                       0, 0, 0
                  from (select m.codigo_grupo, m.nome_grupo, m.codigo_familia,
                               nvl(i.quantidade, 0) quantidade,
                               nvl(dravo_mat.pkg_conta_corrente_estoque.quantidade_convertida(i.codigo_material, i.quantidade, i.codigo_unidade_medida), 0) peso,
                               nvl(i.valor_total, 0) + nvl(i.valor_ipi, 0) + nvl(i.valor_icms_st, 0) + nvl(i.valor_frete, 0)
                               + nvl(i.despesas_acessorias, 0) - nvl(i.valor_desconto, 0)
                               -- the invoice discount by goods value; an invoice of no goods (freight, taxes or
                               -- expenses only) shares it by the items' whole value, and one of no value at all evenly
                               - case when nvl(n.valor_desconto, 0) = 0 then 0
                                      when (select sum(nvl(i2.valor_total, 0)) from dravo_mat.item_entrada i2
                                             where i2.sequencial_nota_entrada = n.sequencial_nota_entrada) <> 0
                                      then n.valor_desconto * nvl(i.valor_total, 0) /
                                           (select sum(nvl(i2.valor_total, 0)) from dravo_mat.item_entrada i2
                                             where i2.sequencial_nota_entrada = n.sequencial_nota_entrada)
                                      when (select sum(nvl(i2.valor_total, 0) + nvl(i2.valor_ipi, 0) + nvl(i2.valor_icms_st, 0)
                                                       + nvl(i2.valor_frete, 0) + nvl(i2.despesas_acessorias, 0) - nvl(i2.valor_desconto, 0))
                                              from dravo_mat.item_entrada i2
                                             where i2.sequencial_nota_entrada = n.sequencial_nota_entrada) <> 0
                                      then n.valor_desconto
                                           * (nvl(i.valor_total, 0) + nvl(i.valor_ipi, 0) + nvl(i.valor_icms_st, 0) + nvl(i.valor_frete, 0)
                                              + nvl(i.despesas_acessorias, 0) - nvl(i.valor_desconto, 0))
                                           / (select sum(nvl(i2.valor_total, 0) + nvl(i2.valor_ipi, 0) + nvl(i2.valor_icms_st, 0)
                                                         + nvl(i2.valor_frete, 0) + nvl(i2.despesas_acessorias, 0) - nvl(i2.valor_desconto, 0))
                                                from dravo_mat.item_entrada i2
                                               where i2.sequencial_nota_entrada = n.sequencial_nota_entrada)
                                      else n.valor_desconto /
                                           (select count(*) from dravo_mat.item_entrada i2
                                             where i2.sequencial_nota_entrada = n.sequencial_nota_entrada)
                                 end valor
                          from dravo_mat.nota_entrada n
                          join dravo_mat.item_entrada i on i.sequencial_nota_entrada = n.sequencial_nota_entrada
                          join dravo_mat.v_material m on m.codigo_material = i.codigo_material
                         where n.situacao = 'F'
                           and n.data_entrada between trunc(:data_inicial) and trunc(:data_final) + 0.99999
                           and (nvl(:codigo_empresa, 0) = 0 or n.codigo_empresa = :codigo_empresa)
                           and (not exists (select 1 from dravo.clausula_in c where c.chave = 4)
                                or n.sequencial_categoria_entrada in (select c.numero from dravo.clausula_in c where c.chave = 4))
                           and (:tipo = 'T' or (:tipo = 'P' and m.tipo_material = 'P') or (:tipo = 'M' and m.tipo_material <> 'P'))
                           and (nvl(:codigo_familia, 0) = 0 or m.codigo_familia = :codigo_familia)
                           and (nvl(:codigo_grupo, 0) = 0 or m.codigo_grupo = :codigo_grupo)
                           and not exists (select 1 from dravo.clausula_in c where c.chave = 3 and c.numero = m.codigo_grupo)) c
                 group by c.codigo_grupo, c.nome_grupo, c.codigo_familia
                having sum(c.quantidade) <> 0 or sum(c.peso) <> 0 or sum(c.valor) <> 0
                union all
                select v.codigo_grupo, g.nome, v.codigo_familia,
                       0, 0, 0,
                       0, 0, 0,
                       sum(v.sinal * v.quantidade) v_qtd,
                       sum(v.sinal * v.peso) v_peso,
                       sum(v.sinal * v.bruto) v_valor,
                       0, 0, 0
                  from (select f.sequencial_linha, f.codigo_grupo, f.codigo_familia, case
                                    when f.operacao_categoria in ('D', 'B') then -1
                                    else 1 end sinal, case
                                    when f.operacao_categoria = 'D' then nvl(f.quantidade_devolvida, 0)
                                    when nvl(f.quantidade_unitaria, 0) = 0 and cp.nota_complemento = 1 then 1
                                    else nvl(f.quantidade_unitaria, 0) end quantidade, case
                                    when f.operacao_categoria = 'D' then nvl(f.peso_devolvido, 0)
                                    when nvl(f.quantidade_peso, 0) = 0 and cp.nota_complemento = 1 then 1
                                    else nvl(f.quantidade_peso, 0) end peso,
                               -- an export invoice's values are in its currency: in reais at its billing day's quote
                               (nvl(f.valor_produto_item, 0) + nvl(f.valor_frete, 0) + nvl(f.icms_st, 0)
                                + nvl(f.valor_ipi, 0) + nvl(f.despesas_acessorias, 0))
                               * dravo_fin.valor_indice(f.codigo_indice, f.data_faturamento) bruto
                          from dravo_ven.v_relacao_faturamento f
                          left join dravo_ven.categoria_pedido cp on cp.sequencial_categoria_pedido = f.categoria_saida
                         where f.data_movimento between trunc(:data_inicial) and trunc(:data_final) + 0.99999
                           and (nvl(:codigo_empresa, 0) = 0 or f.codigo_empresa = :codigo_empresa)
                           and ((f.operacao_categoria in ('V', 'R') and nvl(f.situacao_nota, 'N') not in ('C', 'R'))
                                or f.operacao_categoria = 'B'
                                or (f.operacao_categoria = 'D'
                                    and (nvl(f.quantidade_devolvida, 0) <> 0 or nvl(f.peso_devolvido, 0) <> 0)))
                           and (:tipo = 'T' or (:tipo = 'P' and f.tipo_material = 'P') or (:tipo = 'M' and f.tipo_material <> 'P'))
                           and (nvl(:codigo_familia, 0) = 0 or f.codigo_familia = :codigo_familia)
                           and (nvl(:codigo_grupo, 0) = 0 or f.codigo_grupo = :codigo_grupo)
                           and not exists (select 1 from dravo.clausula_in c where c.chave = 3 and c.numero = f.codigo_grupo)) v
                  join dravo_mat.grupo g on g.codigo_grupo = v.codigo_grupo
                 group by v.codigo_grupo, g.nome, v.codigo_familia
                having sum(v.sinal * v.quantidade) <> 0 or sum(v.sinal * v.peso) <> 0 or sum(v.sinal * v.bruto) <> 0) b
         group by b.codigo_grupo, b.nome_grupo, b.codigo_familia) x
 order by x.codigo_grupo, x.nome_grupo
