-- The server's routines of the statements and rare constructs the dialect lowers: ROWNUM's row
-- count, the refusal a MERGE step raises. Each may run again.

-- The LIMIT that `ROWNUM op bound` leaves of the rows passing the rest of the WHERE: NULL takes every
-- row (ROWNUM > 0), 0 none (ROWNUM = 2, ROWNUM > 1: no first row ever passes).
CREATE OR REPLACE FUNCTION dravo.ora_rownum_limit(v numeric, op text) RETURNS bigint LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
    WHEN v IS NULL THEN 0
    WHEN op = '<=' THEN greatest(floor(v), 0)
    WHEN op = '<' THEN greatest(ceil(v) - 1, 0)
    WHEN op = '=' THEN CASE WHEN v = 1 THEN 1 ELSE 0 END
    WHEN op = '>' THEN CASE WHEN v < 1 THEN NULL ELSE 0 END
    WHEN op = '>=' THEN CASE WHEN v <= 1 THEN NULL ELSE 0 END
    WHEN op IN ('<>', '!=') THEN CASE WHEN v = 1 THEN 0 WHEN v > 1 AND floor(v) = v THEN v - 1 ELSE NULL END
  END::bigint
$$;

-- Fails the statement with the text, an ORA code first, which the connection keeps as its error (a
-- MERGE whose two source rows would update one target row). Typed as the text, so it stands in a
-- select list as the embedded one does.
CREATE OR REPLACE FUNCTION dravo.ora_raise(mensagem text) RETURNS text LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  RAISE EXCEPTION '%', mensagem USING ERRCODE = 'P0001';
END $$;

-- A table's ROWID: the row's place in the server's table (its ctid) as one number, as Oracle's
-- ROWID is its place in the database; named so, since a query heads the column with it.
CREATE OR REPLACE FUNCTION dravo.rowid(lugar tid) RETURNS bigint LANGUAGE sql IMMUTABLE AS $$
  SELECT ((lugar::text::point)[0] * 65536 + (lugar::text::point)[1])::bigint
$$;

-- A text written into a column of `maximo` characters: as it is, or Oracle's refusal naming the
-- column ("SCHEMA.TABLE.COLUMN") and both lengths. Volatile, so the planner never folds a refusal
-- of constants into a statement whose rows never reach it.
CREATE OR REPLACE FUNCTION dravo.ora_cabe(valor text, maximo integer, coluna text) RETURNS text LANGUAGE sql VOLATILE AS $$
  SELECT CASE WHEN char_length(valor) > maximo
    THEN dravo.ora_raise('ORA-12899: value too large for column "' || replace(coluna, '.', '"."') || '" (actual: ' ||
                         char_length(valor) || ', maximum: ' || maximo || ')')
    ELSE valor END
$$;
