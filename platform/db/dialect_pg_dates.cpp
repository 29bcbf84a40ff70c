// The server writer's dates, masks and conversions. The masks and formats of the system's own
// texts ('DD/MM/YYYY', 'MM/YYYY', TRUNC by 'MM') stay the server's to_char and date_trunc, which
// cost nothing per row; the others go to the dravo.ora_* routines, which give Oracle's names,
// fill mode and error codes.
#include "platform/db/dialect_pg_dates.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace db::dialect::tree::pgdates {

namespace {

const char* const kDateMask = "'DD/MM/YYYY HH24:MI:SS'";

Toks Fn(const char* fn, const std::vector<Toks>& args) {
    Toks inner;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) inner.push_back(Op(","));
        Append(inner, args[i]);
    }
    return Wrap(fn, inner);
}

Toks CastTo(Toks inner, const char* type) {
    Toks t{Id("CAST"), Tk(TokKind::Op, "(", false)};
    Append(t, inner);
    Append(t, {Id("AS"), Id(type), Op(")")});
    return t;
}

Toks NullIfEmpty(Toks t) { return Fn("NULLIF", {std::move(t), {Str("")}}); }

// The text of a literal mask or format in capitals, or false when it is not a literal.
bool LiteralText(const Node& n, std::string& out) {
    if (n.k != K::Leaf || n.toks.size() != 1 || n.toks[0].kind != TokKind::String) return false;
    out = Upper(n.toks[0].text.substr(1, n.toks[0].text.size() - 2));
    return true;
}

// A mask of the elements whose meaning the server's to_char shares with Oracle's.
bool NativeDateMask(const std::string& m) {
    static const char* const elements[] = {"HH24", "YYYY", "DD", "MM", "YY", "MI", "SS"};
    for (size_t i = 0; i < m.size();) {
        bool matched = false;
        for (const char* e : elements) {
            const size_t n = std::strlen(e);
            if (m.compare(i, n, e) == 0) {
                i += n;
                matched = true;
                break;
            }
        }
        if (matched) continue;
        if (std::string(" /:-.,").find(m[i]) == std::string::npos) return false;
        ++i;
    }
    return !m.empty();
}

// A mask is of a number when it opens (after FM) with a digit place, a separator or '$'.
bool NumberMask(const std::string& m) {
    const size_t i = m.rfind("FM", 0) == 0 ? 2 : 0;
    return i < m.size() && std::strchr("90,.$", m[i]) != nullptr;
}

// TRUNC of a date by a format the server's date_trunc has; empty for the others.
Toks NativeTrunc(const std::string& f, const Toks& d) {
    auto in = [&](std::initializer_list<const char*> names) {
        for (const char* s : names)
            if (f == s) return true;
        return false;
    };
    const char* unit = in({"MM", "MON", "MONTH", "RM"}) ? "month"
                       : in({"YYYY", "YYY", "YY", "Y", "YEAR", "SYYYY"}) ? "year"
                       : f == "Q" ? "quarter"
                       : f == "IW" ? "week"
                       : in({"HH", "HH24", "HH12"}) ? "hour"
                       : f == "MI" ? "minute"
                       : in({"DD", "DDD", "J"}) ? "day" : nullptr;
    if (!unit) return {};
    return Fn("date_trunc", {{Str(unit)}, d});
}

Toks ToChar(const Node& n, const Conversions& as) {
    const Node& value = *n.kids[0];
    const Node& mask = *n.kids[1];
    std::string m;
    const bool literal = LiteralText(mask, m);
    const bool number = value.ty == Ty::Number || (literal && NumberMask(m) && value.ty != Ty::Date && !BindLike(value));
    if (number) {
        const std::string digits = m.rfind("FM", 0) == 0 ? m.substr(2) : m;
        if (!literal || digits.empty() || digits.find_first_not_of("09") != std::string::npos)
            return Fn("dravo.ora_to_char_number", {CastTo(as.number(value), "numeric"), as.text(mask)});
        // the masks of digits alone ('FM00' of a company's code) the server writes as Oracle does;
        // a number past the mask's digits is the mask's width and its sign's in '#'
        Toks v = CastTo(as.number(value), "numeric");
        Toks t{Id("CASE"), Id("WHEN")};
        Append(t, Fn("abs", {Fn("round", {v})}));
        Append(t, {Op(">="), Tk(TokKind::Number, "1" + std::string(digits.size(), '0')), Id("THEN"),
                   Str(std::string(digits.size() + 1, '#')), Id("ELSE")});
        Append(t, NullIfEmpty(Fn("to_char", {v, {Str(m)}})));
        t.push_back(Id("END"));
        Toks p{Op("(")};
        Append(p, t);
        p.push_back(Op(")"));
        return p;
    }
    // a bind written with a date mask is a date
    if (literal && NativeDateMask(m)) return NullIfEmpty(Fn("to_char", {as.date(value), {Str(m)}}));
    return Fn("dravo.ora_to_char_date", {as.date(value), as.text(mask)});
}

}  // namespace

Toks InRange(Toks date) { return Fn("dravo.ora_in_range", {std::move(date)}); }

Toks FitText(Toks text, const std::string& decl, const std::string& column) {
    const size_t open = decl.find('(');
    if (open == std::string::npos || column.empty()) return text;
    const int size = std::atoi(decl.c_str() + open + 1);
    if (size <= 0) return text;
    return Fn("dravo.ora_fit_text", {std::move(text), {Tk(TokKind::Number, std::to_string(size))}, {Str(column)}});
}

Toks TextDate(Toks text) { return Fn("dravo.ora_to_date", {std::move(text), {Tk(TokKind::String, kDateMask)}}); }

Toks Call(const Node& n, const Conversions& as) {
    if (!n.over.empty() || n.star) return {};
    const std::string& f = n.op;
    const size_t count = n.kids.size();
    auto arg = [&](size_t i) -> const Node& { return *n.kids[i]; };
    if (f == "TO_CHAR" && count == 1) return as.text(arg(0));
    if (f == "TO_CHAR" && count == 2) return ToChar(n, as);
    if (f == "TO_DATE" && (count == 1 || count == 2)) {
        if (arg(0).ty == Ty::Date) return as.emit(arg(0));
        // a bind without a mask is the date it holds, or a text read by the NLS date format
        if (count == 1 && BindLike(arg(0))) return as.date(arg(0));
        if (count == 1) return TextDate(as.text(arg(0)));
        return Fn("dravo.ora_to_date", {as.text(arg(0)), as.text(arg(1))});
    }
    if (f == "TO_NUMBER" && (count == 1 || count == 2)) {
        if (arg(0).ty == Ty::Number) return as.emit(arg(0));
        if (count == 1) return Fn("dravo.ora_to_number", {as.text(arg(0))});
        return Fn("dravo.ora_to_number", {as.text(arg(0)), as.text(arg(1))});
    }
    if ((f == "TRUNC" || f == "ROUND") && count == 2) {
        std::string fmt;
        const bool literal = LiteralText(arg(1), fmt);
        // a bind truncated by a date's format is a date
        const bool date = arg(0).ty == Ty::Date || (BindLike(arg(0)) && literal && !fmt.empty() && std::isalpha(static_cast<unsigned char>(fmt[0])));
        if (!date) return {};
        Toks d = as.date(arg(0));
        if (f == "TRUNC" && literal)
            if (Toks t = NativeTrunc(fmt, d); !t.empty()) return t;
        return Fn(f == "TRUNC" ? "dravo.ora_trunc_date" : "dravo.ora_round_date", {d, as.text(arg(1))});
    }
    if (f == "ADD_MONTHS" && count == 2) return Fn("dravo.ora_add_months", {as.date(arg(0)), CastTo(as.number(arg(1)), "numeric")});
    if (f == "LAST_DAY" && count == 1) return Fn("dravo.ora_last_day", {as.date(arg(0))});
    if (f == "MONTHS_BETWEEN" && count == 2) return Fn("dravo.ora_months_between", {as.date(arg(0)), as.date(arg(1))});
    if (f == "NEXT_DAY" && count == 2) return Fn("dravo.ora_next_day", {as.date(arg(0)), as.text(arg(1))});
    return {};
}

}  // namespace db::dialect::tree::pgdates
