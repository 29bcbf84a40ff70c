-- The routines the dialect cases call, as server functions that do what the embedded suite's C++
-- ones do (tests/db/dialect_cases_test.cpp): a small package with session state, a procedure with an
-- OUT argument, one that switches the session's NLS, and two table functions. Each may run again.
CREATE SCHEMA IF NOT EXISTS dravo;
CREATE SCHEMA IF NOT EXISTS dravo_mat;

-- the decimal point of the ERP's conventions, for the rest of the session
CREATE OR REPLACE PROCEDURE dravo.test_nls_dot() LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('dravo.nls_numeric_characters', '.,', false);
END $$;

CREATE OR REPLACE PROCEDURE dravo.test_pkg__dobra(entrada numeric, OUT saida numeric) LANGUAGE plpgsql AS $$
BEGIN
  saida := trunc(entrada) * 2;
END $$;

-- the package's value is the session's, as a package variable is
CREATE OR REPLACE PROCEDURE dravo.test_pkg__set_valor(valor numeric) LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('dravo.test_pkg_valor', trunc(valor)::text, false);
END $$;

CREATE OR REPLACE FUNCTION dravo.test_pkg__get_valor() RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT nullif(current_setting('dravo.test_pkg_valor', true), '')::numeric
$$;

CREATE OR REPLACE FUNCTION dravo.test_pkg__soma(a numeric, b numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
  SELECT trunc(a) + trunc(b)
$$;

CREATE OR REPLACE FUNCTION dravo.test_permitidas() RETURNS TABLE (codigo_empresa numeric) LANGUAGE sql STABLE AS $$
  SELECT 1::numeric
$$;

-- n rows, from n down to 1
CREATE OR REPLACE FUNCTION dravo_mat.test_saldo__linhas(n numeric) RETURNS TABLE (quantidade numeric(9)) LANGUAGE sql STABLE AS $$
  SELECT i::numeric(9) FROM generate_series(trunc(n)::integer, 1, -1) AS i
$$;
