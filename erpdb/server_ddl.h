// The ERP schema in the database server's words, made from the same scripts as the embedded
// schema (schema.sql, indexes.sql, session.sql), so the two never drift apart; and the table of
// the objects' names on the server (server/nomes.tsv).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace erpdb {

// One object whose server name does not follow from the quoted name alone.
struct ServerName {
    std::string name;    // as the system's SQL writes it: DRAVO.PKG_DRAVO.GET_EMPRESA
    std::string server;  // the server's: dravo.pkg_dravo__get_empresa
    std::string kind;    // session, scalar, procedure or table
};
const std::vector<ServerName>& ServerNames();

// Translates an embedded DDL script: "SCHEMA.TABLE" to schema.table (a session table to its
// pg_temp name), NUMBER(p,s) to numeric(p,s), VARCHAR2(n) to varchar(n), DATE to timestamp(0),
// BLOB to bytea, IFNULL to coalesce; CREATE TABLE and CREATE VIEW become their re-runnable forms.
// Comments and string literals pass unchanged. A construct it cannot carry throws rtl::Exception
// naming it, rather than reaching the server with another meaning.
std::string ServerDdl(std::string_view embeddedSql);

}  // namespace erpdb
