-- Session tables, created as TEMP tables on every connection: Oracle keeps their rows per session,
-- and the host's connection rows (which may carry a password) must never reach the database file.
CREATE TEMP TABLE IF NOT EXISTS "DRAVO.DRAVO_SESSION" (
  NAME VARCHAR2(100),
  C_VALUE VARCHAR2(4000),
  N_VALUE NUMBER
);
CREATE TEMP TABLE IF NOT EXISTS "DRAVO.CLAUSULA_IN" (
  CHAVE NUMBER(10),
  NUMERO NUMBER,
  DATA DATE,
  CARACTER VARCHAR2(4000)
);
-- Rows of one key are found without a scan of the whole list (the customer edition's purchase
-- costs are looked up by product on every sales row); equal keys keep their insertion order.
CREATE INDEX IF NOT EXISTS temp."IX_CLAUSULA_IN_CHAVE" ON "DRAVO.CLAUSULA_IN" (CHAVE, CARACTER);
