-- The ERP's functions and packages as server functions, with the meaning of the embedded ones
-- (sessao.cpp, erro.cpp, contabil.cpp, moeda.cpp, custo.cpp). Names: server/nomes.tsv. Every
-- statement may run again on an installed database.
--
-- Session settings the functions read (each connection's own, set with set_config):
--   dravo.usuario   the ERP user of the connection (its login user when unset)
--   dravo.sysdate   the connection's clock, 'YYYY-MM-DD HH24:MI:SS' (the server's when unset)
--   dravo.empresa   the session company: 'N' for none, 'E' and the code for a company
-- A setting made in a transaction that is rolled back goes back with it.

-- The connection's ERP user, upper case as the company permissions compare it.
CREATE OR REPLACE FUNCTION dravo.usuario() RETURNS text LANGUAGE sql STABLE AS $$
  SELECT upper(coalesce(nullif(current_setting('dravo.usuario', true), ''), session_user::text))
$$;

-- SYSDATE of the connection: its injected clock when it has one.
CREATE OR REPLACE FUNCTION dravo.sysdate() RETURNS timestamp(0) LANGUAGE sql STABLE AS $$
  SELECT coalesce(nullif(current_setting('dravo.sysdate', true), '')::timestamp(0), localtimestamp(0))
$$;

-- GET_EMPRESA: the company set in this session; before any SET_EMPRESA, the user's default company.
CREATE OR REPLACE FUNCTION dravo.pkg_dravo__get_empresa() RETURNS integer LANGUAGE plpgsql STABLE AS $$
DECLARE
  v text := current_setting('dravo.empresa', true);
BEGIN
  IF v = 'N' THEN RETURN NULL; END IF;
  IF v LIKE 'E%' THEN RETURN substr(v, 2)::integer; END IF;
  RETURN (SELECT min(codigo_empresa) FROM dravo.usuario_empresa WHERE upper(usuario) = dravo.usuario() AND padrao = 1);
END $$;

-- SET_EMPRESA(codigo): the company of the rest of the session (a whole number; Null clears it).
CREATE OR REPLACE FUNCTION dravo.pkg_dravo__set_empresa(codigo numeric DEFAULT NULL) RETURNS void LANGUAGE sql AS $$
  SELECT set_config('dravo.empresa', CASE WHEN codigo IS NULL THEN 'N' ELSE 'E' || round(codigo)::integer END, false);
  SELECT NULL::void
$$;

-- SET_NLS_PARAMETERS: decimal comma, full stop for thousands, dates as DD/MM/YYYY HH24:MI:SS.
CREATE OR REPLACE FUNCTION dravo.set_nls_parameters() RETURNS void LANGUAGE sql AS $$
  SELECT set_config('dravo.nls_numeric_characters', ',.', false);
  SELECT set_config('dravo.nls_date_format', 'DD/MM/YYYY HH24:MI:SS', false);
  SELECT NULL::void
$$;

-- permissao_empresa(codigo): 1 when the connection's user may see the company, else 0.
CREATE OR REPLACE FUNCTION dravo.permissao_empresa(codigo numeric) RETURNS integer LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN EXISTS (SELECT 1 FROM dravo.usuario_empresa
                            WHERE upper(usuario) = dravo.usuario() AND codigo_empresa = codigo) THEN 1 ELSE 0 END
$$;

-- empresas_permitidas: the companies the connection's user may see.
CREATE OR REPLACE FUNCTION dravo.empresas_permitidas() RETURNS TABLE (codigo_empresa numeric) LANGUAGE sql STABLE AS $$
  SELECT u.codigo_empresa FROM dravo.usuario_empresa u WHERE upper(u.usuario) = dravo.usuario() ORDER BY u.codigo_empresa
$$;

-- The engine's error texts and their user messages, in order (loaded from mensagens_erro.tsv by
-- the installer; the first pattern that matches answers, \1 in the message is its group).
CREATE TABLE IF NOT EXISTS dravo.regra_mensagem_erro (
  ordem integer PRIMARY KEY,
  padrao text NOT NULL,
  mensagem text NOT NULL
);

-- mensagem_erro(texto): an application error's own text; a named constraint's message from
-- DRAVO.MENSAGEM_ERRO (the longest name the text holds); a known engine error's message; else the
-- text unchanged.
CREATE OR REPLACE FUNCTION dravo.pkg_erro__mensagem_erro(texto text) RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
  g text[];
  r record;
  proprio text;
BEGIN
  IF texto IS NULL OR texto = '' THEN RETURN NULL; END IF;
  g := regexp_match(texto, 'ORA-20[0-9]{3}:([^\n]*)');
  IF g IS NOT NULL THEN
    proprio := btrim(g[1], E' \t\r\n\f\v');
    IF proprio <> '' THEN RETURN proprio; END IF;
  END IF;
  BEGIN
    SELECT m.mensagem INTO r FROM dravo.mensagem_erro m
     WHERE m.nome_restricao <> '' AND strpos(upper(texto), upper(m.nome_restricao)) > 0
     ORDER BY length(m.nome_restricao) DESC, m.nome_restricao LIMIT 1;
    IF FOUND THEN RETURN r.mensagem; END IF;
  EXCEPTION WHEN undefined_table OR insufficient_privilege THEN
    NULL;  -- the catalogue is optional: translating an error must not fail for want of it
  END;
  FOR r IN SELECT padrao, mensagem FROM dravo.regra_mensagem_erro ORDER BY ordem LOOP
    g := regexp_match(texto, r.padrao, 'i');
    IF g IS NOT NULL THEN
      RETURN replace(r.mensagem, '$1', coalesce(g[1], ''));
    END IF;
  END LOOP;
  RETURN texto;
END $$;

-- possui_filhos(sequencial_conta_contabil): 1 when another account has it as parent, else 0.
CREATE OR REPLACE FUNCTION dravo_fis.pkg_conta_contabil__possui_filhos(sequencial numeric) RETURNS integer LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN EXISTS (SELECT 1 FROM dravo_fis.conta_contabil c WHERE c.sequencial_conta_pai = sequencial) THEN 1 ELSE 0 END
$$;

-- An amount with two decimals and a decimal comma, as the inconsistency texts show it.
CREATE OR REPLACE FUNCTION dravo_fis.valor_texto(v numeric) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT replace(to_char(round(v, 2), 'FM999999999999999990.00'), '.', ',')
$$;

-- grava_inconsistencia: records, once per session until zera_inconsistencia, each unbalanced lot and
-- each posting whose account is missing, inactive or synthetic, of the session company (of every
-- company when the session has none). What the session recorded is kept in a temporary table.
CREATE OR REPLACE FUNCTION dravo_fis.pkg_inconsistencia_contabil__grava_inconsistencia() RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  emp integer := dravo.pkg_dravo__get_empresa();
  r record;
  erro text;
  conta text;
BEGIN
  CREATE TEMP TABLE IF NOT EXISTS dravo_inconsistencia_gravada (chave text PRIMARY KEY);
  FOR r IN SELECT codigo_empresa, lote, min(data) AS data, min(especie) AS especie, min(documento) AS documento,
                  sum(valor_debito) AS deb, sum(valor_credito) AS cred
             FROM dravo_fis.lancamento_contabil WHERE emp IS NULL OR codigo_empresa = emp
            GROUP BY codigo_empresa, lote ORDER BY codigo_empresa, lote LOOP
    CONTINUE WHEN round((coalesce(r.deb, 0) - coalesce(r.cred, 0)) * 100) = 0;
    INSERT INTO pg_temp.dravo_inconsistencia_gravada VALUES ('L:' || r.codigo_empresa || ':' || r.lote) ON CONFLICT DO NOTHING;
    CONTINUE WHEN NOT FOUND;
    INSERT INTO dravo_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, especie, documento, descricao_erro)
    VALUES (r.codigo_empresa, r.data, r.lote, r.especie, r.documento,
            'Lote ' || r.lote || ' desbalanceado: débitos ' || dravo_fis.valor_texto(coalesce(r.deb, 0)) ||
            ', créditos ' || dravo_fis.valor_texto(coalesce(r.cred, 0)) || '.');
  END LOOP;
  FOR r IN SELECT l.sequencial_lancamento, l.codigo_empresa, l.data, l.lote, l.especie, l.documento,
                  l.sequencial_conta_contabil AS conta_lancamento, cc.sequencial_conta_contabil AS conta_cadastro,
                  cc.classificacao, cc.descricao, cc.ativa,
                  (SELECT count(*) FROM dravo_fis.conta_contabil f WHERE f.sequencial_conta_pai = l.sequencial_conta_contabil) AS filhos
             FROM dravo_fis.lancamento_contabil l
             LEFT JOIN dravo_fis.conta_contabil cc ON cc.sequencial_conta_contabil = l.sequencial_conta_contabil
            WHERE emp IS NULL OR l.codigo_empresa = emp ORDER BY l.sequencial_lancamento LOOP
    conta := coalesce(r.classificacao, '') || ' - ' || coalesce(r.descricao, '');
    erro := CASE WHEN r.conta_lancamento IS NULL THEN 'Lançamento sem conta contábil.'
                 WHEN r.conta_cadastro IS NULL THEN 'Conta contábil ' || r.conta_lancamento || ' inexistente.'
                 WHEN coalesce(r.ativa, 0) = 0 THEN 'Conta contábil ' || conta || ' inativa.'
                 WHEN r.filhos > 0 THEN 'Conta contábil ' || conta || ' não é analítica.' END;
    CONTINUE WHEN erro IS NULL;
    INSERT INTO pg_temp.dravo_inconsistencia_gravada VALUES ('P:' || r.sequencial_lancamento) ON CONFLICT DO NOTHING;
    CONTINUE WHEN NOT FOUND;
    INSERT INTO dravo_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, especie, documento, descricao_erro)
    VALUES (r.codigo_empresa, r.data, r.lote, r.especie, r.documento, 'Lote ' || r.lote || ': ' || erro);
  END LOOP;
END $$;

-- zera_inconsistencia: forgets what this session recorded, so the next check records it again.
CREATE OR REPLACE FUNCTION dravo_fis.pkg_inconsistencia_contabil__zera_inconsistencia() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  CREATE TEMP TABLE IF NOT EXISTS dravo_inconsistencia_gravada (chave text PRIMARY KEY);
  DELETE FROM pg_temp.dravo_inconsistencia_gravada;
END $$;

-- A currency's rate on a day: 1 for the national currency, else its last quote up to the end of
-- that day; Null without one.
CREATE OR REPLACE FUNCTION dravo_fin.taxa(indice numeric, dia timestamp) RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN (SELECT moeda_nacional FROM dravo.config_dravo LIMIT 1) = indice THEN 1
              ELSE (SELECT q.valor FROM dravo_fin.cotacao_indice q
                     WHERE q.codigo_indice = indice AND q.data < date_trunc('day', dia) + interval '1 day'
                     ORDER BY q.data DESC LIMIT 1) END
$$;

-- valor_indice(indice, data): the currency's rate on that day (today when the date is Null).
CREATE OR REPLACE FUNCTION dravo_fin.valor_indice(indice numeric, data timestamp DEFAULT NULL) RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN indice IS NULL THEN NULL ELSE dravo_fin.taxa(indice, coalesce(data, dravo.sysdate())) END
$$;

-- conversao_moedas2(origem, destino, data_cotacao, valor_cotacao): rate(origem) / rate(destino);
-- a typed rate replaces the target's, and one of 0 or less converts nothing.
CREATE OR REPLACE FUNCTION dravo_fin.conversao_moedas2(origem numeric, destino numeric, data_cotacao timestamp DEFAULT NULL,
                                                       valor_cotacao numeric DEFAULT NULL) RETURNS numeric LANGUAGE plpgsql STABLE AS $$
DECLARE
  dia timestamp := coalesce(data_cotacao, dravo.sysdate());
  de numeric;
  para numeric;
BEGIN
  IF origem IS NULL OR destino IS NULL THEN RETURN NULL; END IF;
  IF origem = destino THEN RETURN 1; END IF;
  IF valor_cotacao <= 0 THEN RETURN NULL; END IF;
  de := dravo_fin.taxa(origem, dia);
  para := coalesce(valor_cotacao, dravo_fin.taxa(destino, dia));
  IF de IS NULL OR para IS NULL OR para = 0 THEN RETURN NULL; END IF;
  RETURN de / para;
END $$;

-- conversao_moedas(valor, origem, destino, data): the amount converted on that day, 2 decimals.
CREATE OR REPLACE FUNCTION dravo_fin.conversao_moedas(valor numeric, origem numeric, destino numeric, data timestamp DEFAULT NULL)
  RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT round(valor * dravo_fin.conversao_moedas2(origem, destino, data), 2)
$$;

-- Stock positions. A movement counts in four scopes of its material: every company and warehouse,
-- its company, its warehouse, and its company's warehouse (-1 in a key: all). Each scope keeps its
-- position after each day with movements in dravo_mat.posicao_estoque_dia, so a position is one
-- index look-up where replaying the material's movements grew with its year. The statement
-- triggers of movimento_estoque redo only the touched materials' points from the touched day on.

-- The position of a material in a scope after the last movement of `dia` (the day's start). The
-- cost keeps every digit the running average gives, so each point continues as the replay did.
-- The movements' codes are whole numbers: kept as bigint, the key sorts and compares fast.
CREATE TABLE IF NOT EXISTS dravo_mat.posicao_estoque_dia (
  codigo_material bigint NOT NULL,
  codigo_empresa bigint NOT NULL,
  codigo_almoxarifado bigint NOT NULL,
  dia timestamp NOT NULL,
  quantidade numeric NOT NULL,
  peso numeric NOT NULL,
  custo numeric,
  PRIMARY KEY (codigo_material, codigo_empresa, codigo_almoxarifado, dia)
);

-- The moving-average unit cost after an entry with a value: (stock x cost + value) / (stock +
-- quantity), where `antes` is the stock before the entry; at zero or negative stock, or before any
-- cost, the entry's own unit cost. `inicio` is the cost before the first entry aggregated. Returns,
-- exits and entries without a value keep the cost, so only valued entries are aggregated, and the
-- quantities and weights are plain running sums (exact in numeric, as the replay's additions).
CREATE OR REPLACE FUNCTION dravo_mat.custo_passo(custo numeric, inicio numeric, antes numeric, qtd numeric, valor numeric)
  RETURNS numeric LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  custo := coalesce(custo, inicio);
  RETURN CASE WHEN antes <= 0 OR custo IS NULL THEN valor / qtd ELSE (antes * custo + valor) / (antes + qtd) END;
END $$;

CREATE OR REPLACE AGGREGATE dravo_mat.custo_acumulado(numeric, numeric, numeric, numeric) (
  SFUNC = dravo_mat.custo_passo,
  STYPE = numeric,
  PARALLEL = SAFE
);

-- The scopes a movement of this company and warehouse counts in (a code below 0 is never asked for
-- on its own: it reads as all).
CREATE OR REPLACE FUNCTION dravo_mat.escopos_posicao(emp numeric, alm numeric)
  RETURNS TABLE (empresa bigint, almox bigint) LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT e, a FROM (VALUES (-1::bigint, -1::bigint),
                           (CASE WHEN emp >= 0 THEN emp::bigint END, -1::bigint),
                           (-1::bigint, CASE WHEN alm >= 0 THEN alm::bigint END),
                           (CASE WHEN emp >= 0 AND alm >= 0 THEN emp::bigint END, alm::bigint)) s (e, a)
   WHERE e IS NOT NULL AND a IS NOT NULL
$$;

-- Every position from the movements, in one pass: each scope's movements in date order, the running
-- sums giving the stock after each, the stock before a valued entry feeding the cost (rows neither
-- valued nor a day's last are dropped before it), and a day's last movement giving its point.
-- Inlined where it is read, so the server may sort the movements in parallel.
CREATE OR REPLACE FUNCTION dravo_mat.posicoes_calculadas()
  RETURNS TABLE (codigo_material bigint, codigo_empresa bigint, codigo_almoxarifado bigint, dia timestamp, quantidade numeric,
                 peso numeric, custo numeric)
  LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT z.m, z.e, z.a, z.dia, z.quantidade, z.peso, z.custo
    FROM (SELECT y.m, y.e, y.a, y.dia, y.ultimo, y.quantidade, y.peso,
                 dravo_mat.custo_acumulado(NULL::numeric, y.antes, y.qtd, y.valor) FILTER (WHERE y.valorada)
                   OVER (PARTITION BY y.m, y.e, y.a ORDER BY y.data, y.seq ROWS UNBOUNDED PRECEDING) AS custo
            FROM (SELECT y.*, date_trunc('day', y.data) AS dia,
                         y.quantidade - CASE WHEN y.tipo = 'E' THEN y.qtd ELSE -y.qtd END AS antes,
                         date_trunc('day', y.proxima) IS DISTINCT FROM date_trunc('day', y.data) AS ultimo,
                         y.tipo = 'E' AND y.valor IS NOT NULL AND y.qtd > 0 AS valorada
                    FROM (SELECT x.m, x.e, x.a, x.data, x.seq, x.tipo, coalesce(x.qtd, 0) AS qtd, x.valor,
                                 sum(CASE WHEN x.tipo = 'E' THEN coalesce(x.qtd, 0) ELSE -coalesce(x.qtd, 0) END) OVER w AS quantidade,
                                 sum(CASE WHEN x.tipo = 'E' THEN coalesce(x.pes, 0) ELSE -coalesce(x.pes, 0) END) OVER w AS peso,
                                 lead(x.data) OVER w AS proxima
                            FROM (SELECT e.codigo_material::bigint AS m, k.empresa AS e, k.almox AS a, e.data_movimento AS data,
                                         e.sequencial_movimento::bigint AS seq, e.tipo_movimento AS tipo, e.quantidade AS qtd,
                                         e.peso AS pes, e.valor_total AS valor
                                    FROM dravo_mat.movimento_estoque e
                                   CROSS JOIN LATERAL dravo_mat.escopos_posicao(e.codigo_empresa, e.codigo_almoxarifado) k
                                   WHERE e.data_movimento IS NOT NULL) x
                          WINDOW w AS (PARTITION BY x.m, x.e, x.a ORDER BY x.data, x.seq ROWS UNBOUNDED PRECEDING)) y) y
           WHERE y.valorada OR y.ultimo) z
   WHERE z.ultimo
$$;

-- The bulk load's build: the table made anew from posicoes_calculadas, as a table made from a query
-- may be filled by parallel workers where an insert is not, then its key and grants.
CREATE OR REPLACE FUNCTION dravo_mat.constroi_posicao_estoque() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  DROP TABLE dravo_mat.posicao_estoque_dia;
  CREATE TABLE dravo_mat.posicao_estoque_dia AS SELECT * FROM dravo_mat.posicoes_calculadas();
  ALTER TABLE dravo_mat.posicao_estoque_dia ALTER COLUMN codigo_material SET NOT NULL, ALTER COLUMN codigo_empresa SET NOT NULL,
    ALTER COLUMN codigo_almoxarifado SET NOT NULL, ALTER COLUMN dia SET NOT NULL, ALTER COLUMN quantidade SET NOT NULL,
    ALTER COLUMN peso SET NOT NULL, ADD PRIMARY KEY (codigo_material, codigo_empresa, codigo_almoxarifado, dia);
  GRANT SELECT, INSERT, UPDATE, DELETE ON dravo_mat.posicao_estoque_dia TO dravo_user;
END $$;

-- Redoes the positions of the scopes given (parallel arrays: material, company, warehouse, first
-- day touched) from those days on; with none, every position from the movements (after a bulk
-- load). A posting session locks each material it touches until it ends, in material order, so
-- two sessions posting one material take turns, and two posting different ones never wait on each
-- other. Under READ COMMITTED each statement below sees what the material's previous poster
-- committed; a session of a stricter isolation that had to wait fails with a serialization error.
-- The touched scopes are computed as posicoes_calculadas computes every one, each from its last
-- point before its first day touched.
CREATE OR REPLACE FUNCTION dravo_mat.refaz_posicao_estoque(material bigint[] DEFAULT NULL, empresa bigint[] DEFAULT NULL,
                                                           almox bigint[] DEFAULT NULL, desde timestamp[] DEFAULT NULL)
  RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  m bigint;
BEGIN
  IF material IS NULL THEN
    DELETE FROM dravo_mat.posicao_estoque_dia;
    INSERT INTO dravo_mat.posicao_estoque_dia SELECT * FROM dravo_mat.posicoes_calculadas();
    RETURN;
  END IF;
  FOR m IN SELECT DISTINCT u FROM unnest(material) u WHERE u IS NOT NULL ORDER BY 1 LOOP
    -- the two-key form with a class of its own: other users of the one-key form never meet it
    IF NOT pg_try_advisory_xact_lock(46006, mod(m, 2147483648)::integer) THEN
      PERFORM pg_advisory_xact_lock(46006, mod(m, 2147483648)::integer);
      IF current_setting('transaction_isolation') <> 'read committed' THEN
        RAISE EXCEPTION 'a posição de estoque do material % mudou em outra sessão', m USING ERRCODE = 'serialization_failure';
      END IF;
    END IF;
  END LOOP;
  DELETE FROM dravo_mat.posicao_estoque_dia p
   USING (SELECT k.m, k.e, k.a, min(k.d) AS d FROM unnest(material, empresa, almox, desde) k (m, e, a, d) GROUP BY 1, 2, 3) c
   WHERE p.codigo_material = c.m AND p.codigo_empresa = c.e AND p.codigo_almoxarifado = c.a AND p.dia >= c.d;
  INSERT INTO dravo_mat.posicao_estoque_dia
  SELECT z.m, z.e, z.a, z.dia, z.quantidade, z.peso, z.custo
    FROM (SELECT y.m, y.e, y.a, y.dia, y.ultimo, y.quantidade, y.peso,
                 coalesce(dravo_mat.custo_acumulado(y.ic, y.antes, y.qtd, y.valor) FILTER (WHERE y.valorada)
                            OVER (PARTITION BY y.m, y.e, y.a ORDER BY y.data, y.seq ROWS UNBOUNDED PRECEDING), y.ic) AS custo
            FROM (SELECT y.*, date_trunc('day', y.data) AS dia, y.quantidade - y.sq AS antes,
                         date_trunc('day', y.proxima) IS DISTINCT FROM date_trunc('day', y.data) AS ultimo,
                         y.tipo = 'E' AND y.valor IS NOT NULL AND y.qtd > 0 AS valorada
                    FROM (SELECT x.*, x.iq + sum(x.sq) OVER w AS quantidade, x.ip + sum(x.sp) OVER w AS peso,
                                 lead(x.data) OVER w AS proxima
                            FROM (SELECT c.m, c.e, c.a, c.iq, c.ip, c.ic, mv.data_movimento AS data,
                                         mv.sequencial_movimento::bigint AS seq, mv.tipo_movimento AS tipo,
                                         coalesce(mv.quantidade, 0) AS qtd, mv.valor_total AS valor,
                                         CASE WHEN mv.tipo_movimento = 'E' THEN coalesce(mv.quantidade, 0) ELSE -coalesce(mv.quantidade, 0) END AS sq,
                                         CASE WHEN mv.tipo_movimento = 'E' THEN coalesce(mv.peso, 0) ELSE -coalesce(mv.peso, 0) END AS sp
                                    FROM (SELECT k.m, k.e, k.a, k.d, coalesce(i.quantidade, 0) AS iq, coalesce(i.peso, 0) AS ip, i.custo AS ic
                                            FROM (SELECT k.m, k.e, k.a, min(k.d) AS d FROM unnest(material, empresa, almox, desde) k (m, e, a, d)
                                                   GROUP BY 1, 2, 3) k
                                            LEFT JOIN LATERAL (SELECT p.quantidade, p.peso, p.custo FROM dravo_mat.posicao_estoque_dia p
                                                                WHERE p.codigo_material = k.m AND p.codigo_empresa = k.e
                                                                  AND p.codigo_almoxarifado = k.a AND p.dia < k.d
                                                                ORDER BY p.dia DESC LIMIT 1) i ON true) c
                                    JOIN dravo_mat.movimento_estoque mv
                                      ON mv.codigo_material = c.m::numeric AND (c.e < 0 OR mv.codigo_empresa = c.e::numeric)
                                     AND (c.a < 0 OR mv.codigo_almoxarifado = c.a::numeric) AND mv.data_movimento >= c.d) x
                          WINDOW w AS (PARTITION BY x.m, x.e, x.a ORDER BY x.data, x.seq ROWS UNBOUNDED PRECEDING)) y) y
           WHERE y.valorada OR y.ultimo) z
   WHERE z.ultimo;
END $$;

-- The scopes and first days the movements of a statement touched, handed to refaz_posicao_estoque.
-- One function per event: a statement trigger sees its transition tables by the names it declares.
CREATE OR REPLACE FUNCTION dravo_mat.movimento_estoque_inserido() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM dravo_mat.refaz_posicao_estoque(array_agg(n.codigo_material::bigint), array_agg(k.empresa), array_agg(k.almox),
                                          array_agg(date_trunc('day', n.data_movimento)))
     FROM novos n CROSS JOIN LATERAL dravo_mat.escopos_posicao(n.codigo_empresa, n.codigo_almoxarifado) k
   WHERE n.codigo_material IS NOT NULL AND n.data_movimento IS NOT NULL
  HAVING count(*) > 0;
  RETURN NULL;
END $$;

CREATE OR REPLACE FUNCTION dravo_mat.movimento_estoque_excluido() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM dravo_mat.refaz_posicao_estoque(array_agg(n.codigo_material::bigint), array_agg(k.empresa), array_agg(k.almox),
                                          array_agg(date_trunc('day', n.data_movimento)))
     FROM antigos n CROSS JOIN LATERAL dravo_mat.escopos_posicao(n.codigo_empresa, n.codigo_almoxarifado) k
   WHERE n.codigo_material IS NOT NULL AND n.data_movimento IS NOT NULL
  HAVING count(*) > 0;
  RETURN NULL;
END $$;

CREATE OR REPLACE FUNCTION dravo_mat.movimento_estoque_alterado() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM dravo_mat.refaz_posicao_estoque(array_agg(n.codigo_material::bigint), array_agg(k.empresa), array_agg(k.almox),
                                          array_agg(date_trunc('day', n.data_movimento)))
     FROM (SELECT * FROM antigos UNION ALL SELECT * FROM novos) n
    CROSS JOIN LATERAL dravo_mat.escopos_posicao(n.codigo_empresa, n.codigo_almoxarifado) k
   WHERE n.codigo_material IS NOT NULL AND n.data_movimento IS NOT NULL
  HAVING count(*) > 0;
  RETURN NULL;
END $$;

CREATE OR REPLACE FUNCTION dravo_mat.movimento_estoque_esvaziado() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM dravo_mat.posicao_estoque_dia;
  RETURN NULL;
END $$;

CREATE OR REPLACE TRIGGER posicao_estoque_inserido AFTER INSERT ON dravo_mat.movimento_estoque
  REFERENCING NEW TABLE AS novos FOR EACH STATEMENT EXECUTE FUNCTION dravo_mat.movimento_estoque_inserido();
CREATE OR REPLACE TRIGGER posicao_estoque_excluido AFTER DELETE ON dravo_mat.movimento_estoque
  REFERENCING OLD TABLE AS antigos FOR EACH STATEMENT EXECUTE FUNCTION dravo_mat.movimento_estoque_excluido();
CREATE OR REPLACE TRIGGER posicao_estoque_alterado AFTER UPDATE ON dravo_mat.movimento_estoque
  REFERENCING OLD TABLE AS antigos NEW TABLE AS novos FOR EACH STATEMENT EXECUTE FUNCTION dravo_mat.movimento_estoque_alterado();
CREATE OR REPLACE TRIGGER posicao_estoque_esvaziado AFTER TRUNCATE ON dravo_mat.movimento_estoque
  FOR EACH STATEMENT EXECUTE FUNCTION dravo_mat.movimento_estoque_esvaziado();

-- A database whose movements came before this table gets its positions now.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM dravo_mat.posicao_estoque_dia) AND EXISTS (SELECT 1 FROM dravo_mat.movimento_estoque) THEN
    PERFORM dravo_mat.refaz_posicao_estoque();
  END IF;
END $$;

-- The stock position of a material at the end of a day (a company or warehouse below 0 or Null
-- means all): its scope's last point up to that day; 0, 0 and Null before any movement.
CREATE OR REPLACE FUNCTION dravo_mat.posicao_estoque(material numeric, empresa numeric, almox numeric, dia timestamp,
                                                     OUT quantidade numeric, OUT peso numeric, OUT custo numeric)
  LANGUAGE sql STABLE AS $$
  SELECT coalesce(max(p.quantidade), 0), coalesce(max(p.peso), 0), max(p.custo)
    FROM (SELECT p.quantidade, p.peso, p.custo FROM dravo_mat.posicao_estoque_dia p
           WHERE p.codigo_material = CASE WHEN material = trunc(material) AND abs(material) < 1e18 THEN material::bigint END
             AND p.codigo_empresa = CASE WHEN empresa IS NULL OR round(empresa) < 0 THEN -1
                                         WHEN empresa = trunc(empresa) AND empresa < 1e18 THEN empresa::bigint END
             AND p.codigo_almoxarifado = CASE WHEN almox IS NULL OR round(almox) < 0 THEN -1
                                              WHEN almox = trunc(almox) AND almox < 1e18 THEN almox::bigint END
             AND p.dia < date_trunc('day', posicao_estoque.dia) + interval '1 day'
           ORDER BY p.dia DESC LIMIT 1) p
$$;

-- CUSTO_MEDIO(material, data, empresa): the moving-average unit cost in the company's warehouses.
-- The material comes as a number or as a product's code (a text column of the texts): read as the
-- number it holds, as Oracle converts a text argument; a code that is no number fails (ORA-01722).
CREATE OR REPLACE FUNCTION dravo_mat.custo_medio(material anycompatible, data timestamp, empresa numeric DEFAULT NULL)
  RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN material IS NULL OR data IS NULL THEN NULL
              ELSE (dravo_mat.posicao_estoque(CAST(replace(CAST(material AS text), ',', '.') AS numeric), empresa, NULL,
                                              data)).custo END
$$;

-- CUSTO_MEDIO_CAPOTE(material, data, empresa): the fixed unit cost in force on that day.
-- The material as CUSTO_MEDIO takes it.
CREATE OR REPLACE FUNCTION dravo_mat.custo_medio_capote(material anycompatible, data timestamp, empresa numeric)
  RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT c.custo_unitario FROM dravo_mat.custo_capote c
   WHERE c.codigo_empresa = empresa AND c.codigo_material = CAST(replace(CAST(material AS text), ',', '.') AS numeric)
     AND c.data_inicio < date_trunc('day', data) + interval '1 day'
   ORDER BY c.data_inicio DESC LIMIT 1
$$;

-- CUSTO_MEDIO_COMPOSTO(produto, data, empresa, almoxarifado, peso): a kit's components' costs times
-- their quantities, else its material's cost; each the warehouse's average, or the company's when
-- the warehouse never valued the material. The weight does not change a unit cost.
CREATE OR REPLACE FUNCTION dravo_mat.custo_medio_composto(produto numeric, data timestamp, empresa numeric DEFAULT NULL,
                                                          almox numeric DEFAULT NULL, peso numeric DEFAULT NULL)
  RETURNS numeric LANGUAGE plpgsql STABLE AS $$
DECLARE
  p record;
  total numeric;
  v numeric;
  mat numeric;
  emp numeric := coalesce(round(empresa), -1);
  alm numeric := coalesce(round(almox), -1);
  kit boolean := false;
BEGIN
  IF produto IS NULL OR data IS NULL THEN RETURN NULL; END IF;
  FOR p IN SELECT round(codigo_material_componente) AS material, coalesce(quantidade, 0) AS qtd
             FROM dravo_mat.composicao_produto WHERE sequencial_produto = produto ORDER BY codigo_material_componente LOOP
    kit := true;
    v := dravo_mat.custo_almoxarifado(p.material, emp, alm, data);
    IF v IS NOT NULL THEN total := coalesce(total, 0) + v * p.qtd; END IF;
  END LOOP;
  IF kit THEN RETURN total; END IF;
  SELECT round(pr.codigo_material) INTO mat FROM dravo_ven.produto pr WHERE pr.sequencial_produto = produto;
  IF mat IS NULL THEN RETURN NULL; END IF;
  RETURN dravo_mat.custo_almoxarifado(mat, emp, alm, data);
END $$;

-- The warehouse's average cost of a material, or the company's when the warehouse has none.
CREATE OR REPLACE FUNCTION dravo_mat.custo_almoxarifado(material numeric, empresa numeric, almox numeric, dia timestamp)
  RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT coalesce(CASE WHEN almox >= 0 THEN (dravo_mat.posicao_estoque(material, empresa, almox, dia)).custo END,
                  (dravo_mat.posicao_estoque(material, empresa, -1, dia)).custo)
$$;

-- PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL(empresa, almoxarifado, material, data): one row with the
-- stock position at the end of that day; a Null company or warehouse means all; 0 before any movement.
CREATE OR REPLACE FUNCTION dravo_mat.pkg_saldo_estoque__ppl_saldo_estoque_atual(empresa numeric, almox numeric, material numeric,
                                                                                data timestamp DEFAULT NULL)
  RETURNS TABLE (codigo_empresa numeric, codigo_almoxarifado numeric, codigo_material numeric, quantidade numeric, peso numeric)
  LANGUAGE sql STABLE AS $$
  SELECT empresa, almox, material, s.quantidade, s.peso
    FROM dravo_mat.posicao_estoque(material, empresa, almox, coalesce(data, dravo.sysdate())) s
   WHERE material IS NOT NULL
$$;

-- ESTOQUE_ATUAL_ALMOXARIFADO(material, almoxarifado, data): the stock weight in the warehouse.
CREATE OR REPLACE FUNCTION dravo_mat.estoque_atual_almoxarifado(material numeric, almox numeric, data timestamp DEFAULT NULL)
  RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN material IS NULL OR almox IS NULL THEN NULL
              ELSE (dravo_mat.posicao_estoque(material, NULL, almox, coalesce(data, dravo.sysdate()))).peso END
$$;

-- PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(material, quantidade, unidade): the weight of a
-- quantity: 'KG' as is; else the material's factor for that unit, else its unit weight; a material
-- without either (or with one of 0 or less) keeps the quantity.
CREATE OR REPLACE FUNCTION dravo_mat.pkg_conta_corrente_estoque__quantidade_convertida(material numeric, quantidade numeric,
                                                                                       unidade text DEFAULT NULL)
  RETURNS numeric LANGUAGE plpgsql STABLE AS $$
DECLARE
  u text := nullif(unidade, '');
  fator numeric;
BEGIN
  IF quantidade IS NULL THEN RETURN NULL; END IF;
  IF material IS NULL OR u = 'KG' THEN RETURN quantidade; END IF;
  IF u IS NOT NULL THEN
    SELECT c.fator_peso INTO fator FROM dravo_mat.conversao_unidade c WHERE c.codigo_material = material AND c.codigo_unidade_medida = u;
  END IF;
  IF fator IS NULL THEN
    SELECT m.peso_unitario INTO fator FROM dravo_mat.material m WHERE m.codigo_material = material;
  END IF;
  RETURN CASE WHEN fator > 0 THEN quantidade * fator ELSE quantidade END;
END $$;

-- RATEIO_FRETE_ITEM(romaneio, item): the load's freight apportioned to the item by its share of the
-- weight of the load's valid invoices (by value when they weigh nothing, in equal parts when both
-- are zero), 2 decimals; 0 for an item outside the load or without a load.
CREATE OR REPLACE FUNCTION dravo_ven.rateio_frete_item(romaneio numeric, item numeric) RETURNS numeric LANGUAGE plpgsql STABLE AS $$
DECLARE
  frete numeric;
  t record;
  i record;
BEGIN
  IF romaneio IS NULL OR item IS NULL THEN RETURN 0; END IF;
  SELECT coalesce(r.valor_frete, 0) INTO frete FROM dravo_ven.romaneio r WHERE r.sequencial_romaneio = romaneio;
  IF coalesce(frete, 0) = 0 THEN RETURN 0; END IF;
  SELECT coalesce(sum(coalesce(it.quantidade_peso, 0)), 0) AS peso, coalesce(sum(coalesce(it.valor_produto_item, 0)), 0) AS valor,
         count(*) AS itens
    INTO t
    FROM dravo_ven.item_nota_saida it JOIN dravo_ven.nota_saida n ON n.sequencial_nota_saida = it.sequencial_nota_saida
   WHERE n.sequencial_romaneio = romaneio AND n.situacao_nota NOT IN ('C', 'R');
  SELECT coalesce(it.quantidade_peso, 0) AS peso, coalesce(it.valor_produto_item, 0) AS valor INTO i
    FROM dravo_ven.item_nota_saida it JOIN dravo_ven.nota_saida n ON n.sequencial_nota_saida = it.sequencial_nota_saida
   WHERE n.sequencial_romaneio = romaneio AND n.situacao_nota NOT IN ('C', 'R') AND it.id_item_nota = item;
  IF NOT FOUND THEN RETURN 0; END IF;
  RETURN round(CASE WHEN t.peso <> 0 THEN frete * i.peso / t.peso
                    WHEN t.valor <> 0 THEN frete * i.valor / t.valor
                    ELSE frete / t.itens END, 2);
END $$;
