-- Hierarchical queries (CONNECT BY) on the server: a built row's path of PRIOR values, which finds
-- loops and sorts parent before children, and SYS_CONNECT_BY_PATH's elements. The path's text is
-- the embedded engine's, byte for byte, so both engines return the rows in the same order.

-- A number in a path as the embedded engine writes it: a whole one by its digits, any other as the
-- nearest double in 17 significant digits (C's %.17g), so that paths sort alike on both engines.
CREATE OR REPLACE FUNCTION dravo.ora_hier_number(v numeric) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
  bits bigint;
  e integer;
  m numeric;
  digits text;
  x integer;  -- the decimal exponent of the first digit
  r numeric;
  out text;
BEGIN
  IF v = trunc(v) AND abs(v) < 1e17 THEN RETURN trim_scale(v)::text; END IF;
  -- the double's exact value, m * 2^e, as the digits of m * 5^-e (or m * 2^e) and a power of ten
  bits := ('x' || encode(float8send(v::float8), 'hex'))::bit(64)::bigint;
  e := ((bits >> 52) & 2047)::integer;
  m := (bits & 4503599627370495)::numeric;
  IF e = 0 THEN e := -1074; ELSE m := m + 4503599627370496; e := e - 1075; END IF;
  IF e >= 0 THEN
    digits := trim_scale(m * 2::numeric ^ e)::text;
    x := length(digits) - 1;
  ELSE
    digits := trim_scale(m * 5::numeric ^ (-e))::text;
    x := length(digits) - 1 + e;
  END IF;
  IF length(digits) > 17 THEN
    r := round(substr(digits, 1, 17)::numeric + ('0.' || substr(digits, 18))::numeric);
    IF length(r::text) > 17 THEN x := x + 1; END IF;
    digits := substr(r::text, 1, 17);
  END IF;
  digits := rtrim(digits, '0');
  IF x < -4 OR x >= 17 THEN
    out := substr(digits, 1, 1) || CASE WHEN length(digits) > 1 THEN '.' || substr(digits, 2) ELSE '' END ||
           'e' || CASE WHEN x < 0 THEN '-' ELSE '+' END || lpad(abs(x)::text, 2, '0');
  ELSIF x >= 0 THEN
    out := rpad(substr(digits, 1, x + 1), x + 1, '0') ||
           CASE WHEN length(digits) > x + 1 THEN '.' || substr(digits, x + 2) ELSE '' END;
  ELSE
    out := '0.' || repeat('0', -x - 1) || digits;
  END IF;
  RETURN CASE WHEN bits < 0 THEN '-' ELSE '' END || out;
END
$$;

-- One PRIOR value in a path: its kind ('n' NULL, 'd' a number or a date's day number, 't' a text)
-- and its text, with the path's own marks escaped.
CREATE OR REPLACE FUNCTION dravo.ora_hier_key(v numeric) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN v IS NULL THEN 'n' WHEN v = trunc(v) AND abs(v) < 1e17 THEN 'd' || trim_scale(v)::text
              ELSE 'd' || dravo.ora_hier_number(v) END
$$;
CREATE OR REPLACE FUNCTION dravo.ora_hier_key(v timestamp) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN v IS NULL THEN 'n' ELSE 'd' || dravo.ora_hier_number(extract(epoch FROM v) / 86400 + 25569) END
$$;
CREATE OR REPLACE FUNCTION dravo.ora_hier_key(v text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN v IS NULL THEN 'n'
              ELSE 't' || replace(replace(replace(v, chr(92), chr(92) || chr(92)), '|', chr(92) || 'p'), ',', chr(92) || 'c') END
$$;

-- ora_hier_path(path, mode, keys): the row's path from its parent's (NULL for a root) and its keys.
-- Mode 1: a row whose keys the path already holds is a loop (ORA-01436); mode 2 (NOCYCLE): such a
-- row is NULL; mode 0 builds the path without the test; mode 3 (no PRIOR) gives the path as it is.
-- Modes 1 to 3 run once per built row: past 1,000,000 of them the query stops (ORA-30009), where a
-- CONNECT BY never turns false. A root (mode 0 of no path) starts the count of a new run. Mode 4 is
-- mode 2 read on rows already built (CONNECT_BY_ISCYCLE), counting nothing.
CREATE OR REPLACE FUNCTION dravo.ora_hier_path(path text, mode integer, keys text) RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  n bigint;
  p text := coalesce(path, '|');
BEGIN
  IF mode = 0 THEN
    IF path IS NULL THEN PERFORM set_config('dravo.ora_hier_rows', '0', false); END IF;
    RETURN p || keys || '|';
  END IF;
  IF mode <> 4 THEN
    n := set_config('dravo.ora_hier_rows', (coalesce(nullif(current_setting('dravo.ora_hier_rows', true), '')::bigint, 0) + 1)::text,
                    false)::bigint;
    IF n > 1000000 THEN
      RAISE EXCEPTION 'ORA-30009: Not enough memory for CONNECT BY operation (more than 1000000 rows)' USING ERRCODE = '54000';
    END IF;
  END IF;
  IF mode = 3 THEN RETURN path; END IF;
  IF strpos(p, '|' || keys || '|') > 0 THEN
    IF mode IN (2, 4) THEN RETURN NULL; END IF;
    RAISE EXCEPTION 'ORA-01436: CONNECT BY loop in user data' USING ERRCODE = '22000';
  END IF;
  RETURN p || keys || '|';
END
$$;

-- ora_path_element(element, separator): one element of SYS_CONNECT_BY_PATH, the separator and then
-- the value's text; a value that holds the separator would make the path ambiguous (ORA-30004).
CREATE OR REPLACE FUNCTION dravo.ora_path_element(element text, sep text) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  IF coalesce(sep, '') <> '' AND length(element) > length(sep) AND strpos(substr(element, length(sep) + 1), sep) > 0 THEN
    RAISE EXCEPTION 'ORA-30004: when using SYS_CONNECT_BY_PATH function, cannot have separator as part of column value'
      USING ERRCODE = '22000';
  END IF;
  RETURN element;
END
$$;

-- ora_rec_rows(counts): 1 for every row of a recursive named query. A branch that reads the query
-- itself (counts 1) counts its rows and stops the statement past the CONNECT BY cap (ORA-32044);
-- the other branches (counts 0) start the count of a new run, as a root does above.
CREATE OR REPLACE FUNCTION dravo.ora_rec_rows(counts numeric) RETURNS integer LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  n bigint;
BEGIN
  IF counts = 0 THEN
    PERFORM set_config('dravo.ora_rec_rows', '0', false);
    RETURN 1;
  END IF;
  n := set_config('dravo.ora_rec_rows', (coalesce(nullif(current_setting('dravo.ora_rec_rows', true), '')::bigint, 0) + 1)::text,
                  false)::bigint;
  IF n > 1000000 THEN
    RAISE EXCEPTION 'ORA-32044: cycle detected while executing recursive WITH query (more than 1000000 rows)' USING ERRCODE = '54000';
  END IF;
  RETURN 1;
END
$$;
