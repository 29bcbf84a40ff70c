// The writer of the PostgreSQL server's text, over the ERP's objects as the server install makes
// them: real schemas, the session tables as each session's temporary tables, a package member as
// schema.pacote__membro.
#pragma once

#include <string>
#include <vector>

#include "platform/db/dialect/write/writer.h"
#include "platform/rtl/variant.h"

namespace db::dialect::write::postgres {

const Writer& PgWriter();

// The server's name of an ERP table or view ("DRAVO_VEN.NOTA_SAIDA": dravo_ven.nota_saida).
std::string PgTableName(const std::string& qualified);
// ... of an ERP routine ("DRAVO_MAT.PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL", or its parts
// joined by "__": dravo_mat.pkg_saldo_estoque__ppl_saldo_estoque_atual).
std::string PgRoutineName(const std::string& qualified);

}  // namespace db::dialect::write::postgres
