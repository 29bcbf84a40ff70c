// The dialect's statement tree and its types: Oracle's value types, the nodes of an expression,
// the columns of a row source and the scopes a name is looked up in, and the typing of a node.
// The reader builds these and a writer turns them into an engine's text.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/db/dialect/tokens.h"
#include "platform/db/field_type.h"

namespace db::dialect {

using namespace detail;

enum class Ty { Unknown, Number, Text, Date };

inline Ty TyOf(const std::string& decl) {
    switch (AffinityOf(decl)) {
        case Affinity::Number: return Ty::Number;
        case Affinity::Date: return Ty::Date;
        case Affinity::Text: return Ty::Text;
        default: return Ty::Unknown;
    }
}

// A shape this reader leaves to the token passes.
struct Unsupported {
    std::string why;  // named in Output::fallback
};

// Every pass over the tree recurses, and so does the reader over nested parentheses, CASEs and
// inline views: the tree is at most kMaxDepth levels deep and the nesting at most kMaxNesting (as
// Oracle nests subqueries), so a text past them is refused instead of overflowing the stack.
constexpr int kMaxDepth = 1000;
constexpr int kMaxNesting = 255;
[[noreturn]] void TooDeep();
inline thread_local int g_nesting = 0;
struct Nest {
    Nest() {
        if (++g_nesting > kMaxNesting) {
            --g_nesting;
            TooDeep();
        }
    }
    ~Nest() { --g_nesting; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
};

struct Col {
    std::string name;
    Ty ty = Ty::Unknown;
    bool quoted = false;
    std::vector<int> dateIfParams;
    std::vector<uint32_t> dateMasks;
    FieldType num = FieldType::Unknown;  // a number's field kind: Integer, LargeInt, Float, or Unknown
    bool null = false;                   // a bare NULL, which takes its kind from a compound's other branches
    std::vector<uint32_t> floatMasks = {};  // dateIfParams' sets that make it a count of days, a Float
};
struct Source {
    std::string alias;
    std::vector<Col> cols;
    bool known = false;
};
struct Scope {
    std::vector<Source> sources;
    const Scope* outer = nullptr;
};
using Ctes = std::map<std::string, std::vector<Col>>;

struct Node;
using NodeP = std::unique_ptr<Node>;
// A query as read is never changed after: the expressions that hold one (a subquery, a copy of a
// value written twice) share it.
struct QueryTree;
using QueryP = std::shared_ptr<const QueryTree>;

// A statement's text as read, in pieces: words the engines share (tables by their engine names),
// a typed expression among them (an ON condition, a table function's argument, a window's key, a
// value written into a column of a declared type), or a query (an inline view, an inserted query).
struct Piece {
    Toks text;
    NodeP value;
    bool fitted = false;  // the value is written into `column`, of declared type `decl`
    std::string decl, column;
    QueryP query;  // an inline view or an inserted query, in place of text and value
};
using Pieces = std::vector<Piece>;

enum class K {
    Leaf, Null, Bind, Column, Call, Neg, Arith, Concat, Compare, Logic, Not, IsNull, Like, In, Between,
    Exists, Case, Decode, Paren, Subquery, Extract, Cast,
    // x op ANY|ALL (query): kids are x and x compared with the query's column ora_q.ora_v; op ANY or ALL
    Quantified
};

struct Node {
    K k = K::Leaf;
    Toks toks;             // Leaf/Column: as written; Call: the name; Cast: the type
    QueryP query;          // Subquery, Exists, Quantified: the query read
    std::string op;        // operator, or the function's upper-case name
    std::vector<NodeP> kids;
    Ty ty = Ty::Unknown;   // with binds of unknown type
    int bind = -1;
    bool neg = false;      // NOT LIKE, NOT IN, NOT BETWEEN, IS NOT NULL, NOT EXISTS
    bool distinct = false;
    bool star = false;     // COUNT(*)
    bool hasOperand = false, hasElse = false;  // CASE x WHEN ..., ELSE
    Pieces over;           // a window's OVER (...): its words and its keys
    int depth = 1;         // levels of the tree under and with this node
    bool oneColumn = false;  // Subquery: of one known column, so its rows can be counted
    FieldType num = FieldType::Unknown;  // as Col::num
    // HasBind's answer once asked: a node is typed only after its kids are read, and typing a long
    // chain asks again at every level.
    mutable signed char hasBind = -1;
};

inline Token Str(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("''") : std::string(1, c);
    return Tk(TokKind::String, q + "'");
}

inline Toks Wrap(const char* fn, Toks inner) {
    Toks t{Id(fn), Tk(TokKind::Op, "(", false)};
    Append(t, inner);
    t.push_back(Op(")"));
    return t;
}


// Pieces as they are read: words go on the open text, each value is a piece of its own.
class PieceList {
public:
    Toks& Text() {
        if (pieces_.empty() || pieces_.back().value || pieces_.back().query) pieces_.emplace_back();
        return pieces_.back().text;
    }
    void Value(NodeP n) { pieces_.push_back(Piece{{}, std::move(n), false, {}, {}, nullptr}); }
    void Written(NodeP n, std::string decl, std::string column) {
        pieces_.push_back(Piece{{}, std::move(n), true, std::move(decl), std::move(column), nullptr});
    }
    void Query(QueryP q) { pieces_.push_back(Piece{{}, nullptr, false, {}, {}, std::move(q)}); }
    Pieces Take() { return std::move(pieces_); }

private:
    Pieces pieces_;
};

// A query block as read: its clauses' typed expressions in the order they are written, with the
// words and separators around them as the text has them.
struct SelectBlock {
    struct Item {
        Toks before;           // the comma before it (none for the first)
        Toks star;             // "*" or "alias.*" as written, with no value
        NodeP value;
        Toks alias;            // AS and the name, or the heading as a name the engine keeps
        bool space = false;    // white space stood before it
        bool fitted = false;   // written into a column of this declared type (INSERT ... SELECT)
        std::string decl, column;
    };
    // A clause of expressions: WHERE, HAVING, LIMIT and OFFSET have one; GROUP BY and ORDER BY a
    // list, each with the comma before it and (ORDER BY) its ASC, DESC and NULLS words after it.
    struct Clause {
        Toks words;  // empty: the block has no such clause
        std::vector<NodeP> values;
        std::vector<Toks> before, after;
        bool present() const { return !words.empty(); }
    };
    Toks head;  // SELECT [DISTINCT | ALL]
    std::vector<Item> items;
    Pieces from;  // FROM and its sources, or nothing
    Clause where, group, having, order, limit, offset;
    // An aggregate of the groups' aggregates (MAX(SUM(v)) ... GROUP BY): the groups become an inline
    // view and the outer aggregates run over it.
    bool nestedAggregates = false;
    // FOR UPDATE: the rows read stay locked until the transaction ends; NOWAIT fails at once on a
    // row another session holds, SKIP LOCKED passes it by, WAIT n waits n seconds for it.
    enum class RowLock { None, Wait, NoWait, SkipLocked, WaitSeconds };
    RowLock lock = RowLock::None;
};

// A query as read: named queries, the branches of a compound and the words between them, in the
// order they are written. A part is words, a block, or a query (a named query's body).
struct QueryTree {
    struct Part {
        Toks text;
        std::shared_ptr<const SelectBlock> block;
        QueryP query;
    };
    std::vector<Part> parts;
    void Text(Toks t) { parts.push_back(Part{std::move(t), nullptr, nullptr}); }
    void Block(SelectBlock b) { parts.push_back(Part{{}, std::make_shared<const SelectBlock>(std::move(b)), nullptr}); }
    void Query(QueryP q) { parts.push_back(Part{{}, nullptr, std::move(q)}); }
    // a whole query's parts after these
    void Append(const QueryTree& q) { parts.insert(parts.end(), q.parts.begin(), q.parts.end()); }
};

// The functions' result families, by the names the engine is called with.
const std::set<std::string>& DateFns();
const std::set<std::string>& TextFns();
const std::set<std::string>& NumberFns();
// Text functions whose first argument Oracle reads as text: a date there is its NLS text.
const std::set<std::string>& TextArgFns();
// Functions whose result has the type of their arguments, the later ones converted to the first's.
const std::set<std::string>& SameTypeFns();

// A bind, alone or in parentheses.
bool BindLike(const Node& n);
// Oracle's type of a node; binds listed in `dateBinds` are dates, other binds have no type.
Ty TypeOf(const Node& n, const std::vector<int>* dateBinds);
// The binds a node reads, each once, in order.
void Binds(const Node& n, std::vector<int>& out);
// The field kind of a declared number column (Unknown for any other declared type).
FieldType NumOfDecl(const std::string& decl);
// The kind that holds both: a fraction on either side is a Float, a side of unknown kind leaves it
// to the values.
FieldType Wider(FieldType a, FieldType b);
// A number node's field kind from its children's, so that a column is typed before any row is
// fetched: an aggregate, NVL or ROUND over a NUMBER(15,2) is a Float even when every value is whole.
FieldType NumOf(const Node& n);
// ... with the binds listed in `dates` bound to dates: :d - :e counts days and their fractions.
FieldType NumOf(const Node& n, const std::vector<int>& dates);
// A deep copy: a value that a rewrite writes more than once.
NodeP Clone(const Node& n);
Pieces ClonePieces(const Pieces& pieces);
// Aggregates, by the names the engine is called with, and the nodes that are or hold one.
const std::set<std::string>& AggregateNames();
bool IsAggregate(const Node& n);
bool HasAggregate(const Node& n);

}  // namespace db::dialect
