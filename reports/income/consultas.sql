-- The look-ups and searches of the income statement's form, one text per "-- name:" section.
-- Every value reaches them as a bound parameter; the searches get the IN-list key to leave out.
-- name: CarregaAlmoxarifados
select a.codigo_almoxarifado, a.nome
  from dravo_mat.almoxarifado a
 where dravo.permissao_empresa(a.codigo_empresa) = 1
   and (nvl(:codigo_empresa, 0) = 0 or a.codigo_empresa = :codigo_empresa)
   and a.ativo  = 1
 order by a.codigo_almoxarifado
-- name: ContaContabil
select c.conta, c.classificacao, c.descricao, c.ativa,
       dravo_fis.pkg_conta_contabil.possui_filhos(c.sequencial_conta_contabil) possui_filhos
  from dravo_fis.conta_contabil c
 where c.conta = :conta
   and (c.codigo_empresa = :codigo_empresa
        or c.codigo_empresa in (select f.codigo_empresa from dravo_fis.filial f where f.codigo_empresa_filial = :codigo_empresa))
-- name: Familia
select f.codigo_familia, f.nome
  from dravo_mat.familia f
 where f.codigo_familia = :codigo_familia
-- name: Grupo
select g.codigo_grupo, g.nome, g.codigo_familia, g.ativo
  from dravo_mat.grupo g
 where g.codigo_grupo = :codigo_grupo
   and (nvl(:codigo_familia, 0) = 0 or g.codigo_familia = :codigo_familia)
-- name: PesquisaEmpenho
select c.conta "Conta", c.classificacao "Classificação", c.descricao "Descrição"
  from dravo_fis.conta_contabil c
 where dravo_fis.pkg_conta_contabil.possui_filhos(c.sequencial_conta_contabil) = 0
   and (c.codigo_empresa = :codigo_empresa
        or c.codigo_empresa in (select f.codigo_empresa from dravo_fis.filial f where f.codigo_empresa_filial = :codigo_empresa))
   and c.ativa = 1
 order by c.classificacao
-- name: PesquisaFamilia
select 0 "Código", '<Todas>' "Descrição" from dual
union all
select f.codigo_familia "Código", f.nome "Descrição"
  from dravo_mat.familia f
 where :tipo = 'T'
    or exists (select 1 from dravo_mat.v_material m
                where m.codigo_familia = f.codigo_familia
                  and ((:tipo = 'P' and m.tipo_material = 'P') or (:tipo = 'M' and m.tipo_material <> 'P')))
 order by 1
-- name: PesquisaGrupo
select 0 "Código", '<Todos>' "Descrição", 0 familia from dual
union all
select g.codigo_grupo "Código", g.nome "Descrição", g.codigo_familia familia
  from dravo_mat.grupo g
  join dravo_mat.familia f on f.codigo_familia = g.codigo_familia
 where g.ativo = 1
   and (nvl(:codigo_familia, 0) = 0 or g.codigo_familia = :codigo_familia)
   and exists (select 1 from dravo_mat.v_material m
                where m.codigo_grupo = g.codigo_grupo
                  and m.codigo_familia = g.codigo_familia
                  and (:tipo = 'T' or (:tipo = 'P' and m.tipo_material = 'P') or (:tipo = 'M' and m.tipo_material <> 'P')))
 order by 3, 1
-- name: PesquisaAlmoxarifado
select a.codigo_almoxarifado "Código", a.nome "Descrição"
  from dravo_mat.almoxarifado a
 where dravo.permissao_empresa(a.codigo_empresa) = 1
   and not exists (select 1 from dravo.clausula_in c where c.chave = 1 and c.numero = a.codigo_almoxarifado)
   and (nvl(:codigo_empresa, 0) = 0 or a.codigo_empresa = :codigo_empresa)
   and a.ativo = 1
 order by a.codigo_almoxarifado
-- name: PesquisaDesconsiderarConta
select c.conta "Conta", c.classificacao "Classificação", c.descricao "Descrição"
  from dravo_fis.conta_contabil c
 where dravo_fis.pkg_conta_contabil.possui_filhos(c.sequencial_conta_contabil) = 0
   and c.conta <> :conta
   and not exists (select 1 from dravo.clausula_in ci where ci.chave = 2 and ci.numero = c.conta)
   and (c.codigo_empresa = :codigo_empresa
        or c.codigo_empresa in (select f.codigo_empresa from dravo_fis.filial f where f.codigo_empresa_filial = :codigo_empresa))
   and c.ativa = 1
 order by c.classificacao
-- name: PesquisaDesconsiderarGrupo
select g.codigo_grupo "Código", g.nome "Descrição"
  from dravo_mat.grupo g
 where g.ativo = 1
   and g.codigo_grupo <> :codigo_grupo
   and not exists (select 1 from dravo.clausula_in c where c.chave = 3 and c.numero = g.codigo_grupo)
   and (nvl(:codigo_familia, 0) = 0 or g.codigo_familia = :codigo_familia)
 order by g.codigo_familia, g.codigo_grupo
-- name: PesquisaCategoriaCompra
select c.sequencial_categoria_entrada "Código", c.descricao "Descrição"
  from dravo_mat.categoria_nota_entrada c
 where not exists (select 1 from dravo.clausula_in ci where ci.chave = 4 and ci.numero = c.sequencial_categoria_entrada)
   and c.ativa = 1
 order by c.sequencial_categoria_entrada
-- name: UsuarioBanco
select user "USER" from dual
