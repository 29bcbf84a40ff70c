-- The role DRAVO_USER: it holds the grants and logs in as nobody; a login user is a member that does
-- not inherit it, so it reaches the ERP's objects only after SET ROLE, which the connection does once
-- dravo.confere_papel has checked the role's password (passed as a bind) against the salted hash
-- stored at install. A role that already exists is kept.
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

CREATE TABLE IF NOT EXISTS dravo.senha_papel (
  papel text PRIMARY KEY,
  sal text NOT NULL,
  hash bytea NOT NULL
);
REVOKE ALL ON dravo.senha_papel FROM PUBLIC;

-- Stores the role's password as a salted hash; only the installer runs it.
CREATE OR REPLACE FUNCTION dravo.define_senha_papel(senha text) RETURNS void LANGUAGE plpgsql
  SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  s text := gen_random_uuid()::text;
BEGIN
  INSERT INTO dravo.senha_papel (papel, sal, hash) VALUES ('DRAVO_USER', s, sha256(convert_to(s || senha, 'UTF8')))
  ON CONFLICT (papel) DO UPDATE SET sal = excluded.sal, hash = excluded.hash;
END $$;

-- True when the password is the role's and the caller may take the role; the caller then runs
-- SET ROLE dravo_user. A wrong password, or none stored, is refused.
CREATE OR REPLACE FUNCTION dravo.confere_papel(senha text) RETURNS boolean LANGUAGE plpgsql
  SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  p record;
BEGIN
  SELECT sal, hash INTO p FROM dravo.senha_papel WHERE papel = 'DRAVO_USER';
  IF NOT FOUND OR senha IS NULL OR sha256(convert_to(p.sal || senha, 'UTF8')) <> p.hash THEN
    RAISE EXCEPTION 'ORA-01979: senha inválida para o papel DRAVO_USER' USING ERRCODE = '28P01';
  END IF;
  IF NOT pg_has_role(session_user, 'dravo_user', 'MEMBER') THEN
    RAISE EXCEPTION 'ORA-01924: o papel DRAVO_USER não foi concedido a este usuário' USING ERRCODE = '42501';
  END IF;
  RETURN true;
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
REVOKE ALL ON dravo.senha_papel FROM dravo_user;
REVOKE EXECUTE ON FUNCTION dravo.define_senha_papel(text) FROM dravo_user;
-- Before SET ROLE a login user reaches only the password check.
GRANT USAGE ON SCHEMA dravo TO PUBLIC;
GRANT EXECUTE ON FUNCTION dravo.confere_papel(text) TO PUBLIC;
