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

#include "platform/db/dialect_tokens.h"
#include "platform/db/field_type.h"

namespace db::dialect::tree {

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

enum class K {
    Leaf, Null, Bind, Column, Call, Neg, Arith, Concat, Compare, Logic, Not, IsNull, Like, In, Between,
    Exists, Case, Decode, Paren, Subquery, Extract, Cast
};

struct Node {
    K k = K::Leaf;
    Toks toks;             // Leaf/Column: as written; Call: the name; Subquery/Exists: the query's text; Cast: the type
    std::string op;        // operator, or the function's upper-case name
    std::vector<NodeP> kids;
    Ty ty = Ty::Unknown;   // with binds of unknown type
    int bind = -1;
    bool neg = false;      // NOT LIKE, NOT IN, NOT BETWEEN, IS NOT NULL, NOT EXISTS
    bool distinct = false;
    bool star = false;     // COUNT(*)
    bool hasOperand = false, hasElse = false;  // CASE x WHEN ..., ELSE
    Toks over;             // a window's OVER (...) as written back
    int depth = 1;         // levels of the tree under and with this node
    bool oneColumn = false;  // Subquery: of one known column, so its rows can be counted
    FieldType num = FieldType::Unknown;  // as Col::num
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
// A deep copy: a value that a rewrite writes more than once.
NodeP Clone(const Node& n);

}  // namespace db::dialect::tree
