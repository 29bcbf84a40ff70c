// The writers of the dialect's tree: what an engine's writer does with a typed expression and a
// query block, Oracle's implicit conversions and decimal arithmetic included, and the engine's words
// for the neutral facts the reader leaves in the tokens (Fact in dialect/dialect.h): a bind is a position, an
// ERP table its qualified name, SYSDATE and USER the connection's, and the rare constructs' work
// tables, row ids and recursive WITH are asked of the writer, never spelled by the lowering itself.
// A second engine joins with a second Writer beside the SQLite one.
#pragma once

#include <string>
#include <vector>

#include "platform/db/dialect/nodes.h"

namespace db::dialect::write {

// Binds that the text being written reads as text (see Output::textBinds); null: none are split.
struct TextBinds {
    int paramCount = 0;
    std::vector<int>* list = nullptr;
};
inline thread_local TextBinds g_textBinds;

class Writer {
public:
    virtual ~Writer() = default;
    // An expression as the engine reads it, with Oracle's implicit conversions made explicit.
    virtual Toks Value(const Node& n) const = 0;
    // An expression written into a column of declared type `decl` ("" unknown): converted as Oracle
    // converts it and held to the column's size and scale; `column` names it in the errors.
    virtual Toks Written(const Node& n, const std::string& decl, const std::string& column) const = 0;
    // A query block (its nested aggregates rearranged on copies of its expressions).
    virtual Toks Select(const SelectBlock& block) const = 0;
    // A whole query: named queries, the branches of a compound and their blocks.
    virtual Toks Query(const QueryTree& query) const = 0;
    // A statement or a clause in pieces (INSERT, UPDATE, DELETE, a FROM list).
    virtual Toks Text(const Pieces& pieces) const = 0;
    // A view's written query as the engine stores it; `dateColumns` (from 1) are its dates.
    virtual Toks StoredView(Toks query, const std::vector<size_t>& dateColumns) const = 0;
    // A written statement with Oracle's order of NULLs (last ascending, first descending) wherever
    // the engine's own order differs and the text does not say.
    virtual Toks Ordered(const Toks& t) const = 0;
    // Whether the engine's work tables (Fact::Scratch) take their columns' types from the rows that
    // fill them, and a row's id moves when it is updated (a server's temporary table and ctid).
    virtual bool TypedScratch() const { return false; }
    // Whether a text the typed tree did not read may run as the token passes leave it: the embedded
    // engine's built-ins keep Oracle's meaning there, a server's words would not.
    virtual bool TakesTokenText() const { return false; }
    // The dialect's name ("sqlite", "postgres"): what a table of per-engine objects is keyed by.
    virtual const char* Name() const = 0;
    // The engine's words for one token (its text when it carries no fact), appended to `out`.
    virtual void Spell(const Token& t, std::string& out) const = 0;
    // A statement's final text.
    std::string Spelled(const Toks& t) const {
        return Serialize(t, [this](const Token& k, std::string& out) { Spell(k, out); });
    }
};

}  // namespace db::dialect::write
