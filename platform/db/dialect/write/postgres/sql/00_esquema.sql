-- The dialect's own routines on a database server: what the server writer calls where the server has
-- no word of its own with Oracle's meaning (named dravo.ora_*). The files of this folder are joined in
-- the order of their names and installed with the ERP's objects; each may run again.
CREATE SCHEMA IF NOT EXISTS dravo;
