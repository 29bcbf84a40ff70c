-- The first foreign invoice of the statement's sales block (lowest currency, then earliest billing
-- day) whose currency has no quote up to its billing day: its value cannot be put in reais, and
-- the run stops rather than count its quantity and weight with no value.
select f.codigo_indice, trunc(f.data_faturamento) data_faturamento
  from dravo_ven.v_relacao_faturamento f
 where f.data_movimento between trunc(:data_inicial) and trunc(:data_final) + 0.99999
   and (nvl(:codigo_empresa, 0) = 0 or f.codigo_empresa = :codigo_empresa)
   and ((f.operacao_categoria in ('V', 'R') and nvl(f.situacao_nota, 'N') not in ('C', 'R'))
        or f.operacao_categoria = 'B'
        or (f.operacao_categoria = 'D'
            and (nvl(f.quantidade_devolvida, 0) <> 0 or nvl(f.peso_devolvido, 0) <> 0)))
   and (:tipo = 'T' or (:tipo = 'P' and f.tipo_material = 'P') or (:tipo = 'M' and f.tipo_material <> 'P'))
   and (nvl(:codigo_familia, 0) = 0 or f.codigo_familia = :codigo_familia)
   and (nvl(:codigo_grupo, 0) = 0 or f.codigo_grupo = :codigo_grupo)
   and not exists (select 1 from dravo.clausula_in c where c.chave = 3 and c.numero = f.codigo_grupo)
   and dravo_fin.valor_indice(f.codigo_indice, f.data_faturamento) is null
 order by f.codigo_indice, f.data_faturamento
