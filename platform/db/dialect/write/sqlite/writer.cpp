// The SQLite writer: a typed expression or query block as the engine's text, with the conversions
// Oracle applies where text meets a number or a date, decimal arithmetic through the registered
// built-ins, and the sizes of written columns; then Oracle's NULL order and the engine's words for
// binds, ERP tables, the clock, work tables and row ids in the final text.
#include "platform/db/dialect/write/sqlite/writer.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/db/dialect/write/walk.h"

namespace db::dialect::write::sqlite {

namespace {

// Arguments a text function reads as text: a number there is its NLS text, so LENGTH(-0.5) is 3.
bool TextPosition(const std::string& f, size_t i) {
    if (i == 0) return TextArgFns().count(f) > 0;
    if (f == "REPLACE" || f == "TRANSLATE") return i <= 2;
    if (f == "INSTR") return i == 1;
    if (f == "LPAD" || f == "RPAD") return i == 2;
    return false;
}

// The engine sorts NULLs first ascending: each ORDER BY item says Oracle's order (last ascending,
// first descending) unless the text says its own.
Toks NullOrder(const Toks& in) {
    Toks out;
    static const std::set<std::string> stops = {"LIMIT", "OFFSET", "FETCH", "UNION", "EXCEPT", "INTERSECT",
                                                "MINUS", "FOR", "ROWS", "RANGE", "GROUPS"};
    for (size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        if (!(Is(in[i], "ORDER") && i + 1 < in.size() && Is(in[i + 1], "BY"))) continue;
        out.push_back(in[++i]);
        size_t k = i + 1;
        while (k < in.size()) {
            int depth = 0;
            size_t s = k;
            while (k < in.size()) {
                if (IsOp(in[k], "(")) ++depth;
                if (IsOp(in[k], ")") && --depth < 0) break;
                if (depth == 0 && (IsOp(in[k], ",") || IsOp(in[k], ";") ||
                                   (in[k].kind == TokKind::Ident && stops.count(Upper(in[k].text)))))
                    break;
                ++k;
            }
            Toks item = Slice(in, s, k - 1);
            Append(out, NullOrder(item));
            bool explicitNulls = item.size() >= 2 && Is(item[item.size() - 2], "NULLS");
            if (!explicitNulls && !item.empty()) {
                bool desc = Is(item.back(), "DESC");
                out.push_back(Id("NULLS"));
                out.push_back(Id(desc ? "FIRST" : "LAST"));
            }
            if (k < in.size() && IsOp(in[k], ",")) { out.push_back(in[k]); ++k; continue; }
            break;
        }
        i = k - 1;
    }
    return out;
}

class Sqlite final : public WriterWalk {
public:
    // A written value fitted to its column's declared size, scale and type; a date written into a
    // text column is its NLS text.
    Toks Written(const Node& n, const std::string& decl, const std::string& column) const override {
        Toks value = Emit(n);
        std::string u = Upper(decl);
        if (u.empty() || u.find("BLOB") != std::string::npos || u.find("RAW") != std::string::npos ||
            u.find("CLOB") != std::string::npos)
            return value;
        if (TyOf(u) == Ty::Text) value = DateText(n);
        Toks t = Wrap("ora_fit", value);
        Toks more{Op(","), Str(u), Op(","), Str(column)};
        t.insert(t.end() - 1, more.begin(), more.end());
        return t;
    }

    // The engine declares a view's column only where it is a table's column: the view's text names
    // its date columns for the engine's catalog. DUAL is each connection's own, and a stored view
    // cannot read a connection's objects: a view that reads DUAL carries a DUAL of its own.
    Toks StoredView(Toks query, const std::vector<size_t>& dateColumns) const override {
        Toks out;
        std::string dates;
        for (size_t c : dateColumns) dates += " " + std::to_string(c);
        if (!dates.empty()) out.push_back(Tk(TokKind::Op, "/*ora_dates" + dates + "*/"));
        if (std::any_of(query.begin(), query.end(), [](const Token& x) { return Is(x, "DUAL"); })) {
            Toks dual{Id("DUAL"), Id("AS"), Op("("), Id("SELECT"), Tk(TokKind::String, "'X'"), Id("AS"), Id("DUMMY"), Op(")")};
            size_t at = 0;
            if (Is(query[0], "WITH")) {
                at = 1;
                dual.push_back(Op(","));
            } else {
                dual.insert(dual.begin(), Id("WITH"));
            }
            query.insert(query.begin() + static_cast<long>(at), dual.begin(), dual.end());
        }
        Append(out, query);
        return out;
    }

    Toks Ordered(const Toks& t) const override { return NullOrder(t); }

    // The engine's words for the neutral facts: binds by position, an ERP table as one quoted name
    // of the file's catalog, the ERP's clock and user as built-ins, work tables in the connection's
    // temp schema, the row id column, and a recursive WITH without a word of its own.
    bool TakesTokenText() const override { return true; }
    const char* Name() const override { return "sqlite"; }

    void Spell(const Token& t, std::string& out) const override {
        if (t.kind == TokKind::Bind && t.bind >= 0) {
            out += '?';
            out += std::to_string(t.bind + 1);
            return;
        }
        switch (t.fact) {
            case Fact::Sysdate: out += "ora_sysdate"; return;
            case Fact::User: out += "ora_user"; return;
            case Fact::Scratch: out += "temp." + t.text; return;
            case Fact::RowId: out += t.text.empty() ? "rowid" : t.text + ".rowid"; return;
            case Fact::RecursiveWith: out += "WITH"; return;
            case Fact::NoLimit: out += "-1"; return;
            case Fact::None: case Fact::Table: case Fact::Greatest: case Fact::Least: break;
        }
        out += t.text;
    }

protected:
    // A value Oracle reads as a number here: text and binds of unknown type convert by the NLS settings.
    Toks AsNumber(const Node& n) const override {
        if (n.ty == Ty::Text || BindLike(n)) return Wrap("ora_num", Emit(n));
        return Emit(n);
    }

    Toks AsDate(const Node& n) const override {
        if (n.ty == Ty::Text || BindLike(n)) return Wrap("ora_date", Emit(n));
        return Emit(n);
    }

    // A value Oracle reads as text where the engine would not: dates and numbers by their NLS text.
    Toks AsText(const Node& n) const override {
        if (Toks t; TextBind(n, t)) return t;
        if (n.ty == Ty::Date) return Wrap("ora_date_char", Emit(n));
        if (n.ty == Ty::Number) return Wrap("ora_text", Emit(n));
        return Emit(n);
    }

    // A scalar subquery gives at most one row (ORA-01427), where the engine would take the first.
    Toks ScalarSubquery(const Node& n) const override {
        if (!n.oneColumn) return WriterWalk::ScalarSubquery(n);
        Toks t{Op("("), Id("WITH"), Id("ora_s"), Op("("), Id("v"), Op(")"), Id("AS"), Op("(")};
        Append(t, Query(*n.query));
        Append(t, {Op(")"), Id("SELECT"), Id("ora_one"), Op("("), Id("v"), Op(")"), Id("FROM"), Id("ora_s"), Op(")")});
        return t;
    }

    Token Truth(bool value) const override { return Tk(TokKind::Number, value ? "1" : "0"); }

    // Date arithmetic keeps the day count and the time of day apart before 1899-12-30.
    Toks DateAdd(const Node& date, const Node& days, bool minus) const override {
        Toks t = Wrap("ora_date_add", Emit(date));
        t.insert(t.end() - 1, Op(","));
        Toks xs = minus ? Toks{Op("-"), Op("(")} : Toks{};
        Append(xs, AsNumber(days));
        if (minus) xs.push_back(Op(")"));
        t.insert(t.end() - 1, xs.begin(), xs.end());
        return t;
    }

    Toks DateDiff(const Node& a, const Node& b) const override {
        Toks t = Wrap("ora_date_diff", Emit(a));
        t.insert(t.end() - 1, Op(","));
        Toks xs = Emit(b);
        t.insert(t.end() - 1, xs.begin(), xs.end());
        return t;
    }

    // NUMBER is decimal: a sum is rounded at its larger operand's 15th digit, a product at its own
    // 15th, a quotient to its exact decimal where that has 15 digits
    Toks NumberArith(const Node& n) const override {
        const Node& a = *n.kids[0];
        const Node& b = *n.kids[1];
        Toks t = AsNumber(a);
        if (n.op == "+" || n.op == "-") {
            t.push_back(Op(","));
            Append(t, AsNumber(b));
            return Wrap(n.op == "+" ? "ora_add" : "ora_sub", t);
        }
        if (n.op == "/") {
            t.push_back(Op(","));
            Append(t, AsNumber(b));
            return Wrap("ora_quot", t);
        }
        t.push_back(Op(n.op));
        Append(t, AsNumber(b));
        return Wrap("ora_r15", t);
    }

    Toks Concat(const Node& n) const override {
        Toks args;
        for (size_t i = 0; i < n.kids.size(); ++i) {
            if (i) args.push_back(Op(","));
            Append(args, DateText(*n.kids[i]));
        }
        return Wrap("ora_concat", args);
    }

    Toks NullSafeEqual() const override { return {Id("IS")}; }

    Toks Extract(const Node& n) const override {
        Toks t = Wrap("ora_extract", {Str(n.op), Op(",")});
        Toks e = AsDate(*n.kids[0]);
        t.insert(t.end() - 1, e.begin(), e.end());
        return t;
    }

    Toks Cast(const Node& n) const override {
        // to a NUMBER, a text or a DATE as a write into such a column: by the NLS settings and
        // held to the target's size
        if (n.ty != Ty::Unknown) return Written(*n.kids[0], Upper(Serialize(n.toks)), "CAST");
        return CastAs(Emit(*n.kids[0]), n.toks);
    }

    Toks Call(const Node& n) const override {
        const std::string& f = n.op;
        Toks name = n.toks;
        Toks args;
        if (n.star) {
            args.push_back(Op("*"));
        } else {
            if (n.distinct) args.push_back(Id("DISTINCT"));
            Ty first = n.kids.empty() ? Ty::Unknown : n.kids[0]->ty;
            bool same = SameTypeFns().count(f) > 0 && n.kids.size() > 1;
            // a hypothetical row's values take the types of the keys they stand for
            size_t hypothetical = f == "ORA_WITHIN" && n.kids[0]->toks[0].text.rfind("'PERCENTILE", 0) != 0 ? (n.kids.size() - 2) / 2 : 0;
            for (size_t i = 0; i < n.kids.size(); ++i) {
                if (i) args.push_back(Op(","));
                const Node& a = *n.kids[i];
                if (TextPosition(f, i) && a.ty == Ty::Number) Append(args, AsText(a));
                else if (i == 0 && (TextArgFns().count(f) || (f == "TO_CHAR" && n.kids.size() == 1))) Append(args, DateText(a));
                else if ((f == "SUM" || f == "AVG") && a.ty == Ty::Text) Append(args, AsNumber(a));
                else if (i >= 2 && i < 2 + hypothetical) Append(args, ToType(a, n.kids[i + hypothetical]->ty));
                else if (i > 0 && same && first != Ty::Unknown) Append(args, ToType(a, first));
                else if (f == "NVL2" && i == 2 && n.kids[1]->ty != Ty::Unknown)
                    Append(args, ToType(a, n.kids[1]->ty));
                else Append(args, Emit(a));
            }
            // TRUNC and ROUND of a date without a format go by the day, on the engine's scale of dates
            if ((f == "TRUNC" || f == "ROUND") && n.kids.size() == 1 && first == Ty::Date) {
                args.push_back(Op(","));
                args.push_back(Str("DD"));
            }
            // TO_CHAR of a date without a mask writes the NLS date format, not its day number
            if (f == "TO_CHAR" && n.kids.size() == 1 && first == Ty::Date) name = {Tk(TokKind::Ident, "ora_date_char", n.toks[0].space)};
            // totals kept at 15 significant digits row by row
            if (f == "SUM" || f == "AVG") name = {Tk(TokKind::Ident, f == "SUM" ? "ora_sum" : "ora_avg", n.toks[0].space)};
        }
        Toks t = name;
        t.push_back(Tk(TokKind::Op, "(", false));
        Append(t, args);
        t.push_back(Op(")"));
        Append(t, Text(n.over));
        return t;
    }

    Toks GroupConstant(const Toks& number) const override { return Wrap("ora_r15", number); }

private:
    // For the text built-ins, which write numbers by the NLS settings themselves.
    Toks DateText(const Node& n) const {
        if (Toks t; TextBind(n, t)) return t;
        if (n.ty == Ty::Date) return Wrap("ora_date_char", Emit(n));
        return Emit(n);
    }
};

}  // namespace

const Writer& SqliteWriter() {
    static const Sqlite writer{};
    return writer;
}

}  // namespace db::dialect::write::sqlite
