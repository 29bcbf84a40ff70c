// The Oracle dialect: a tokenizer that never looks inside literals, quoted names or comments, and a
// rewriter that turns one Oracle statement (or anonymous block) into an engine's text once (SQLite's
// by default, through its writer); the connection caches the result per distinct text.
#pragma once

#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/field_type.h"

namespace db::dialect {

enum class TokKind { Ident, QIdent, String, Number, Bind, Op };

// What a token stands for that each engine spells its own way. The passes and the tree carry these
// as they are; only the writer (dialect/write/writer.h) gives them the engine's words.
enum class Fact : uint8_t {
    None,           // the text as it stands
    Table,          // an ERP table or view: text is its qualified name quoted as one ("\"DRAVO_FIS.EMPRESA\"")
    Sysdate,        // the connection's clock function (text SYSDATE), called with the empty list after it
    User,           // the connection's login-user function (text USER), likewise
    Greatest,       // GREATEST and LEAST of several values: text the tree's name (max, min)
    Least,
    Scratch,        // a work table of the connection's own: text its bare name
    RowId,          // the row id of the table under the alias in text ("" the statement's one table)
    RecursiveWith,  // the WITH of named queries that read themselves
    NoLimit,        // the row count of a LIMIT that takes every row
};

struct Token {
    TokKind kind;
    std::string text;    // Ident: as written; QIdent/String: with quotes; Bind: the name in upper case
    bool space = false;  // whitespace or a comment stood before it
    // A token a pass put in place of the user's words (SYSDATE, NVL, a schema's table): those words
    // on the first of them, "" on the rest; an expression's heading is read from them.
    bool replaced = false;
    std::string written;
    Fact fact = Fact::None;
    int bind = -1;  // Bind: the parameter's position from 0 once the statement's binds are numbered
};

// Throws DatabaseError on an unterminated literal, quoted name or comment.
std::vector<Token> Tokenize(const std::string& sql);

// Names of the parameters of a text, upper case, in order of first appearance.
std::vector<std::string> ParamNames(const std::string& sql);

// What the rewriter asks about the database it translates for.
struct Catalog {
    enum class Kind { None, Scalar, Procedure, Table };
    // Kind of a registered routine by qualified name (upper case); sets the engine's name for it.
    std::function<Kind(const std::string& name, std::string& engineName)> routine;
    // Declared type of a table column ("" unknown).
    std::function<std::string(const std::string& table, const std::string& column)> declType;
    // Columns of a table or view in order, with their declared types (empty when unknown).
    std::function<std::vector<std::pair<std::string, std::string>>(const std::string& table)> columns;
};

struct ProcCall {
    std::string name;                  // registered qualified name
    std::vector<std::string> argSql;   // each argument as "SELECT expr" text over the shared binds
    std::vector<int> outParam;         // parameter index written back, or -1 when not a bare bind
};

struct Translation {
    enum class Kind { Statement, Block, SetRole };
    Kind kind = Kind::Statement;
    std::string sql;                  // Statement: engine text; binds are ?N, N = param index + 1
    std::vector<std::string> params;  // upper-case names, order of first appearance
    std::vector<bool> dateColumns;    // per result column of a SELECT: the value is a date
    std::vector<bool> quotedNames;    // ... its alias is a quoted name that keeps its case
    std::vector<std::vector<int>> dateIfParams;  // ... params whose date binding can make it a date
    std::vector<std::vector<uint32_t>> dateIfMasks;  // ... which sets of them (bit k: k-th) do
    std::vector<std::vector<uint32_t>> floatIfMasks;  // ... which make a number of it a Float (days)
    std::vector<FieldType> fieldTypes;  // ... a number's field kind by its expression (Unknown: by its values)
    bool ddl = false;                 // changes the schema
    // What the typed tree does not read in the text, which then runs as written after the token
    // passes (without its checks and decimal arithmetic); "" when the tree read it or it is plain DDL.
    std::string fallback;
    std::vector<int> textBinds;       // positions params.size() + k + 1 read param k's value as text
    // Block: its statements and calls in order; a step with an empty call name is SQL text.
    struct Step {
        std::string sql;
        ProcCall call;
        int assignTo = -1;  // ":x := expr": the parameter written from the one value
        std::vector<int> textBinds;  // as Translation::textBinds, for this step's text
        bool counts = false;  // its rows count in the statement's rows affected (MERGE, INSERT ALL)
    };
    std::vector<Step> steps;
    // SetRole: never cached, never printed.
    std::string role, password;
};

namespace write {
class Writer;
}
// The statement as the writer's engine reads it.
Translation Translate(const std::string& sql, const Catalog& catalog, const write::Writer& writer);
// ... as the embedded SQLite engine reads it.
Translation Translate(const std::string& sql, const Catalog& catalog);

// Whether a text must never be kept or shown (it carries a password).
bool CarriesSecret(const std::string& sql);

// A month in the order key ora_frame_key writes for a window whose RANGE offsets count months: more
// than the seconds of any month, so each date keeps its place and n months are n of these.
constexpr long long kMonthKey = 32LL * 86400;

}  // namespace db::dialect
