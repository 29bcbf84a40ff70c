// A text written into a column of a declared size, held to it on the server as Oracle holds it:
// ORA-12899 naming the column and both lengths, where the server's own refusal names neither.
#pragma once

#include <string>

#include "platform/db/dialect/write/walk.h"

namespace db::dialect::write::postgres {

// `text` written into `column` ("TABLE.COLUMN") of declared type `upperDecl`: checked when the type
// has a size (VARCHAR2(n), CHARACTER VARYING(n), CHAR(n)), else as it is.
Toks PgFitText(Toks text, const std::string& upperDecl, const std::string& column);

}  // namespace db::dialect::write::postgres
