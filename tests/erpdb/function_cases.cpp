// Reading and running the ERP functions' cases.
#include "tests/erpdb/function_cases.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/db/connection.h"
#include "platform/db/query.h"

namespace erpdb_test {
namespace {

// Cuts at every occurrence of sep and keeps empty pieces, so "a\t\tb" split on "\t" gives "a", "",
// "b". Text without sep, the empty string included, gives a single piece.
std::vector<std::string> Split(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t p; (p = s.find(sep, start)) != std::string::npos; start = p + sep.size()) out.push_back(s.substr(start, p - start));
    out.push_back(s.substr(start));
    return out;
}

// NULL or empty is checked first, then strings are quoted. Double, single and currency values go
// through RenderNumber in fixed notation, and every other type, integers among them, goes through
// the Variant's own ToString.
std::string Render(const rtl::Variant& v) {
    if (v.IsNullOrEmpty()) return RenderNull();
    if (v.IsString()) return RenderText(v.RawString());
    if (v.Type() == rtl::varDouble || v.Type() == rtl::varSingle || v.Type() == rtl::varCurrency) return RenderNumber(v.ToDouble());
    return v.ToString();
}

// A plain decimal without leading or trailing zeros ("-0014.500" -> "-14.5"); other text unchanged.
std::string Decimal(const std::string& s) {
    size_t i = 0;
    bool neg = !s.empty() && s[0] == '-';
    if (neg) ++i;
    std::string whole, frac;
    bool dot = false, digits = false;
    // Any character other than a leading minus, digits and one dot returns the text untouched, so
    // quoted text, NULL and "1.2.3" compare verbatim.
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '.' && !dot) dot = true;
        else if (c >= '0' && c <= '9') (dot ? frac : whole) += c, digits = true;
        else return s;
    }
    // A lone "-" or "." carries no digit and also stays as written.
    if (!digits) return s;
    // On all zeros find_first_not_of gives npos, which erase takes as the whole rest, leaving
    // whole empty for the next step to set to "0". Traced: "-0014.500" gives whole "14" and frac
    // "5", so the result is "-14.5".
    whole.erase(0, whole.find_first_not_of('0'));
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    if (whole.empty()) whole = "0";
    // A zero keeps no sign, so "-0.00" becomes "0" and equals "0".
    std::string out = (neg && (whole != "0" || !frac.empty()) ? "-" : "") + whole;
    return frac.empty() ? out : out + "." + frac;
}

}  // namespace

// n counts every line read, blank and '#' lines too, so each case's line is its line in the file.
// Columns are tab separated: SQL, expected, server expected; absent ones stay empty. A file that
// fails to open yields no cases.
std::vector<FunctionCase> LoadFunctionCases(const std::string& path) {
    std::ifstream in(path);
    std::vector<FunctionCase> cases;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty() || line[0] == '#') continue;
        auto cols = Split(line, "\t");
        FunctionCase k;
        k.line = n;
        k.sql = cols[0];
        if (cols.size() > 1) k.expected = cols[1];
        if (cols.size() > 2) k.serverExpected = cols[2];
        cases.push_back(std::move(k));
    }
    return cases;
}

std::string RenderNull() { return "NULL"; }

// Shortest round-trip digits in fixed notation, never an exponent. The 400 characters hold both
// the largest double, with 309 integer digits, and the smallest, about 325 characters after "0.".
std::string RenderNumber(double v) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::string RenderInteger(long long v) { return std::to_string(v); }

// Quotes are doubled as in an SQL literal, so it's becomes 'it''s'.
std::string RenderText(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// Captures the connection by reference, so the connection must outlive the runner, and each call
// builds its own Query. Cells are joined with " | " and rows with " ; ". A query with no rows
// answers "(nenhuma)".
CaseRunner ConnectionRunner(db::Connection& c) {
    return [&c](const std::string& sql, bool rows) {
        db::Query q(&c);
        q.SQL().SetText(sql);
        if (!rows) {
            q.ExecSQL();
            return std::string("ok");
        }
        q.Open();
        std::string out;
        for (q.First(); !q.Eof(); q.Next()) {
            if (!out.empty()) out += " ; ";
            for (int i = 0; i < q.FieldCount(); ++i) out += (i ? " | " : "") + Render(q.Fields(i).AsVariant());
        }
        return out.empty() ? std::string("(nenhuma)") : out;
    };
}

// Row counts, then each row's column counts, must agree before cells are compared through Decimal.
// So "14" matches "14.0000", while "'14'" never matches "14".
bool SameResult(const std::string& expected, const std::string& actual) {
    auto e = Split(expected, " ; "), a = Split(actual, " ; ");
    if (e.size() != a.size()) return false;
    for (size_t r = 0; r < e.size(); ++r) {
        auto ev = Split(e[r], " | "), av = Split(a[r], " | ");
        if (ev.size() != av.size()) return false;
        for (size_t i = 0; i < ev.size(); ++i)
            if (Decimal(ev[i]) != Decimal(av[i])) return false;
    }
    return true;
}

std::vector<std::string> RunFunctionCases(const std::vector<FunctionCase>& cases, bool onServer, const CaseRunner& run) {
    std::vector<std::string> failures;
    for (const FunctionCase& k : cases) {
        // On the server a non-empty server column wins; otherwise the plain expected value holds.
        const std::string& want = onServer && !k.serverExpected.empty() ? k.serverExpected : k.expected;
        const bool error = want.rfind("ORA-", 0) == 0;
        std::string got;
        try {
            // Only a case that expects a result asks for rows; "ok" and ORA- cases run as
            // statements.
            got = run(k.sql, !(want == "ok" || error));
        } catch (const std::exception& e) {
            // An error's message becomes the result. An ORA- case then passes when that message
            // contains the expected code anywhere, and any other case fails with the message
            // shown.
            got = e.what();
        }
        bool pass = error ? got.find(want) != std::string::npos : want == "ok" ? got == "ok" : SameResult(want, got);
        if (!pass) {
            std::ostringstream m;
            m << "linha " << k.line << ": " << k.sql << "\n  esperado: " << want << "\n  obtido:   " << got;
            failures.push_back(m.str());
        }
    }
    return failures;
}

}  // namespace erpdb_test
