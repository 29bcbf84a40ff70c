// The expression reader: one expression of a block's clause read into a typed node by Oracle's
// precedence, over the scope the block's sources give its names.
#pragma once

#include <string>
#include <vector>

#include "platform/db/dialect/read/reader.h"

namespace db::dialect::read {

class Expr {
public:
    Expr(Reader& r, const Toks& t, const Scope* scope, const Ctes& ctes) : r_(r), t_(t), scope_(scope), ctes_(ctes) {}
    size_t pos = 0;

    bool AtEnd() const { return pos >= t_.size(); }
    const Token* Peek(size_t ahead = 0) const { return pos + ahead < t_.size() ? &t_[pos + ahead] : nullptr; }
    bool PeekIs(const char* w, size_t ahead = 0) const { const Token* k = Peek(ahead); return k && Is(*k, w); }
    bool PeekOp(const char* o, size_t ahead = 0) const { const Token* k = Peek(ahead); return k && IsOp(*k, o); }

    NodeP Parse();

    // Expressions separated by commas up to the end of the range, as the node's children.
    void ListInto(Node& n);

    // Parses the whole range as one expression.
    NodeP Whole();

private:
    Reader& r_;
    const Toks& t_;
    const Scope* scope_;
    const Ctes& ctes_;

    static NodeP Make(K k) { auto n = std::make_unique<Node>(); n->k = k; return n; }
    // A text literal the rewrite adds (a built-in's mode or ordering argument).
    static NodeP TextLeaf(const std::string& text);
    NodeP Typed(NodeP n);
    NodeP Binary(K k, std::string op, NodeP a, NodeP b);
    void Expect(const char* op);
    // The range of a parenthesis that opens at pos, as its own tokens; pos moves past it.
    Toks Inside();

    // The non-empty list in the parenthesis that opens at pos.
    void ParenList(Node& n);
    NodeP Or();
    NodeP And();
    NodeP Not();
    // `a [NOT] LIKE b`, `a [NOT] BETWEEN b ...`: the keyword at pos, its left side and the next operand.
    NodeP Predicate(K kind, bool neg, NodeP a);
    NodeP Compare();
    // a op ANY|SOME|ALL (list | query). A list is the comparisons joined by OR (AND for ALL), as
    // Oracle reads it; a query's rows are compared in EXISTS tests that keep the NULL of a row
    // that compares unknown: ANY is true on one true row, ALL false on one false row.
    NodeP Quantified(const std::string& op, NodeP a);
    // + - and || share one level and go left to right; || chains become one call.
    NodeP Add();
    NodeP Mul();
    NodeP Unary();
    NodeP SubqueryAt();
    const Col* ColumnOfScope(const std::vector<std::string>& parts) const;
    // A node of the one token at pos.
    NodeP Single(K kind, Ty ty);
    NodeP Primary();
    NodeP Case();
    NodeP Call(Toks name, const std::string& fn);
    // AGG(x) KEEP (DENSE_RANK FIRST|LAST ORDER BY k [ASC|DESC] [NULLS FIRST|LAST], ...):
    // ora_keep('AGG', x, keyOrder, keys...) (see the built-in); COUNT of no rows is 0.
    NodeP Keep(NodeP n);
    // An ORDER BY item of KEEP or WITHIN GROUP: its expression, and its direction and the place of
    // its NULLs added to `sorts` ('A'|'D', then 'F'|'L': NULLs sort last ascending, first descending).
    NodeP SortKey(Toks item, std::string& sorts);
    // The OVER at pos, if any, of an aggregate that Oracle lets run over a partition only.
    Pieces PartitionOnly();
    static NodeP NumberLeaf(const char* number);
    // COALESCE(value, number): what an aggregate gives over no rows at all.
    NodeP NoRowsAs(NodeP value, const char* number);
    // PERCENTILE_CONT|PERCENTILE_DISC(p) WITHIN GROUP (ORDER BY k [ASC|DESC] [NULLS FIRST|LAST]), or the
    // hypothetical RANK|DENSE_RANK|PERCENT_RANK|CUME_DIST(x, ...) WITHIN GROUP (ORDER BY k, ...) with one
    // argument per key: ora_within('KIND', sorts, arguments..., keys...) (see the built-in).
    NodeP Within(NodeP n);
    // A percentile of a number or a date [OVER (PARTITION BY ...)]; Oracle interpolates no text.
    NodeP Percentile(const std::string& kind, NodeP fraction, NodeP key, const std::string& sorts, const Toks& name);
    // MEDIAN(x) [OVER (PARTITION BY ...)]: PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x).
    NodeP Median(NodeP n);
    static NodeP WithinCall(const std::string& kind, const std::string& sorts, const Toks& name);
    // LISTAGG(x [, separator]) WITHIN GROUP (ORDER BY e [ASC|DESC], ...): ora_listagg(x, separator,
    // directions, keys...) sorts the group's values itself.
    NodeP ListAgg(NodeP n);
    // OVER (PARTITION BY e, ... ORDER BY e [ASC|DESC] [NULLS ...], ... [frame]) with its expressions rewritten.
    Pieces Over();
    struct OrderKey {
        size_t at;  // its piece in the OVER
        bool desc;
        const Node* key;
    };
    // ROWS|RANGE [BETWEEN] bound [AND bound], added to `out`. A RANGE offset over a date counts days
    // (INTERVAL 'n' DAY TO SECOND or a number) or months (INTERVAL 'n' YEAR TO MONTH): the order key
    // becomes ora_frame_key's whole seconds or months, where every such offset is an exact whole number.
    void Frame(const Toks& f, std::vector<OrderKey>& order, Pieces& out);
};

}  // namespace db::dialect::read
