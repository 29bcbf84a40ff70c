-- The role DRAVO_USER: it holds the grants and logs in as nobody; a login user is a member that does
-- not inherit it, so it reaches the ERP's objects only after SET ROLE, which the connection does once
-- the role's password has been proved. The server never sees that password: it keeps a verifier
-- (PBKDF2-HMAC-SHA256 of the password, made by erpdb-seed), hands out a one-time challenge and checks
-- the client's proof against it, so a log of every statement holds a challenge and a proof only.
-- A role that already exists is kept.
-- Roles belong to the whole server: two databases installed at once may both find it missing, so
-- the one that loses the race keeps the other's.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'dravo_user') THEN
    BEGIN
      CREATE ROLE dravo_user NOLOGIN;
    EXCEPTION WHEN duplicate_object OR unique_violation THEN
      NULL;
    END;
  END IF;
END $$;

-- An earlier install kept a fast salted hash of the password itself: it goes, and SET ROLE is
-- refused until the verifier is stored.
DROP FUNCTION IF EXISTS dravo.confere_papel(text);
DROP FUNCTION IF EXISTS dravo.define_senha_papel(text);
DROP TABLE IF EXISTS dravo.senha_papel;

CREATE TABLE IF NOT EXISTS dravo.verificador_papel (
  papel text PRIMARY KEY,
  rodadas integer NOT NULL,
  sal bytea NOT NULL,
  chave bytea NOT NULL  -- SHA-256 of HMAC(PBKDF2(password), 'Client Key')
);
-- One open challenge per session, taken (deleted) by the check that answers it.
CREATE UNLOGGED TABLE IF NOT EXISTS dravo.desafio_aberto (
  sessao integer PRIMARY KEY,
  login text NOT NULL,
  desafio bytea NOT NULL,
  criado timestamptz NOT NULL
);
-- What the administrator reads: the wrong proofs per login, and when.
CREATE TABLE IF NOT EXISTS dravo.falha_papel (
  login text PRIMARY KEY,
  falhas bigint NOT NULL,
  ultima_falha timestamptz NOT NULL,
  ultimo_acerto timestamptz
);
REVOKE ALL ON dravo.verificador_papel, dravo.desafio_aberto, dravo.falha_papel FROM PUBLIC;

-- HMAC-SHA256 with the server's own sha256, so the install needs no extension.
CREATE OR REPLACE FUNCTION dravo.hmac_sha256(chave bytea, mensagem bytea) RETURNS bytea LANGUAGE plpgsql
  IMMUTABLE STRICT SET search_path = pg_catalog AS $$
DECLARE
  k bytea := chave;
  dentro bytea;
  fora bytea;
BEGIN
  IF length(k) > 64 THEN
    k := sha256(k);
  END IF;
  k := k || decode(repeat('00', 64 - length(k)), 'hex');
  dentro := k;
  fora := k;
  FOR i IN 0..63 LOOP
    dentro := set_byte(dentro, i, get_byte(k, i) # 54);
    fora := set_byte(fora, i, get_byte(k, i) # 92);
  END LOOP;
  RETURN sha256(fora || sha256(dentro || mensagem));
END $$;

-- The session's login may take the role: refused with its name before anything else is done.
CREATE OR REPLACE FUNCTION dravo.exige_membro_papel() RETURNS void LANGUAGE plpgsql
  SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NOT pg_has_role(session_user, 'dravo_user', 'MEMBER') THEN
    RAISE EXCEPTION 'ORA-01924: o usuário % não é membro do papel DRAVO_USER, que dá acesso aos objetos do ERP',
      upper(session_user) USING ERRCODE = '42501';
  END IF;
END $$;

-- Stores the role's verifier "pbkdf2-sha256$ROUNDS$SALT$KEY" (hex), as `erpdb-seed --role-verifier`
-- prints it; only the installer runs it. A password given in its place is refused.
CREATE OR REPLACE FUNCTION dravo.define_senha_papel(verificador text) RETURNS void LANGUAGE plpgsql
  SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  p text[] := regexp_match(verificador, '^pbkdf2-sha256\$([0-9]{6,9})\$([0-9a-f]{32,128})\$([0-9a-f]{64})$');
BEGIN
  IF p IS NULL OR p[1]::integer < 100000 THEN
    RAISE EXCEPTION 'ORA-28003: o valor dado não é um verificador da senha do papel DRAVO_USER (pbkdf2-sha256 de 100000 rodadas ou mais): gere-o com erpdb-seed --role-verifier'
      USING ERRCODE = '22023';
  END IF;
  INSERT INTO dravo.verificador_papel (papel, rodadas, sal, chave) VALUES ('DRAVO_USER', p[1]::integer, decode(p[2], 'hex'), decode(p[3], 'hex'))
  ON CONFLICT (papel) DO UPDATE SET rodadas = excluded.rodadas, sal = excluded.sal, chave = excluded.chave;
END $$;

-- A challenge for the session's login: the verifier's rounds and salt, and a new one-time nonce.
-- Only the role's members get one.
CREATE OR REPLACE FUNCTION dravo.desafio_papel(OUT rodadas integer, OUT sal text, OUT desafio text, OUT login text)
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v record;
  n bytea := decode(replace(gen_random_uuid()::text || gen_random_uuid()::text, '-', ''), 'hex');
BEGIN
  PERFORM dravo.exige_membro_papel();
  SELECT * INTO v FROM dravo.verificador_papel WHERE papel = 'DRAVO_USER';
  IF NOT FOUND THEN
    RAISE EXCEPTION 'ORA-01979: a senha do papel DRAVO_USER não foi definida neste banco (dravo.define_senha_papel)'
      USING ERRCODE = '28P01';
  END IF;
  INSERT INTO dravo.desafio_aberto (sessao, login, desafio, criado) VALUES (pg_backend_pid(), session_user, n, clock_timestamp())
  ON CONFLICT (sessao) DO UPDATE SET login = excluded.login, desafio = excluded.desafio, criado = excluded.criado;
  rodadas := v.rodadas;
  sal := encode(v.sal, 'hex');
  desafio := encode(n, 'hex');
  login := session_user;
END $$;

-- True when `prova` (hex) answers the session's open challenge: the proof is the client key XOR
-- HMAC(stored key, challenge || login). The challenge is spent either way; a wrong proof is counted
-- for the login and answered after a second. The caller then runs SET ROLE dravo_user.
CREATE OR REPLACE FUNCTION dravo.confere_papel(prova text) RETURNS boolean LANGUAGE plpgsql
  SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  d record;
  v record;
  p bytea;
  chave_cliente bytea;
  ok boolean := false;
BEGIN
  PERFORM dravo.exige_membro_papel();
  DELETE FROM dravo.desafio_aberto WHERE sessao = pg_backend_pid() RETURNING * INTO d;
  SELECT * INTO v FROM dravo.verificador_papel WHERE papel = 'DRAVO_USER';
  IF d.login = session_user AND d.criado > clock_timestamp() - interval '1 minute' AND v.chave IS NOT NULL
     AND prova ~ '^[0-9a-f]{64}$' THEN
    p := decode(prova, 'hex');
    chave_cliente := dravo.hmac_sha256(v.chave, d.desafio || convert_to(session_user, 'UTF8'));
    FOR i IN 0..31 LOOP
      chave_cliente := set_byte(chave_cliente, i, get_byte(chave_cliente, i) # get_byte(p, i));
    END LOOP;
    ok := sha256(chave_cliente) = v.chave;
  END IF;
  IF ok THEN
    UPDATE dravo.falha_papel SET ultimo_acerto = clock_timestamp() WHERE login = session_user;
    RETURN true;
  END IF;
  INSERT INTO dravo.falha_papel (login, falhas, ultima_falha) VALUES (session_user, 1, clock_timestamp())
  ON CONFLICT (login) DO UPDATE SET falhas = dravo.falha_papel.falhas + 1, ultima_falha = excluded.ultima_falha;
  PERFORM pg_sleep(1);
  RETURN false;
END $$;

-- The grants: the tables and functions of the ERP's schemas to the role only.
DO $$
DECLARE
  s text;
BEGIN
  FOREACH s IN ARRAY ARRAY['dravo', 'dravo_ven', 'dravo_fin', 'dravo_fis', 'dravo_mat', 'dravo_nfe', 'dravo_rh', 'dravo_ger'] LOOP
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO dravo_user', s);
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO dravo_user', s);
    EXECUTE format('REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA %I FROM PUBLIC', s);
    EXECUTE format('GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %I TO dravo_user', s);
  END LOOP;
END $$;
-- The dialect's own routines (platform/db/dialect/write/postgres/sql: dravo.ora_*, dravo.rowid) read none of the
-- ERP's rows, and the server writer calls them in any statement, before SET ROLE too: every user runs them.
DO $$
DECLARE
  f regprocedure;
BEGIN
  FOR f IN SELECT p.oid::regprocedure FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
           WHERE n.nspname = 'dravo' AND (p.proname LIKE 'ora\_%' OR p.proname = 'rowid') LOOP
    EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO PUBLIC', f);
  END LOOP;
END $$;
REVOKE ALL ON dravo.verificador_papel, dravo.desafio_aberto, dravo.falha_papel FROM dravo_user;
REVOKE EXECUTE ON FUNCTION dravo.define_senha_papel(text) FROM dravo_user;
-- Before SET ROLE a login reaches only the challenge and its check, which refuse anyone who is no
-- member (a NOINHERIT member holds none of the role's grants until then).
GRANT USAGE ON SCHEMA dravo TO PUBLIC;
GRANT EXECUTE ON FUNCTION dravo.exige_membro_papel(), dravo.desafio_papel(), dravo.confere_papel(text) TO PUBLIC;
