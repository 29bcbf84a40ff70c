// The server writer: a typed expression or query block as the PostgreSQL server's text, keeping
// Oracle's meaning where the server's own differs ('' as NULL, || past a NULL, DATE arithmetic in
// days, division never integral, GREATEST of a NULL). What it does not carry is refused with an ORA
// code rather than run with the server's meaning.
#include "platform/db/dialect/write/postgres/writer.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "platform/db/dialect/write/postgres/dates.h"
#include "platform/db/dialect/write/postgres/fit.h"
#include "platform/db/dialect/write/postgres/functions.h"
#include "platform/db/dialect/write/postgres/hier.h"
#include "platform/db/dialect/write/postgres/lowered.h"
#include "platform/db/dialect/write/postgres/rowid.h"
#include "platform/db/dialect/write/postgres/totals.h"
#include "platform/db/dialect/write/postgres/words.h"
#include "platform/db/dialect/write/walk.h"
#include "platform/db/errors.h"

namespace db::dialect::write::postgres {

namespace {
namespace {


// The system's date texts without a mask, and the ERP's decimal comma.
const char* const kDateMask = "'DD/MM/YYYY HH24:MI:SS'";

bool IsNumberLeaf(const Node& n) { return n.k == K::Leaf && n.ty == Ty::Number; }

// A number as Oracle writes it without a mask: no trailing zeros, no zero before the decimal
// comma ("1,5", ",5", "-,5").
Toks NumberText(Toks number) {
    Toks text = CastTo(Fn("trim_scale", {CastTo(std::move(number), "numeric")}), "text");
    Toks noZero = Fn("regexp_replace", {text, {Str("^(-?)0\\.")}, {Str("\\1.")}});
    return Fn("replace", {noZero, {Str(".")}, {Str(",")}});
}

// A text as a number with the ERP's decimal comma.
Toks TextNumber(Toks text) { return CastTo(Fn("replace", {std::move(text), {Str(",")}, {Str(".")}}), "numeric"); }

Toks DateText(Toks date) { return Fn("to_char", {std::move(date), {Tk(TokKind::String, kDateMask)}}); }

Toks Days(Toks number) {
    Toks t = Paren(std::move(number));
    Append(t, {Op("*"), Id("interval"), Tk(TokKind::String, "'1 day'")});
    return Paren(t);
}

const std::set<std::string>& Schemas() {
    static const std::set<std::string> s = {"DRAVO", "DRAVO_VEN", "DRAVO_FIN", "DRAVO_FIS",
                                            "DRAVO_MAT", "DRAVO_NFE", "DRAVO_RH", "DRAVO_GER"};
    return s;
}

std::string Lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// "ora_DRAVO_FIN__VALOR_INDICE", the name the connection's registry gives an ERP routine.
bool IsRoutine(const std::string& engineName) {
    if (engineName.rfind("ora_", 0) != 0) return false;
    const size_t cut = engineName.find("__", 4);
    return cut != std::string::npos && Schemas().count(engineName.substr(4, cut - 4)) > 0;
}

// The embedded engine's built-ins that the rare constructs' lowerings call: the server has none.
void RefuseBuiltins(const Toks& t) {
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i].kind == TokKind::Ident && t[i].fact == Fact::None && t[i].text.rfind("ora_", 0) == 0 && IsOp(t[i + 1], "(") && !IsRoutine(t[i].text) &&
            !PgLoweredRoutine(t[i].text) && !(i > 0 && Is(t[i - 1], "WITH")))
            Refuse("a construção que usa " + t[i].text);
}

// The server has no DUAL: a one-row query of its own stands in its place, named as the text names it.
Toks WithDual(const Toks& in) {
    Toks out;
    // the server names every query in FROM: one the text leaves unnamed gets a name of its own
    std::set<size_t> unnamed;
    std::vector<std::string> clause{""};  // the clause each open parenthesis is in
    for (size_t i = 1; i + 1 < in.size(); ++i) {
        const Token& p = in[i - 1];
        if (IsOp(p, "(")) clause.push_back("");
        else if (IsOp(p, ")") && clause.size() > 1) clause.pop_back();
        else if (p.kind == TokKind::Ident && (Is(p, "SELECT") || Is(p, "FROM") || Is(p, "WHERE") || Is(p, "GROUP") ||
                                              Is(p, "ORDER") || Is(p, "HAVING") || Is(p, "ON")))
            clause.back() = Upper(p.text);
        const bool source = Is(p, "FROM") || Is(p, "JOIN") || (IsOp(p, ",") && clause.back() == "FROM");
        if (!IsOp(in[i], "(") || !source) continue;
        if (!Is(in[i + 1], "SELECT") && !Is(in[i + 1], "WITH")) continue;
        const size_t close = MatchParen(in, i);
        if (close >= in.size()) continue;
        const bool named = close + 1 < in.size() && (Is(in[close + 1], "AS") || (IsName(in[close + 1]) && !IsReserved(in[close + 1])));
        if (!named) unnamed.insert(close);
    }
    int names = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        if (unnamed.count(i)) {
            out.push_back(in[i]);
            out.push_back(Id("ora_de_" + std::to_string(++names)));
            continue;
        }
        // DUAL. qualifies a column: only the source is the one-row query
        const bool source = i > 0 && (Is(in[i - 1], "FROM") || Is(in[i - 1], "JOIN") || IsOp(in[i - 1], ",")) &&
                            !(i + 1 < in.size() && IsOp(in[i + 1], "."));
        if (!(source && in[i].kind == TokKind::Ident && Is(in[i], "DUAL"))) {
            out.push_back(in[i]);
            continue;
        }
        Append(out, {Tk(TokKind::Op, "(", in[i].space), Id("SELECT"), Tk(TokKind::String, "'X'"), Id("AS"), Id("DUMMY"), Op(")")});
        const bool aliased = i + 1 < in.size() && (Is(in[i + 1], "AS") || (IsName(in[i + 1]) && !IsReserved(in[i + 1])));
        if (!aliased) out.push_back(Id("DUAL"));
    }
    return out;
}

// Oracle's column types as the server's: DATE holds a time of day, NUMBER is exact.
const char* ServerType(const std::string& upper) {
    if (upper == "NUMBER") return "numeric";
    if (upper == "VARCHAR2" || upper == "NVARCHAR2") return "varchar";
    if (upper == "DATE") return "timestamp(0)";
    if (upper == "CLOB" || upper == "NCLOB" || upper == "LONG") return "text";
    if (upper == "BLOB" || upper == "RAW") return "bytea";
    return nullptr;
}

class Postgres final : public WriterWalk, public PgValues {
public:
    Toks ValueAsNumber(const Node& n) const override { return AsNumber(n); }
    Toks ValueAsDate(const Node& n) const override { return AsDate(n); }
    Toks ValueAsText(const Node& n) const override { return AsText(n); }
    Toks ValueAs(const Node& n, Ty t) const override { return ToType(n, t); }
    Toks ValueTyped(const Node& n) const override { return Typed(n); }
    Toks Words(const Pieces& p) const override { return Text(p); }
    Toks Query(const QueryTree& q) const override {
        // The embedded engine takes a compound of up to 500 branches; the server's planner would
        // spend seconds on thousands, so it is told what the embedded engine answers.
        size_t branches = 0;
        for (const auto& part : q.parts) branches += part.block || part.query ? 1 : 0;
        if (branches > 500) throw DatabaseError("ORA-01706: the statement nests too deep (too many terms in compound SELECT)", 1706);
        // a recursive WITH's first branches in the types of its columns (dialect/write/postgres/hier.cpp)
        Toks t = PgRecursiveQuery(q, [this](const QueryTree& x) { return Query(x); }, [this](const SelectBlock& b) { return Select(b); },
                                  [this](const Node& x, Ty ty) { return ToType(x, ty); });
        return t.empty() ? WriterWalk::Query(q) : t;
    }
    Toks Written(const Node& n, const std::string& decl, const std::string&) const override;
    Toks StoredView(Toks query, const std::vector<size_t>&) const override { return query; }
    // The server sorts NULLs as Oracle does; this last pass names the built-ins the server has in
    // dravo and refuses the others.
    Toks Ordered(const Toks& t) const override {
        const Toks named = PgServerBuiltins(PgMaterializedTotals(t));
        RefuseBuiltins(named);
        return WithDual(named);
    }
    void Spell(const Token& t, std::string& out) const override;
    bool TypedScratch() const override { return true; }

protected:
    Toks AsNumber(const Node& n) const override;
    Toks AsDate(const Node& n) const override;
    Toks AsText(const Node& n) const override;
    bool Loose(const Node& x) const override { return WriterWalk::Loose(x) || !BindDate(x).empty() || Untyped(x); }
    // two binds of no known type compare as texts, which the server must be told
    void MeetUntyped(const Node& a, const Node& b, Toks& ea, Toks& eb) const override {
        if (!BindLike(a) || !BindLike(b)) return;
        ea = AsText(a);
        eb = AsText(b);
    }
    // values of no known type meet as texts: the server refuses to guess
    Ty UntypedMeeting() const override { return Ty::Text; }
    Toks BindValue(const Node& n) const override {
        if (n.ty == Ty::Number) return CastTo(n.toks, "numeric");
        if (n.ty == Ty::Date) return CastTo(n.toks, "timestamp");
        if (n.ty == Ty::Text) return CastTo(n.toks, "text");
        return n.toks;
    }
    Token Truth(bool value) const override { return Id(value ? "TRUE" : "FALSE"); }
    Toks DateAdd(const Node& date, const Node& days, bool minus) const override;
    Toks DateDiff(const Node& a, const Node& b) const override;
    Toks NumberArith(const Node& n) const override;
    Toks Concat(const Node& n) const override {
        // a NULL side adds nothing, an empty result is NULL, and one past 4,000 bytes is refused
        std::vector<Toks> args;
        for (const auto& k : n.kids) args.push_back(AsText(*k));
        return Fn("dravo.ora_concat_fit", {NullIfEmpty(Fn("concat", args))});
    }
    Toks Tested(const Node& n) const override { return Paren(Typed(n)); }
    // Oracle's LIKE has no escape character of its own
    Toks NoEscape() const override { return {Id("ESCAPE"), Str("")}; }
    // a CASE of conditions is a truth (dialect/write/postgres/hier.cpp)
    Toks OwnCase(const Node& n) const override { return PgTruthCase(n, [this](const Node& x) { return Emit(x); }); }
    Toks CaseResult(const Node& n, Ty ty) const override { return ty != Ty::Unknown ? ToType(n, ty) : Emit(n); }
    Toks NullSafeEqual() const override { return {Id("IS"), Id("NOT"), Id("DISTINCT"), Id("FROM")}; }
    Toks Extract(const Node& n) const override;
    Toks Cast(const Node& n) const override;
    Toks Call(const Node& n) const override;
    const char* Name() const override { return "postgres"; }
    Toks GroupConstant(const Toks& number) const override { return CastTo(number, "numeric"); }
    Toks OrderKey(const Node& n, const SelectBlock& b) const override;
    // Oracle compares text byte by byte (BINARY); the server would by the database's collation
    Toks TextOrder(Toks value) const override {
        if (value.empty()) return value;
        const bool space = value[0].space;
        Toks t{Tk(TokKind::Op, "(", space)};
        Append(t, value);
        Append(t, {Op(")"), Id("COLLATE"), Id("\"C\"")});
        return t;
    }
    // the server locks the rows read, as Oracle does
    Toks RowLock(SelectBlock::RowLock lock) const override {
        using Lock = SelectBlock::RowLock;
        if (lock == Lock::WaitSeconds) Refuse("FOR UPDATE WAIT n");
        if (lock == Lock::None) return {};
        Toks t{Id("FOR"), Id("UPDATE")};
        if (lock == Lock::NoWait) t.push_back(Id("NOWAIT"));
        if (lock == Lock::SkipLocked) Append(t, {Id("SKIP"), Id("LOCKED")});
        return t;
    }
    bool RoutineArguments(const Toks& words, bool was) const override {
        if (words.size() >= 2 && IsOp(words.back(), "(") && IsRoutine(words[words.size() - 2].text)) return true;
        return was && words.size() == 1 && IsOp(words[0], ",");
    }
    Toks RoutineArgument(const Node& n) const override;

private:
    Toks Typed(const Node& n) const;
    Toks BindDate(const Node& n) const;
    // A CASE or DECODE whose results are binds alone: the server cannot type it, the place it is
    // read in does.
    static bool Untyped(const Node& n) { return n.ty == Ty::Unknown && (n.k == K::Case || n.k == K::Decode); }
    Toks Retyped(const Node& n, Ty t) const;

    Toks Substr(const Node& n) const;
    Toks OwnOrderKey(const Node& n, const SelectBlock& b) const;
    Toks GreatestLeast(const Node& n, const Toks& name) const;
};

Toks Postgres::Retyped(const Node& n, Ty t) const {
    NodeP typed = Clone(n);
    typed->ty = t;
    return Emit(*typed);
}

Toks Postgres::AsNumber(const Node& n) const {
    if (Untyped(n)) return Retyped(n, Ty::Number);
    // a text reads as a number with the ERP's decimal comma
    if (n.ty == Ty::Text && !BindLike(n)) return TextNumber(Emit(n));
    if (BindLike(n) || IsNumberLeaf(n)) return CastTo(Emit(n), "numeric");
    return Emit(n);
}

Toks Postgres::AsDate(const Node& n) const {
    if (Untyped(n)) return Retyped(n, Ty::Date);
    if (Toks t = BindDate(n); !t.empty()) return t;
    if (n.ty == Ty::Text) return TextDate(Emit(n));
    return Emit(n);
}

Toks Postgres::AsText(const Node& n) const {
    if (Untyped(n)) return Retyped(n, Ty::Text);
    if (n.ty == Ty::Date) return DateText(Emit(n));
    if (n.ty == Ty::Number) return NumberText(Emit(n));
    // a bound date read as text is its NLS text, in a position of its own: the same bind read as a
    // date elsewhere in the statement keeps the server's date
    if (Toks t; TextBind(n, t)) return CastTo(std::move(t), "text");
    if (BindLike(n)) return CastTo(Emit(n), "text");
    return Emit(n);
}

// An operand the server must know the type of: a bind alone says nothing, so it goes as text.
Toks Postgres::Typed(const Node& n) const { return BindLike(n) ? CastTo(Emit(n), "text") : Emit(n); }

// A value of binds that is a date where a date is read: the bind itself, TRUNC or ROUND of it, and
// it plus or minus days (:data_final + 0.99999, TRUNC(:data_inicial) - 1). Empty: no such value.
Toks Postgres::BindDate(const Node& n) const {
    const Node* a = &n;
    while (a->k == K::Paren && a->kids.size() == 1) a = a->kids[0].get();
    if (BindLike(*a)) return CastTo(Emit(*a), "timestamp");
    if (a->k == K::Call && (a->op == "TRUNC" || a->op == "ROUND") && a->kids.size() == 1) {
        Toks day = BindDate(*a->kids[0]);
        if (day.empty()) return {};
        // a date rounds to the nearer midnight, noon going up
        if (a->op == "ROUND") Append(day, {Op("+"), Id("interval"), Tk(TokKind::String, "'12 hours'")});
        return Fn("date_trunc", {{Str("day")}, day});
    }
    if (a->k != K::Arith || (a->op != "+" && a->op != "-")) return {};
    const Node& l = *a->kids[0];
    const Node& r = *a->kids[1];
    Toks day = r.ty == Ty::Number ? BindDate(l) : Toks{};
    const bool left = !day.empty();
    if (!left && a->op == "+" && l.ty == Ty::Number) day = BindDate(r);
    if (day.empty()) return {};
    Toks t = Paren(day);
    t.push_back(Op(a->op));
    Append(t, Days(AsNumber(left ? r : l)));
    return Paren(t);
}

// An argument of an ERP routine: a bind goes without a type, so the server reads it as the
// routine's parameter (as Oracle converts a bound value), and a date made of binds as a date, which
// a routine that takes a number refuses.
Toks Postgres::RoutineArgument(const Node& n) const {
    if (BindLike(n)) return Emit(n);
    if (Toks t = BindDate(n); !t.empty()) return t;
    return Emit(n);
}

// DATE arithmetic counts days, fractions of a day included (:data_final + 0.99999)
Toks Postgres::DateAdd(const Node& date, const Node& days, bool minus) const {
    Toks t = Paren(Emit(date));
    t.push_back(Op(minus ? "-" : "+"));
    Append(t, Days(AsNumber(days)));
    return InRange(t);
}

Toks Postgres::DateDiff(const Node& a, const Node& b) const {
    Toks diff = Paren(Emit(a));
    diff.push_back(Op("-"));
    Append(diff, Paren(Emit(b)));
    Toks t{Id("EXTRACT"), Tk(TokKind::Op, "(", false), Id("EPOCH"), Id("FROM")};
    Append(t, Paren(diff));
    Append(t, {Op(")"), Op("/"), Tk(TokKind::Number, "86400")});
    return Paren(Digits15(t));
}

Toks Postgres::NumberArith(const Node& n) const {
    const Node& a = *n.kids[0];
    const Node& b = *n.kids[1];
    // a bind a date is taken from is a date: the difference is a count of days
    if (n.op == "-" && b.ty == Ty::Date && BindLike(a)) return DateDiff(a, b);
    if (a.ty == Ty::Date || b.ty == Ty::Date) Refuse("aritmética de datas '" + n.op + "'");
    // NUMBER is the server's exact numeric: a quotient of whole numbers keeps its decimals
    Toks t = AsNumber(a);
    t.push_back(Op(n.op));
    Append(t, AsNumber(b));
    return Paren(t);
}

// SUBSTR with Oracle's positions: 0 is the first character, a negative one counts from the end.
Toks Postgres::Substr(const Node& n) const {
    if (n.kids.size() < 2 || n.kids.size() > 3) Refuse("SUBSTR com esses argumentos");
    Toks s = AsText(*n.kids[0]);
    Toks p = Paren(AsNumber(*n.kids[1]));
    Toks len = Fn("length", {s});
    Toks from{Id("CASE"), Id("WHEN")};
    Append(from, p);
    Append(from, {Op(">"), Tk(TokKind::Number, "0"), Id("THEN")});
    Append(from, Fn("trunc", {p}));
    Append(from, {Id("WHEN")});
    Append(from, p);
    Append(from, {Op("="), Tk(TokKind::Number, "0"), Id("THEN"), Tk(TokKind::Number, "1"), Id("ELSE")});
    Append(from, len);
    from.push_back(Op("+"));
    Append(from, Fn("trunc", {p}));
    Append(from, {Op("+"), Tk(TokKind::Number, "1"), Id("END")});
    std::vector<Toks> args{s, CastTo(from, "integer")};
    Toks guard{Id("CASE"), Id("WHEN")};
    // a start before the text's beginning, or a length under one, gives NULL
    Append(guard, p);
    guard.push_back(Op("<"));
    guard.push_back(Op("-"));
    Append(guard, len);
    if (n.kids.size() == 3) {
        Toks l = Paren(AsNumber(*n.kids[2]));
        Append(guard, {Id("OR")});
        Append(guard, l);
        Append(guard, {Op("<"), Tk(TokKind::Number, "1")});
        args.push_back(CastTo(Fn("trunc", {l}), "integer"));
    }
    Append(guard, {Id("THEN"), Id("NULL"), Id("ELSE")});
    Append(guard, NullIfEmpty(Fn("substr", args)));
    guard.push_back(Id("END"));
    return Paren(guard);
}

// Any NULL among GREATEST's or LEAST's values makes it NULL, where the server would skip it.
Toks Postgres::GreatestLeast(const Node& n, const Toks& name) const {
    Ty first = n.kids[0]->ty;
    std::vector<Toks> args;
    Toks anyNull;
    for (size_t i = 0; i < n.kids.size(); ++i) {
        args.push_back(i > 0 && first != Ty::Unknown ? ToType(*n.kids[i], first) : Typed(*n.kids[i]));
        if (i == 0 && first == Ty::Text) args.back() = TextOrder(args.back());
        if (i) anyNull.push_back(Id("OR"));
        Append(anyNull, Paren(args.back()));
        Append(anyNull, {Id("IS"), Id("NULL")});
    }
    Toks t{Id("CASE"), Id("WHEN")};
    Append(t, anyNull);
    Append(t, {Id("THEN"), Id("NULL"), Id("ELSE")});
    Append(t, name);
    t.push_back(Tk(TokKind::Op, "(", false));
    Append(t, Join(args));
    Append(t, {Op(")"), Id("END")});
    return Paren(t);
}

Toks Postgres::Call(const Node& n) const {
    const std::string& f = n.op;
    auto arg = [&](size_t i) -> const Node& { return *n.kids[i]; };
    auto count = n.kids.size();
    auto over = [&](Toks t) {
        Append(t, Text(n.over, true));
        return t;
    };
    if (!n.toks.empty() && (n.toks[0].fact == Fact::Greatest || n.toks[0].fact == Fact::Least) && count > 1)
        return GreatestLeast(n, n.toks);
    if (!n.toks.empty() && (n.toks[0].fact == Fact::Sysdate || n.toks[0].fact == Fact::User)) {
        Toks t = n.toks;
        Append(t, {Tk(TokKind::Op, "(", false), Op(")")});
        return t;
    }
    if (Toks t = PgHierCall(n, [this](const Node& x, Ty ty) { return ToType(x, ty); }); !t.empty()) return t;
    // dates, masks and conversions
    const Conversions as{[&](const Node& x) { return AsDate(x); }, [&](const Node& x) { return AsText(x); },
                                  [&](const Node& x) { return AsNumber(x); }, [&](const Node& x) { return Emit(x); }};
    if (Toks t = DateCall(n, as); !t.empty()) return t;
    if (Toks t = PgFunction(*this, n); !t.empty()) return t;
    if (n.star) return over(Wrap(f == "COUNT" ? "count" : "count", {Op("*")}));
    static const std::set<std::string> aggregates = {"COUNT", "SUM", "AVG", "MIN", "MAX"};
    if (aggregates.count(f) && count == 1) {
        Toks inner;
        if (n.distinct) inner.push_back(Id("DISTINCT"));
        // a column the server could not type (a NULL of an inline view) is a text there: summed as a number
        const bool number = f == "SUM" || f == "AVG";
        Append(inner, number && arg(0).ty == Ty::Unknown && arg(0).k == K::Column ? CastTo(Emit(arg(0)), "numeric")
                      : number ? AsNumber(arg(0))
                      : (f == "MIN" || f == "MAX") && arg(0).ty == Ty::Text ? TextOrder(Typed(arg(0)))
                                                                            : Typed(arg(0)));
        std::string lower = f;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return over(Wrap(lower.c_str(), inner));
    }
    if (n.distinct) Refuse("DISTINCT em " + f);
    static const std::set<std::string> ranking = {"ROW_NUMBER", "RANK", "DENSE_RANK"};
    if (ranking.count(f) && count == 0 && !n.over.empty()) return over(Wrap(f.c_str(), {}));
    if (!n.over.empty()) {
        // the server's own, with Oracle's default frame; NTILE's count is whole, a rank a decimal
        if (f == "NTILE" && count == 1) return over(Wrap("ntile", CastTo(Wrap("trunc", AsNumber(arg(0))), "integer")));
        if (f == "PERCENT_RANK" && count == 0) return CastTo(over(Wrap("percent_rank", {})), "numeric");
        if ((f == "FIRST_VALUE" || f == "LAST_VALUE") && count == 1)
            return over(Wrap(f == "FIRST_VALUE" ? "first_value" : "last_value", Typed(arg(0))));
        Refuse("a função analítica " + f);
    }
    if (f == "NULLIF" && count == 2) {
        Ty first = arg(0).ty;
        return Fn("NULLIF", {Typed(arg(0)), first != Ty::Unknown ? ToType(arg(1), first) : Typed(arg(1))});
    }
    if (f == "COALESCE" && count >= 2) {
        // NVL(:b, 0) is of the first typed value's type
        Ty first = arg(0).ty != Ty::Unknown ? arg(0).ty : n.ty;
        std::vector<Toks> args;
        for (size_t i = 0; i < count; ++i) args.push_back(first != Ty::Unknown ? ToType(arg(i), first) : Typed(arg(i)));
        return Fn("COALESCE", args);
    }
    if (f == "NVL2" && count == 3) {
        Toks t{Id("CASE"), Id("WHEN")};
        Append(t, Paren(Typed(arg(0))));
        Append(t, {Id("IS"), Id("NOT"), Id("NULL"), Id("THEN")});
        Append(t, Typed(arg(1)));
        t.push_back(Id("ELSE"));
        Append(t, arg(1).ty != Ty::Unknown ? ToType(arg(2), arg(1).ty) : Typed(arg(2)));
        t.push_back(Id("END"));
        return Paren(t);
    }
    if ((f == "UPPER" || f == "LOWER") && count == 1) {
        // the database's C character type changes only unaccented letters: the accented ones go too
        static const char* const lower = "'áàâãäéèêëíìîïóòôõöúùûüçñ'";
        static const char* const upper = "'ÁÀÂÃÄÉÈÊËÍÌÎÏÓÒÔÕÖÚÙÛÜÇÑ'";
        const bool up = f == "UPPER";
        return Fn("translate", {Wrap(up ? "upper" : "lower", AsText(arg(0))), {Tk(TokKind::String, up ? lower : upper)},
                                  {Tk(TokKind::String, up ? upper : lower)}});
    }
    if (f == "LENGTH" && count == 1) return Wrap("length", AsText(arg(0)));
    if ((f == "TRIM" || f == "LTRIM" || f == "RTRIM") && count == 1) return NullIfEmpty(Wrap(f.c_str(), AsText(arg(0))));
    if (f == "REPLACE" && (count == 2 || count == 3)) {
        // without a replacement, or with a NULL one, the text loses the searched text
        Toks with = count == 3 ? Fn("COALESCE", {AsText(arg(2)), {Str("")}}) : Toks{Str("")};
        Toks t = Fn("replace", {AsText(arg(0)), AsText(arg(1)), with});
        // a NULL search text leaves the text as it is
        return NullIfEmpty(Fn("COALESCE", {t, AsText(arg(0))}));
    }
    if ((f == "LPAD" || f == "RPAD") && (count == 2 || count == 3)) {
        std::vector<Toks> args{AsText(arg(0)), CastTo(Fn("trunc", {AsNumber(arg(1))}), "integer")};
        if (count == 3) args.push_back(AsText(arg(2)));
        return NullIfEmpty(Fn(f == "LPAD" ? "lpad" : "rpad", args));
    }
    if (f == "INSTR" && count == 2) return Fn("strpos", {AsText(arg(0)), AsText(arg(1))});
    if (f == "SUBSTR") return Substr(n);
    if ((f == "ABS" || f == "SIGN" || f == "FLOOR" || f == "CEIL" || f == "SQRT") && count == 1)
        return Wrap(f.c_str(), AsNumber(arg(0)));
    if (f == "POWER" && count == 2) return Fn("power", {AsNumber(arg(0)), AsNumber(arg(1))});
    if (f == "MOD" && count == 2) {
        // MOD by zero is the number itself
        Toks a = AsNumber(arg(0)), b = AsNumber(arg(1));
        Toks t{Id("CASE"), Id("WHEN")};
        Append(t, Paren(b));
        Append(t, {Op("="), Tk(TokKind::Number, "0"), Id("THEN")});
        Append(t, a);
        t.push_back(Id("ELSE"));
        Append(t, Fn("mod", {a, b}));
        t.push_back(Id("END"));
        return Paren(t);
    }
    if ((f == "ROUND" || f == "TRUNC") && count == 1 && arg(0).ty == Ty::Date) {
        if (f == "TRUNC") return Fn("date_trunc", {{Str("day")}, Emit(arg(0))});
        // a date rounds to the nearer midnight, noon going up
        Toks half = Paren(Emit(arg(0)));
        Append(half, {Op("+"), Id("interval"), Tk(TokKind::String, "'12 hours'")});
        return Fn("date_trunc", {{Str("day")}, half});
    }
    if ((f == "ROUND" || f == "TRUNC") && count >= 1 && count <= 2 && arg(0).ty != Ty::Date) {
        // the server's numeric rounds half away from zero, as Oracle does
        std::vector<Toks> args{AsNumber(arg(0))};
        if (count == 2) args.push_back(CastTo(Fn("trunc", {AsNumber(arg(1))}), "integer"));
        return Fn(f == "ROUND" ? "round" : "trunc", args);
    }
    // the stop of a recursive named query (dialect/write/postgres/sql/20_hierarquia.sql)
    if (f == "ORA_REC_ROWS" && count == 1) return Fn("dravo.ora_rec_rows", {AsNumber(arg(0))});
    // the ERP's functions, installed on the server under their own names
    if (!n.toks.empty() && IsRoutine(n.toks[0].text)) {
        std::vector<Toks> args;
        for (size_t i = 0; i < count; ++i) args.push_back(RoutineArgument(arg(i)));
        Toks t = n.toks;
        t.push_back(Tk(TokKind::Op, "(", false));
        Append(t, Join(args));
        t.push_back(Op(")"));
        return t;
    }
    Refuse("a função " + f);
}

Toks Postgres::Extract(const Node& n) const {
    if (n.op != "YEAR" && n.op != "MONTH" && n.op != "DAY") Refuse("EXTRACT(" + n.op + ")");
    Toks t{Id("EXTRACT"), Tk(TokKind::Op, "(", false), Id(n.op.c_str()), Id("FROM")};
    Append(t, AsDate(*n.kids[0]));
    t.push_back(Op(")"));
    return t;
}

Toks Postgres::Cast(const Node& n) const {
    if (n.ty == Ty::Number) {
        // held to the type's precision: a number too large for it is refused by the server
        return CastAs(AsNumber(*n.kids[0]), n.toks);
    }
    if (n.ty == Ty::Date) return AsDate(*n.kids[0]);
    return PgTextCast(*this, n);
}

// A value written into a column of declared type `decl`: converted as Oracle converts it; the
// server holds it to the column's size and scale, refusing a text too long.
Toks Postgres::Written(const Node& n, const std::string& decl, const std::string& column) const {
    const std::string u = Upper(decl);
    Ty to = TyOf(u);
    // the server's own names of a column's type
    if (u.rfind("TIMESTAMP", 0) == 0) to = Ty::Date;
    else if (u.rfind("NUMERIC", 0) == 0 || u == "INTEGER" || u == "BIGINT" || u == "SMALLINT") to = Ty::Number;
    else if (u.rfind("CHARACTER", 0) == 0 || u == "TEXT") to = Ty::Text;
    // a bound value written into a binary column is read by the server as the column's bytes
    if ((u == "BYTEA" || u == "BLOB" || u == "RAW" || u.rfind("RAW(", 0) == 0) && BindLike(n)) return Emit(n);
    if (decl.empty() || to == Ty::Unknown) return Typed(n);
    // a text or a bound value written into a number or a date converts by the ERP's NLS settings
    if ((BindLike(n) || n.ty == Ty::Text) && to == Ty::Number) return TextNumber(AsText(n));
    if (BindLike(n) && to == Ty::Date) return TextDate(AsText(n));
    // a text too long for its column is refused with its length, as Oracle's message gives it
    if (to == Ty::Text) return PgFitText(ToType(n, to), u, column);
    return ToType(n, to);
}

// A quoted name in capitals is Oracle's unquoted name, which the server keeps in small letters:
// ORDER BY "RAZAO_SOCIAL" sorts by the column razao_social, unless the block names a heading so.
Toks Postgres::OrderKey(const Node& n, const SelectBlock& b) const {
    // a bare name of the block's own column sorts by that column, which its item gives in byte order
    const bool own = n.k == K::Column && n.toks.size() == 1 &&
                     std::any_of(b.items.begin(), b.items.end(), [&](const auto& item) {
                         return std::any_of(item.alias.begin(), item.alias.end(), [&](const Token& a) {
                             return (a.kind == TokKind::Ident || a.kind == TokKind::QIdent) && NamePart(a) == NamePart(n.toks[0]);
                         });
                     });
    if (n.ty == Ty::Text && !own) return TextOrder(OwnOrderKey(n, b));
    return OwnOrderKey(n, b);
}

Toks Postgres::OwnOrderKey(const Node& n, const SelectBlock& b) const {
    if (n.k != K::Column || n.toks.empty() || n.toks.back().kind != TokKind::QIdent) return Emit(n);
    const std::string& quoted = n.toks.back().text;
    const std::string name = quoted.substr(1, quoted.size() - 2);
    if (name.empty() || Upper(name) != name || name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$#") != std::string::npos)
        return Emit(n);
    for (const auto& item : b.items)
        for (const Token& a : item.alias)
            if (a.kind == TokKind::QIdent && NamePart(a) == name) return Emit(n);
    Toks t = n.toks;
    t.back().text = "\"" + Lower(name) + "\"";
    return t;
}

void Postgres::Spell(const Token& t, std::string& out) const {
    if (t.kind == TokKind::Bind && t.bind >= 0) {
        out += '$';
        out += std::to_string(t.bind + 1);
        return;
    }
    switch (t.fact) {
        case Fact::Table: out += PgTableName(t.text.substr(1, t.text.size() - 2)); return;
        // the connection's clock and login, by the session settings the connection keeps
        case Fact::Sysdate: out += "dravo.sysdate"; return;
        case Fact::User: out += "dravo.usuario"; return;
        case Fact::Greatest: out += "GREATEST"; return;
        case Fact::Least: out += "LEAST"; return;
        case Fact::Scratch: out += "pg_temp." + t.text; return;
        case Fact::RowId: out += (t.text.empty() ? "" : t.text + ".") + "ctid"; return;
        case Fact::RecursiveWith: out += "WITH RECURSIVE"; return;
        case Fact::NoLimit: out += "ALL"; return;
        case Fact::None: break;
    }
    if (t.kind == TokKind::Ident) {
        if (IsRowIdWord(t)) {
            SpellRowId(out);
            return;
        }
        if (const char* own = PgLoweredRoutine(t.text)) {
            out += own;
            return;
        }
        if (IsRoutine(t.text)) {
            out += PgRoutineName(t.text.substr(4));
            return;
        }
        if (const char* type = ServerType(Upper(t.text))) {
            out += type;
            return;
        }
    }
    out += t.text;
}

}  // namespace
}  // namespace

std::string PgTableName(const std::string& qualified) {
    const std::string u = Upper(qualified);
    if (u == "DRAVO.DRAVO_SESSION") return "pg_temp.dravo_session";
    if (u == "DRAVO.CLAUSULA_IN") return "pg_temp.clausula_in";
    return Lower(qualified);
}

std::string PgRoutineName(const std::string& qualified) {
    std::string u = qualified;
    for (size_t at = u.find("__"); at != std::string::npos; at = u.find("__", at + 1)) u.replace(at, 2, ".");
    const size_t dot = u.find('.');
    if (dot == std::string::npos) return Lower(u);
    std::string rest = u.substr(dot + 1);
    for (size_t at = rest.find('.'); at != std::string::npos; at = rest.find('.', at + 2)) rest.replace(at, 1, "__");
    return Lower(u.substr(0, dot)) + "." + Lower(rest);
}

const Writer& PgWriter() {
    static const Postgres writer{};
    return writer;
}

}  // namespace db::dialect::write::postgres
