// The typed expression tree of the dialect: a statement (queries, INSERT, UPDATE, DELETE) is read
// into expressions that know their Oracle type (number, text, date), and the engine's text is
// written back from them with Oracle's implicit conversions and the declared sizes of written columns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/dialect/dialect.h"
#include "platform/db/dialect/tokens.h"
#include "platform/db/field_type.h"

namespace db::dialect {

namespace write {
class Writer;
}

struct ResultColumn {
    std::string name;
    bool date = false;
    bool quoted = false;
    std::vector<int> dateIfParams;   // parameters whose binding to a date can make it a date
    std::vector<uint32_t> dateMasks;  // ... the sets of them (bit k: dateIfParams[k]) that do
    std::vector<uint32_t> floatMasks;  // ... the sets that make it a count of days (a Float field)
    FieldType field = FieldType::Unknown;  // a number's field kind by its expression (Unknown: by its values)
};

struct Output {
    detail::Toks toks;
    std::vector<ResultColumn> cols;  // a query's result columns (complete == false: only the first ones)
    bool complete = true;
    // Binds read as text (concatenated, searched with LIKE, written into a text column): position
    // paramCount + k + 1 carries parameter textBinds[k], a date as its NLS text.
    std::vector<int> textBinds;
    std::string fallback;  // Rewrite returned false: what the tree does not read ("" for plain DDL and the like)
    // A statement the engine runs as several (MERGE, INSERT ALL): toks is empty and these run in
    // order, all or none; each lists its own binds read as text (positions after paramCount).
    struct Step {
        detail::Toks toks;
        std::vector<int> textBinds;
        bool counts = false;  // its changed rows are rows the statement affected
    };
    std::vector<Step> steps;
};

// Rewrites a statement whose names and binds are already read into neutral tokens, in `writer`'s words. False when the statement has a
// shape the tree does not read (plain DDL, the engine's own WITH RECURSIVE...): the caller keeps its
// token passes, and out.fallback says what it was.
// Errors of the statement itself (a missing expression) are thrown as DatabaseError.
// With paramCount < 0 every bind keeps its one position (statements of a block), and a statement
// that needs several steps is not read.
bool Rewrite(const detail::Toks& in, const Catalog& cat, const write::Writer& writer, Output& out, int paramCount = -1);

// Refuses (ORA-01706) a text whose parentheses or CASEs nest past the limit every pass keeps to,
// before any pass reads it.
void CheckNesting(const detail::Toks& in);

}  // namespace db::dialect
