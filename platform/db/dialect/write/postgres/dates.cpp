// The server writer's dates, masks and conversions. The masks and formats of the system's own
// texts ('DD/MM/YYYY', 'MM/YYYY', TRUNC by 'MM') stay the server's to_char and date_trunc, which
// cost nothing per row; the others go to the dravo.ora_* routines, which give Oracle's names,
// fill mode and error codes.
#include "platform/db/dialect/write/postgres/dates.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/db/dialect/write/postgres/words.h"
#include "platform/db/errors.h"
#include "platform/db/oracle/nls.h"

namespace db::dialect::write::postgres {

namespace {

const char* const kDateMask = "'DD/MM/YYYY HH24:MI:SS'";


// The text of a literal mask or format in capitals, or false when it is not a literal.
bool LiteralText(const Node& n, std::string& out) {
    if (n.k != K::Leaf || n.toks.size() != 1 || n.toks[0].kind != TokKind::String) return false;
    out = Upper(n.toks[0].text.substr(1, n.toks[0].text.size() - 2));
    return true;
}

// Elements of an Oracle date mask, longest first.
const char* const kDateElements[] = {"IYYY", "YYYY", "RRRR", "SSSSS", "HH24", "HH12", "MONTH", "MON", "DAY", "DDD", "YYY",
                                     "YY", "RR", "MM", "DD", "HH", "MI", "SS", "DY", "D", "AM", "PM", "Q", "WW", "IW",
                                     "W", "CC", "Y", "J"};

// The server's to_char element of the same digits as Oracle's, or null for a name or SSSSS.
const char* ServerElement(const std::string& e) {
    static const char* const same[] = {"IYYY", "YYYY", "HH24", "HH12", "DDD", "YYY", "YY", "MM", "DD", "MI", "SS",
                                       "D", "AM", "Q", "WW", "IW", "W", "CC", "Y", "J"};
    if (e == "RRRR") return "YYYY";
    if (e == "RR") return "YY";
    if (e == "HH") return "HH12";
    if (e == "PM") return "AM";
    for (const char* s : same)
        if (e == s) return s;
    return nullptr;
}

// A Portuguese name in the letter case its mask element was written in: "DAY", "Day" (each word
// capitalised, "Quinta-Feira") or "day"; padded to the widest name unless in fill mode.
std::string NameInCase(const std::string& upper, const std::string& written, bool fm, size_t widest) {
    std::string out = oracle::InCase(upper, written);
    size_t chars = 0;
    for (unsigned char c : out) chars += (c & 0xC0) != 0x80;
    if (!fm && chars < widest) out += std::string(widest - chars, ' ');
    return out;
}

// One of the names by the date's month or day of the week: (ARRAY[...])[n].
Toks NameOf(const std::vector<std::string>& names, Toks index) {
    Toks t{Op("("), Id("ARRAY"), Tk(TokKind::Op, "[", false)};
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) t.push_back(Op(","));
        t.push_back(Str(names[i]));
    }
    Append(t, {Op("]"), Op(")"), Tk(TokKind::Op, "[", false)});
    Append(t, index);
    t.push_back(Op("]"));
    return t;
}

Toks Field(const char* field, const Toks& d, int plus) {
    Toks t{Id("EXTRACT"), Tk(TokKind::Op, "(", false), Id(field), Id("FROM")};
    Append(t, d);
    t.push_back(Op(")"));
    Toks i = CastTo(t, "integer");
    if (plus) Append(i, {Op("+"), Tk(TokKind::Number, std::to_string(plus))});
    return i;
}

// TO_CHAR of a date by a literal mask as the server's to_char and name look-ups, which cost little
// per row; empty when the mask holds what no date element starts (refused where it runs).
Toks DateByMask(const std::string& mask, const Toks& d) {
    static const std::vector<std::string> months = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN", "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
    static const std::vector<std::string> monthNames = {"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO", "JULHO",
                                                        "AGOSTO", "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
    static const std::vector<std::string> days = {"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "SAB"};
    static const std::vector<std::string> dayNames = {"DOMINGO", "SEGUNDA-FEIRA", "TERÇA-FEIRA", "QUARTA-FEIRA",
                                                      "QUINTA-FEIRA", "SEXTA-FEIRA", "SÁBADO"};
    const std::string u = Upper(mask);
    std::vector<Toks> pieces;
    std::string run;  // the server's mask of the elements read so far
    auto flush = [&] {
        if (!run.empty()) pieces.push_back(Fn("to_char", {d, {Str(run)}}));
        run.clear();
    };
    auto literal = [&](const std::string& text) {
        if (text.empty()) return;
        if (text.find_first_of("\"\\") != std::string::npos) {
            flush();
            pieces.push_back({Str(text)});
        } else {
            run += "\"" + text + "\"";
        }
    };
    bool fm = false;
    for (size_t i = 0; i < u.size();) {
        if (u[i] == '"') {
            size_t e = u.find('"', i + 1);
            if (e == std::string::npos) e = u.size();
            literal(mask.substr(i + 1, e - i - 1));
            i = e + 1;
            continue;
        }
        std::string el;
        for (const char* e : kDateElements)
            if (u.compare(i, std::strlen(e), e) == 0) {
                el = e;
                break;
            }
        if (el.empty() && u.compare(i, 2, "FM") == 0) {
            fm = !fm;
            i += 2;
            continue;
        }
        if (el.empty()) {
            if (std::isalnum(static_cast<unsigned char>(u[i]))) return {};
            // a character of several bytes is one literal
            size_t n = 1;
            while (i + n < u.size() && (static_cast<unsigned char>(u[i + n]) & 0xC0) == 0x80) ++n;
            literal(mask.substr(i, n));
            i += n;
            continue;
        }
        const std::string written = mask.substr(i, el.size());
        i += el.size();
        if (const char* server = ServerElement(el)) {
            // two elements side by side stay two ("RRYY" is not the server's "YYYY")
            if (!run.empty() && run.back() != '"') run += "\"\"";
            run += (fm ? "FM" : "") + std::string(server);
            continue;
        }
        flush();
        if (el == "SSSSS") {
            Toks seconds = Fn("to_char", {d, {Str("SSSSS")}});
            pieces.push_back(fm ? seconds : Fn("lpad", {seconds, {Tk(TokKind::Number, "5")}, {Str("0")}}));
            continue;
        }
        const bool month = el == "MON" || el == "MONTH";
        const std::vector<std::string>& names = el == "MON" ? months : el == "MONTH" ? monthNames : el == "DY" ? days : dayNames;
        const size_t widest = el == "MONTH" ? 9 : el == "DAY" ? 13 : 0;
        std::vector<std::string> written_names;
        for (const auto& name : names) written_names.push_back(NameInCase(name, written, fm, widest));
        pieces.push_back(NameOf(written_names, month ? Field("MONTH", d, 0) : Field("DOW", d, 1)));
    }
    flush();
    if (pieces.empty()) return {Str("")};
    if (pieces.size() == 1) return pieces[0];
    return Fn("concat", pieces);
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
    // a NULL of no type is a NULL text
    if (value.k == K::Null) return CastTo(as.emit(value), "text");
    // a bind written with a number's mask is a number, with a date's a date
    const bool number = value.ty == Ty::Number || (literal && NumberMask(m) && value.ty != Ty::Date);
    if (number) {
        const std::string digits = m.rfind("FM", 0) == 0 ? m.substr(2) : m;
        if (!literal || digits.empty() || digits.find_first_not_of("09") != std::string::npos)
            return Fn("dravo.ora_to_char_number", {CastTo(as.number(value), "numeric"), as.text(mask)});
        // the masks of digits alone ('FM00' of a company's code) the server writes as Oracle does;
        // a number past the mask's digits is the mask's width and its sign's in '#'
        Toks v = CastTo(as.number(value), "numeric");
        Toks t{Id("CASE"), Id("WHEN")};
        // a negative that rounds to zero keeps its sign ("-00"), where the server's would drop it
        Append(t, v);
        Append(t, {Op("<"), Tk(TokKind::Number, "0"), Id("AND")});
        Append(t, Fn("round", {v}));
        Append(t, {Op("="), Tk(TokKind::Number, "0"), Id("THEN")});
        Append(t, Fn("dravo.ora_to_char_number", {v, {Str(m)}}));
        t.push_back(Id("WHEN"));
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
    if (literal) {
        std::string text;
        const std::string& quoted = mask.toks[0].text;
        for (size_t i = 1; i + 1 < quoted.size(); ++i) {
            text += quoted[i];
            if (quoted[i] == '\'') ++i;
        }
        if (Toks t = DateByMask(text, as.date(value)); !t.empty()) return NullIfEmpty(t);
    }
    return Fn("dravo.ora_to_char_date", {as.date(value), as.text(mask)});
}

}  // namespace

Toks Digits15(Toks number) { return CastTo(CastTo(std::move(number), "double precision"), "numeric"); }

Toks InRange(Toks date) { return Fn("dravo.ora_in_range", {std::move(date)}); }

Toks TextDate(Toks text) { return Fn("dravo.ora_to_date", {std::move(text), {Tk(TokKind::String, kDateMask)}}); }

Toks DateCall(const Node& n, const Conversions& as) {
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
        if (arg(0).ty != Ty::Date) {
            // a value of no known type by a format: a date or a number only where it runs
            if (arg(0).ty == Ty::Unknown && (arg(1).ty == Ty::Text || literal))
                throw DatabaseError("ORA-03001: unimplemented feature: " + f + " com formato de um valor sem tipo no servidor de banco de dados", 3001);
            return {};
        }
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

}  // namespace db::dialect::write::postgres
