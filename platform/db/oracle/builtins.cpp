// The Oracle built-ins the dialect's text calls: what the families share (reading values as text,
// numbers and dates), the statement's own helpers (SYSDATE and USER of the connection, ROWNUM
// limits, '' as NULL in concatenation, the fit of a written value to its column, CONNECT BY paths)
// and the installation of every family on a new connection's engine.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/db/oracle/builtins.h"
#include "platform/db/oracle/column_fit.h"

namespace db::oracle {


std::string Text(Call& ctx, const Value& v) {
    switch (v.kind) {
        case StorageKind::Null: return "";
        case StorageKind::Integer: return std::to_string(v.i);
        case StorageKind::Float: return NumberText(v.d, Nls(ctx));
        default: return std::string(v.s);
    }
}

double Number(Call& ctx, const Value& v) {
    if (IsNumber(v)) return v.AsDouble();
    double d = 0;
    if (!ParseNumber(RawText(v), Nls(ctx), d)) throw Failure{kInvalidNumber};
    return d;
}

namespace {

// Oracle's message for a text that does not read as a date by its mask.
std::string DateError(int code) {
    switch (code) {
        case 1820: return "ORA-01820: format code cannot appear in date input format";
        case 1821: return "ORA-01821: date format not recognized";
        case 1830: return "ORA-01830: date format picture ends before converting entire input string";
        case 1839: return "ORA-01839: date not valid for month specified";
        case 1841: return "ORA-01841: (full) year must be between -4713 and +9999, and not be 0";
        case 1843: return "ORA-01843: not a valid month";
        case 1847: return "ORA-01847: day of month must be between 1 and last day of month";
        case 1849: return "ORA-01849: hour must be between 1 and 12";
        case 1850: return "ORA-01850: hour must be between 0 and 23";
        case 1851: return "ORA-01851: minutes must be between 0 and 59";
        case 1852: return "ORA-01852: seconds must be between 0 and 59";
        case 1854: return "ORA-01854: julian date must be between 1 and 5373484";
        case 1855: return "ORA-01855: AM/A.M. or PM/P.M. required";
        case 1858: return "ORA-01858: a non-numeric character was found where a numeric was expected";
        default: return "ORA-01861: literal does not match format string";
    }
}

}  // namespace

rtl::TDateTime DateValue(Call& ctx, const Value& v, const std::string& mask) {
    if (IsNumber(v)) return DateFromEngine(v.AsDouble());
    rtl::TDateTime d = 0;
    if (int code = ParseDateCode(RawText(v), mask, d, Conn(ctx).SysDate())) throw Failure{DateError(code)};
    return d;
}

double DayNumber(Call& ctx, const Value& v, const std::string& mask) {
    return IsNumber(v) ? v.AsDouble() : DateToEngine(DateValue(ctx, v, mask));
}

void ResultDate(Call& ctx, rtl::TDateTime d) { ctx.ResultFloat(DateToEngine(d)); }

void ResultText(Call& ctx, const std::string& s) {
    if (s.empty()) ctx.ResultNull();  // '' is NULL
    else ctx.ResultText(s);
}

void ResultNumber(Call& ctx, double d) {
    if (std::floor(d) == d && std::fabs(d) < 9e15) ctx.ResultInt(static_cast<int64_t>(d));
    else ctx.ResultFloat(d);
}

std::vector<std::string> Chars(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

void InstallAll(Engine& engine, Connection& c, const Builtin* first, const Builtin* last) {
    for (const Builtin* b = first; b != last; ++b) {
        ScalarSpec definition;
        definition.name = b->name;
        definition.args = b->args;
        definition.deterministic = b->deterministic;
        definition.body = b->body;
        definition.data = &c;
        engine.CreateFunction(definition);
    }
}

namespace {

// An Oracle DATE holds whole seconds: SYSDATE drops the milliseconds of the clock, so two reads
// in one statement (SYSDATE - SYSDATE) agree unless a second's boundary falls between them.
void SysDate(Call& ctx, const Value*, int) {
    const double now = DateToEngine(Conn(ctx).SysDate());
    ctx.ResultFloat(std::floor(now * 86400.0 + 1e-6) / 86400.0);
}
void UserFn(Call& ctx, const Value*, int) { ResultText(ctx, Conn(ctx).User()); }


// ora_raise(text): fails the statement with the text (an ORA code first), where a step of the
// dialect finds one of Oracle's refusals in the rows it reads.
void Raise(Call&, const Value* argv, int) { throw Failure{RawText(argv[0])}; }

// How many rows a `ROWNUM op bound` filter lets through (-1: all of them). Row numbers are 1, 2, ...
// handed out only to rows that pass, so "ROWNUM = 2" or "ROWNUM > 1" lets none through.
void RownumLimit(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0])) { ctx.ResultInt(0); return; }
    double v = Number(ctx, argv[0]);
    std::string op = RawText(argv[1]);
    double n = 0;
    if (op == "<=") n = std::floor(v);
    else if (op == "<") n = std::ceil(v) - 1;
    else if (op == "=") n = v == 1 ? 1 : 0;
    else if (op == ">") n = v < 1 ? -1 : 0;
    else if (op == ">=") n = v <= 1 ? -1 : 0;
    else if (op == "<>" || op == "!=") n = v == 1 ? 0 : v > 1 && std::floor(v) == v ? v - 1 : -1;
    ctx.ResultInt(n < 0 && n != -1 ? 0 : static_cast<int64_t>(std::min(n, 9e18)));
}

// A text grows no further than VARCHAR2's 4,000 bytes, so doubling one in a loop ends at once.
void Concat(Call& ctx, const Value* argv, int argc) {
    std::string s;
    for (int i = 0; i < argc; ++i) {
        s += Text(ctx, argv[i]);
        if (s.size() > 4000) throw Failure{"ORA-01489: result of string concatenation is too large"};
    }
    ResultText(ctx, s);
}

void Nvl2(Call& ctx, const Value* argv, int) {
    ctx.Result(IsNull(argv[0]) ? argv[2] : argv[1]);
}

// ora_fit(value, declared type, table.column): converts a written value to its column's type and
// holds it to the declared size (ORA-12899) and precision (ORA-01438), rounding to the scale.
void Fit(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    const DeclaredType d = ParseDeclaredType(RawText(argv[1]));
    switch (d.kind) {
        case DeclaredType::Text: {
            std::string s = Text(ctx, argv[0]);
            if (std::string fault = TextFault(s, d, RawText(argv[2])); !fault.empty()) throw Failure{fault};
            if (IsNumber(argv[0])) ResultText(ctx, s);
            else ctx.Result(argv[0]);
            return;
        }
        case DeclaredType::Number: {
            if (argv[0].kind == StorageKind::Integer && d.scale >= 0 &&
                (d.size < 0 || d.size - d.scale >= 19)) {
                ctx.Result(argv[0]);
                return;
            }
            double v = Number(ctx, argv[0]);
            if (d.size > 0) {
                v = RoundHalfAway(v, d.scale);
                if (std::string fault = NumberFault(v, d, RawText(argv[2])); !fault.empty()) throw Failure{fault};
            }
            if (d.scale > 0 || d.size < 0) {
                if (argv[0].kind == StorageKind::Integer) ctx.Result(argv[0]);
                else ctx.ResultFloat(v);
            } else {
                ResultNumber(ctx, v);
            }
            return;
        }
        case DeclaredType::Date:
            ctx.ResultFloat(DayNumber(ctx, argv[0], Nls(ctx).dateFormat));
            return;
        default:
            ctx.Result(argv[0]);
    }
}

// Rows one hierarchical query may build past its roots: a CONNECT BY that never turns false
// (no PRIOR, so no loop to find) stops here with ORA-30009 instead of filling the machine.
constexpr long long kMaxHierRows = 1000000;

// One more row a call site built in the statement's run, past the cap the statement's end. The
// count lives on the call's constant argument `arg`, which the engine keeps for one run.
void CountBuiltRow(Call& ctx, int arg, const char* stop) {
    auto* built = static_cast<long long*>(ctx.Aux(arg));
    const long long n = built ? *built + 1 : 1;
    if (n > kMaxHierRows) throw Failure{std::string(stop) + " (more than " + std::to_string(kMaxHierRows) + " rows)"};
    if (built) {
        *built = n;
    } else {
        ctx.SetAux(arg, new long long(n), [](void* p) { delete static_cast<long long*>(p); });
    }
}

// ora_hier_path(path, mode, keys...): the path of a hierarchical query's row, its parent's path
// (NULL for a root) and the row's PRIOR values, each path element ending in '|'. Mode 1: a row whose
// values its path already holds is a loop (ORA-01436); mode 2 (NOCYCLE): such a row is NULL;
// mode 0 builds the path without the test; mode 3 (no PRIOR) returns the path as it is. Modes 1 to
// 3 run once per built row, which each call site counts for the statement's run.
void HierPath(Call& ctx, const Value* argv, int argc) {
    int mode = static_cast<int>(argv[1].AsInt());
    if (mode != 0) {
        CountBuiltRow(ctx, 1, "ORA-30009: Not enough memory for CONNECT BY operation");
        if (mode == 3) {
            ctx.Result(argv[0]);
            return;
        }
    }
    std::string key;
    for (int i = 2; i < argc; ++i) {
        if (i > 2) key += ',';
        const StorageKind type = argv[i].kind;
        key += type == StorageKind::Null ? 'n' : IsNumber(argv[i]) ? 'd' : 't';
        std::string v;
        if (type == StorageKind::Integer) v = std::to_string(argv[i].AsInt());
        else if (type == StorageKind::Float) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", argv[i].AsDouble());
            v = buf;
        } else if (type != StorageKind::Null) v = RawText(argv[i]);
        for (char c : v) key += c == '|' ? std::string("\\p") : c == ',' ? std::string("\\c") : c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    std::string path = IsNull(argv[0]) ? "|" : RawText(argv[0]);
    if (mode != 0 && path.find("|" + key + "|") != std::string::npos) {
        if (mode == 2) { ctx.ResultNull(); return; }
        throw Failure{"ORA-01436: CONNECT BY loop in user data"};
    }
    ResultText(ctx, path + key + "|");
}

// ora_rec_rows(counts): 1 for every row of a recursive named query; a branch that reads the query
// itself (counts 1) stops the statement past the CONNECT BY cap, since such rows never stop coming.
void RecRows(Call& ctx, const Value* argv, int) {
    if (argv[0].AsInt() != 0) CountBuiltRow(ctx, 0, "ORA-32044: cycle detected while executing recursive WITH query");
    ctx.ResultInt(1);
}

// ora_path_element(element, separator): one element of SYS_CONNECT_BY_PATH, the separator and then
// the value's text; a value that holds the separator would make the path ambiguous (ORA-30004).
void PathElement(Call& ctx, const Value* argv, int) {
    std::string element = Text(ctx, argv[0]), sep = Text(ctx, argv[1]);
    if (!sep.empty() && element.size() > sep.size() && element.find(sep, sep.size()) != std::string::npos)
        throw Failure{"ORA-30004: when using SYS_CONNECT_BY_PATH function, cannot have separator as part of column value"};
    ResultText(ctx, element);
}

}  // namespace

void InstallBuiltins(Connection& c, Engine& engine) {
    static const Builtin builtins[] = {
        {"ora_sysdate", 0, SysDate, false},
        {"ora_user", 0, UserFn, false},
        {"ora_concat", -1, Concat, true},
        {"ora_rownum_limit", 2, RownumLimit, true},
        {"nvl2", 3, Nvl2, true},
        {"ora_fit", 3, Fit, true},
        {"ora_hier_path", -1, HierPath, true},
        {"ora_raise", 1, Raise, false},
        {"ora_path_element", 2, PathElement, true},
        {"ora_rec_rows", 1, RecRows, false},
    };
    InstallAll(engine, c, std::begin(builtins), std::end(builtins));
    InstallNlsBuiltins(engine, c);
    InstallDecimalBuiltins(engine, c);
    InstallDateBuiltins(engine, c);
    InstallTextBuiltins(engine, c);
    InstallRegexpBuiltins(engine, c);
    InstallAggregateBuiltins(engine, c);
}

}  // namespace db::oracle
