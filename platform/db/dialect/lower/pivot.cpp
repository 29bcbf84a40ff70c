// PIVOT and UNPIVOT: a source with its clause as the grouped or unioned query it stands for,
// with Oracle's column names and its checks of the values against the FOR columns.
#include "platform/db/dialect/read/expr.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace db::dialect::read {

std::vector<Col> Reader::SourceCols(const Toks& source, const Scope* outer, const Ctes& ctes) {
    Scope probe;
    probe.outer = outer;
    From(source, outer, ctes, probe);
    if (probe.sources.size() != 1 || !probe.sources[0].known) throw Unsupported{"PIVOT de fonte desconhecida"};
    return probe.sources[0].cols;
}

namespace {

// A source's column as a name the reader finds it by.
Token ColumnName(const Col& c) { return c.quoted ? Tk(TokKind::QIdent, Quoted(c.name)) : Id(c.name); }

// A column the clause makes, headed as Oracle heads it. A name in Oracle's unquoted form is written
// unquoted, so an engine whose quoted names keep their case finds it by the query's unquoted words.
Toks Heading(const std::string& name) {
    const bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0])) &&
                       name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$#") == std::string::npos;
    if (!plain || IsReserved(Id(name))) return {HeadingAlias(name)};
    return {Id("AS"), Id(name)};
}

// "name" or "(name, name, ...)" at c[i], moving i past it.
Toks NameList(const Toks& c, size_t& i) {
    if (i >= c.size()) throw DatabaseError("ORA-00904: invalid identifier", 904);
    Toks names;
    if (IsOp(c[i], "(")) {
        size_t close = MatchParen(c, i);
        for (auto& a : SplitArgs(c, i, close)) {
            if (a.size() != 1 || !IsName(a[0])) throw DatabaseError("ORA-00904: invalid identifier", 904);
            names.push_back(a[0]);
        }
        i = close + 1;
    } else {
        if (!IsName(c[i]) || IsReserved(c[i])) throw DatabaseError("ORA-00904: invalid identifier", 904);
        names.push_back(c[i++]);
    }
    return names;
}

// "IN (item, ...)" at c[i], the end of the clause: the items' ranges.
std::vector<std::pair<size_t, size_t>> InList(const Toks& c, size_t i) {
    if (i >= c.size() || !Is(c[i], "IN")) throw DatabaseError("ORA-00905: missing keyword", 905);
    if (i + 1 >= c.size() || !IsOp(c[i + 1], "(")) throw DatabaseError("ORA-00906: missing left parenthesis", 906);
    size_t close = MatchParen(c, i + 1);
    if (close + 1 != c.size()) throw DatabaseError("ORA-00907: missing right parenthesis", 907);
    auto items = Commas(c, i + 2, close);
    if (items.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
    for (auto [a, b] : items)
        if (a >= b) throw DatabaseError("ORA-00936: missing expression", 936);
    return items;
}

// An IN-list item "value [[AS] alias]" or "(v, w) [[AS] alias]" of c[a, b): its values, and the
// alias's tokens (empty without one). The values are constants, without binds.
std::vector<Toks> PivotValues(const Toks& c, size_t a, size_t b, Toks& alias) {
    size_t e = b;
    if (e - a > 1 && IsName(c[e - 1]) && !IsReserved(c[e - 1])) {
        alias = {c[e - 1]};
        --e;
        if (Is(c[e - 1], "AS")) --e;
    }
    if (e == a) throw DatabaseError("ORA-00936: missing expression", 936);
    Toks item = Slice(c, a, e - 1);
    std::vector<Toks> values;
    if (IsOp(item[0], "(") && MatchParen(item, 0) == item.size() - 1) values = SplitArgs(item, 0, item.size() - 1);
    else values.push_back(item);
    for (const auto& v : values) {
        if (v.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
        for (size_t j = 0; j < v.size(); ++j) {
            if (v[j].kind == TokKind::Bind)
                throw DatabaseError("ORA-56900: bind variable is not supported inside pivot|unpivot operation", 56900);
            bool word = v[j].kind == TokKind::QIdent ||
                        (v[j].kind == TokKind::Ident && !Is(v[j], "DATE") && !Is(v[j], "TIMESTAMP") && !Is(v[j], "NULL") &&
                         !(j + 1 < v.size() && IsOp(v[j + 1], "(")));
            if (word) throw DatabaseError("ORA-56901: non-constant expression is not allowed for pivot|unpivot values", 56901);
        }
    }
    return values;
}

// A constant's text as Oracle heads a column with it: as written, without white space.
std::string ValueText(const Toks& v) {
    std::string s;
    for (const auto& k : v) s += k.replaced ? k.written : k.text;
    return s;
}

// A pivot value checked against its FOR column: text that is no number, or a date meeting a
// number, cannot be compared (Oracle refuses the statement, rows or none).
void CheckPivotValue(const Toks& v, Ty value, Ty column) {
    const bool date = value == Ty::Date, number = value == Ty::Number;
    if (column == Ty::Number && v.size() == 1 && v[0].kind == TokKind::String) {
        std::string x = v[0].text.substr(1, v[0].text.size() - 2);
        for (char& ch : x)
            if (ch == ',') ch = '.';
        char* end = nullptr;
        std::strtod(x.c_str(), &end);
        while (end && *end == ' ') ++end;
        if (x.find_first_not_of(' ') == std::string::npos || !end || *end) throw DatabaseError("ORA-01722: invalid number", 1722);
    }
    if ((column == Ty::Number && date) || (column == Ty::Date && number))
        throw DatabaseError(std::string("ORA-00932: inconsistent datatypes: expected ") +
                                (column == Ty::Number ? "NUMBER got DATE" : "DATE got NUMBER"),
                            932);
}

}  // namespace

// PIVOT (agg(x) [AS a], ... FOR col | (c1, c2) IN (v [AS n] | (v, w) [AS n], ...)): the source
// grouped by every column the clause does not name, with one aggregate per value and aggregate over
// the rows whose FOR columns equal the value (COUNT(*) counts them). A column is named n_a, or n
// for an aggregate without alias; a value without alias names it by its text as written.
Toks Reader::Pivot(const Toks& source, const Toks& words, const Toks& c, const Scope* outer, const Ctes& ctes) {
    // the XML form's result is an XMLType, which no column of this engine holds
    if (words.size() > 1) throw DatabaseError("ORA-00902: invalid datatype (PIVOT XML)", 902);
    for (const auto& k : c)
        if (k.kind == TokKind::Bind)
            throw DatabaseError("ORA-56900: bind variable is not supported inside pivot|unpivot operation", 56900);
    const size_t forAt = TopWord(c, 0, c.size(), "FOR");
    if (forAt == c.size()) throw DatabaseError("ORA-00905: missing keyword", 905);
    std::vector<Col> cols = SourceCols(source, outer, ctes);
    std::vector<bool> named(cols.size(), false);
    auto mark = [&](const Token& k) {
        for (size_t j = 0; j < cols.size(); ++j)
            if (NamesColumn(k, cols[j])) named[j] = true;
    };
    size_t i = forAt + 1;
    Toks fors = NameList(c, i);
    std::vector<Ty> forTypes;
    for (const auto& f : fors) {
        auto it = std::find_if(cols.begin(), cols.end(), [&](const Col& col) { return NamesColumn(f, col); });
        if (it == cols.end()) throw DatabaseError("ORA-00904: \"" + NamePart(f) + "\": invalid identifier", 904);
        forTypes.push_back(it->ty);
        mark(f);
    }
    struct Aggregate {
        Toks head, arg, tail;  // "SUM(" [DISTINCT], the first argument, the rest from its end
        std::string alias;
        bool star = false;
    };
    std::vector<Aggregate> aggs;
    for (auto [a, b] : Commas(c, 0, forAt)) {
        Toks item = Slice(c, a, b - 1);
        if (item.size() < 3 || item[0].kind != TokKind::Ident || !IsOp(item[1], "(") || !AggregateNames().count(Upper(item[0].text)))
            throw DatabaseError("ORA-56902: expect aggregate function inside pivot operation", 56902);
        size_t close = MatchParen(item, 1);
        Aggregate g;
        size_t r = close + 1;
        if (r < item.size() && Is(item[r], "AS")) ++r;
        if (r + 1 == item.size() && IsName(item[r]) && !IsReserved(item[r])) g.alias = NamePart(item[r]);
        else if (r < item.size()) {
            if (Is(item[r], "OVER") || Is(item[r], "WITHIN") || Is(item[r], "KEEP")) throw Unsupported{"PIVOT de " + Upper(item[r].text)};
            throw DatabaseError("ORA-56902: expect aggregate function inside pivot operation", 56902);
        }
        auto args = Commas(item, 2, close);
        if (args.empty()) throw DatabaseError("ORA-00909: invalid number of arguments", 909);
        size_t s = args[0].first, e = args[0].second;
        if (s < e && (Is(item[s], "DISTINCT") || Is(item[s], "ALL"))) ++s;
        g.head = Slice(item, 0, s - 1);
        g.arg = Slice(item, s, e - 1);
        g.tail = Slice(item, e, close);
        g.star = g.arg.size() == 1 && IsOp(g.arg[0], "*");
        if (g.arg.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
        for (size_t j = 2; j < close; ++j)
            if (IsName(item[j]) && !(j + 1 < close && IsOp(item[j + 1], "("))) mark(item[j]);
        aggs.push_back(std::move(g));
    }
    if (aggs.empty()) throw DatabaseError("ORA-56902: expect aggregate function inside pivot operation", 56902);
    Toks groups;
    for (size_t j = 0; j < cols.size(); ++j) {
        if (named[j]) continue;
        if (!groups.empty()) groups.push_back(Op(","));
        groups.push_back(ColumnName(cols[j]));
    }
    Toks q{Id("SELECT")};
    Append(q, groups);
    for (auto [a, b] : InList(c, i)) {
        Toks alias;
        std::vector<Toks> values = PivotValues(c, a, b, alias);
        if (values.size() != fors.size())
            throw DatabaseError(values.size() > fors.size() ? "ORA-00913: too many values" : "ORA-00947: not enough values",
                                values.size() > fors.size() ? 913 : 947);
        std::string name;
        Toks cond;
        for (size_t v = 0; v < values.size(); ++v) {
            CheckPivotValue(values[v], Expr(*this, values[v], nullptr, ctes).Whole()->ty, forTypes[v]);
            if (v) {
                name += "_";
                cond.push_back(Id("AND"));
            }
            name += ValueText(values[v]);
            cond.push_back(fors[v]);
            cond.push_back(Op("="));
            Append(cond, values[v]);
        }
        if (!alias.empty()) name = NamePart(alias[0]);
        for (const auto& g : aggs) {
            if (q.size() > 1) q.push_back(Op(","));
            Append(q, g.head);
            q.push_back(Id("CASE"));
            q.push_back(Id("WHEN"));
            Append(q, cond);
            q.push_back(Id("THEN"));
            Append(q, g.star ? Toks{Tk(TokKind::Number, "1")} : g.arg);
            q.push_back(Id("END"));
            Append(q, g.tail);
            Append(q, Heading(g.alias.empty() ? name : name + "_" + g.alias));
        }
    }
    q.push_back(Id("FROM"));
    Append(q, source);
    if (!groups.empty()) {
        Append(q, {Id("GROUP"), Id("BY")});
        Append(q, groups);
    }
    return q;
}

// UNPIVOT [INCLUDE | EXCLUDE NULLS] (v | (v1, v2) FOR n | (n1, n2) IN (c [AS 'x'] | (c1, c2) [AS ...], ...)):
// per source row, one row for each listed column (group), with the FOR columns holding its name
// (its columns' names joined by '_', or its alias) and the value columns its values; the columns
// not listed are carried. Rows whose values are all NULL are left out unless INCLUDE NULLS.
Toks Reader::Unpivot(const Toks& source, const Toks& words, const Toks& c, const Scope* outer, const Ctes& ctes) {
    bool include = false;
    if (words.size() > 1) {
        if (words.size() != 3 || !(Is(words[1], "INCLUDE") || Is(words[1], "EXCLUDE")) || !Is(words[2], "NULLS"))
            throw DatabaseError("ORA-00905: missing keyword", 905);
        include = Is(words[1], "INCLUDE");
    }
    for (const auto& k : c)
        if (k.kind == TokKind::Bind)
            throw DatabaseError("ORA-56900: bind variable is not supported inside pivot|unpivot operation", 56900);
    size_t i = 0;
    Toks values = NameList(c, i);
    if (i >= c.size() || !Is(c[i], "FOR")) throw DatabaseError("ORA-00905: missing keyword", 905);
    ++i;
    Toks names = NameList(c, i);
    std::vector<Col> cols = SourceCols(source, outer, ctes);
    struct Item {
        Toks columns;
        std::vector<Toks> labels;
    };
    std::vector<Item> items;
    std::vector<bool> listed(cols.size(), false);
    for (auto [a, b] : InList(c, i)) {
        Item it;
        size_t asAt = TopWord(c, a, b, "AS");
        size_t e = asAt;
        size_t x = a;
        it.columns = NameList(c, x);
        if (x != e) throw DatabaseError("ORA-00905: missing keyword", 905);
        if (it.columns.size() != values.size())
            throw DatabaseError(it.columns.size() > values.size() ? "ORA-00913: too many values" : "ORA-00947: not enough values",
                                it.columns.size() > values.size() ? 913 : 947);
        for (const auto& col : it.columns) {
            auto found = std::find_if(cols.begin(), cols.end(), [&](const Col& s) { return NamesColumn(col, s); });
            if (found == cols.end()) throw DatabaseError("ORA-00904: \"" + NamePart(col) + "\": invalid identifier", 904);
            listed[static_cast<size_t>(found - cols.begin())] = true;
        }
        if (asAt < b) {
            Toks alias;
            it.labels = PivotValues(c, asAt + 1, b, alias);
            if (!alias.empty()) throw DatabaseError("ORA-56901: non-constant expression is not allowed for pivot|unpivot values", 56901);
        } else {
            std::string label;
            for (const auto& col : it.columns) label += (label.empty() ? "" : "_") + NamePart(col);
            it.labels.assign(names.size(), Toks{Str(label)});
        }
        if (it.labels.size() != names.size())
            throw DatabaseError(it.labels.size() > names.size() ? "ORA-00913: too many values" : "ORA-00947: not enough values",
                                it.labels.size() > names.size() ? 913 : 947);
        items.push_back(std::move(it));
    }
    Toks carried;
    for (size_t j = 0; j < cols.size(); ++j)
        if (!listed[j]) {
            Append(carried, {ColumnName(cols[j]), Op(",")});
        }
    Toks q;
    for (const auto& it : items) {
        if (!q.empty()) Append(q, {Id("UNION"), Id("ALL")});
        q.push_back(Id("SELECT"));
        Append(q, carried);
        for (size_t n = 0; n < names.size(); ++n) {
            Append(q, it.labels[n]);
            Append(q, Heading(NamePart(names[n])));
            q.push_back(Op(","));
        }
        for (size_t v = 0; v < values.size(); ++v) {
            if (v) q.push_back(Op(","));
            q.push_back(it.columns[v]);
            Append(q, Heading(NamePart(values[v])));
        }
        q.push_back(Id("FROM"));
        Append(q, source);
        if (!include) {
            q.push_back(Id("WHERE"));
            for (size_t v = 0; v < it.columns.size(); ++v) {
                if (v) q.push_back(Id("OR"));
                Append(q, {it.columns[v], Id("IS"), Id("NOT"), Id("NULL")});
            }
        }
    }
    return q;
}

}  // namespace db::dialect::read
