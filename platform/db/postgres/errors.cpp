// SQLSTATE codes of the server mapped to the ORA codes and texts the error form looks up, the
// same the embedded engine's messages give; a text a server function raised as "ORA-nnnnn" keeps it.
#include "platform/db/postgres/errors.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace db::postgres {

namespace {

bool Has(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

struct Known {
    const char* sqlstate;
    int code;
    const char* text;
};

// Where one SQLSTATE stands for several ORA errors the server's text tells them apart (below).
constexpr Known kKnown[] = {
    {"23505", 1, "ORA-00001: unique constraint violated"},
    {"23502", 1400, "ORA-01400: cannot insert NULL"},
    {"23503", 2291, "ORA-02291: integrity constraint violated - parent key not found"},
    {"23514", 2290, "ORA-02290: check constraint violated"},
    {"22012", 1476, "ORA-01476: divisor is equal to zero"},
    // a root of a negative, a negative to a fraction, zero to a negative power, the logarithm of zero
    {"2201F", 1428, "ORA-01428: argument is out of range"},
    {"2201E", 1428, "ORA-01428: argument is out of range"},
    {"22001", 12899, "ORA-12899: value too large for column"},
    {"22P02", 1722, "ORA-01722: invalid number"},
    {"22008", 1841, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
    {"21000", 1427, "ORA-01427: single-row subquery returns more than one row"},
    {"42P01", 942, "ORA-00942: table or view does not exist"},
    {"42703", 904, "ORA-00904: invalid identifier"},
    {"42883", 904, "ORA-00904: invalid identifier"},
    {"42702", 918, "ORA-00918: column ambiguously defined"},
    {"42803", 979, "ORA-00979: not a GROUP BY expression"},
    {"42P20", 30483, "ORA-30483: window functions are not allowed here"},
    {"42601", 900, "ORA-00900: invalid SQL statement"},
    {"42P07", 955, "ORA-00955: name is already used by an existing object"},
    {"42710", 955, "ORA-00955: name is already used by an existing object"},
    {"42804", 932, "ORA-00932: inconsistent datatypes"},
    {"42501", 1031, "ORA-01031: insufficient privileges"},
    {"40P01", 60, "ORA-00060: deadlock detected while waiting for resource"},
    {"57014", 1013, "ORA-01013: user requested cancel of current operation"},
    {"54001", 1706, "ORA-01706: the statement nests too deep"},
};

}  // namespace

DatabaseError ServerError(const ServerFailure& f) {
    const std::string& m = f.message;
    const std::string& state = f.sqlstate;
    // The session is gone (the server ended it, or the link broke): nothing of the statement stays.
    if (f.connectionLost || state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" || state == "57P03")
        return DatabaseError("ORA-03113: a conexão com o servidor de banco de dados " + f.server + " foi perdida (" + m +
                                 "); nada da operação em curso foi gravado. Verifique o servidor e abra a conexão de novo.",
                             3113);
    if (m.rfind("ORA-", 0) == 0 && m.size() >= 9) return DatabaseError(m, std::atoi(m.c_str() + 4));
    if (state == "55P03") {
        if (Has(m, "could not obtain lock"))
            return DatabaseError("ORA-00054: o registro está bloqueado por outra sessão no servidor " + f.server +
                                     "; a consulta pediu para não esperar (NOWAIT). Tente de novo quando essa sessão terminar.",
                                 kLocked);
        const int seconds = (f.lockTimeoutMs + 999) / 1000;
        return DatabaseError("ORA-00054: o registro está bloqueado por outra sessão no servidor " + f.server + "; esperou-se " +
                                 std::to_string(seconds) + " s. Tente de novo quando essa sessão terminar.",
                             kLocked);
    }
    if (state == "25006")
        return DatabaseError("ORA-16000: a conexão com o servidor " + f.server + " é só de leitura (" + m + ").", 16000);
    // The server's texts that split one SQLSTATE in two, as the embedded engine's do.
    if (state == "23503" && m.rfind("update or delete on table", 0) == 0)
        return DatabaseError("ORA-02292: integrity constraint violated - child record found (" + m + ")", 2292);
    if (state == "22003") {
        if (Has(m, "numeric field overflow"))
            return DatabaseError("ORA-01438: value larger than specified precision allowed for this column (" + m + ")", 1438);
        return DatabaseError("ORA-01426: numeric overflow (" + m + ")", 1426);
    }
    // ---- functions: what the server's arithmetic refuses, as the embedded engine names it ----
    // no real root of a negative (SQRT, POWER to a fraction), nor zero to a negative power
    if (state == "2201F" || state == "2201E")
        return DatabaseError("ORA-01428: argument is out of range (" + m + ")", 1428);
    // a pattern the server cannot read, as the embedded engine names it
    if (state == "2201B") {
        if (Has(m, "parentheses"))
            return DatabaseError("ORA-12725: unmatched parentheses in regular expression (" + m + ")", 12725);
        if (Has(m, "brackets"))
            return DatabaseError("ORA-12726: unmatched bracket in regular expression (" + m + ")", 12726);
        if (Has(m, "braces") || Has(m, "repetition"))
            return DatabaseError("ORA-12732: invalid interval value in regular expression (" + m + ")", 12732);
        if (Has(m, "range"))
            return DatabaseError("ORA-12728: invalid range in regular expression (" + m + ")", 12728);
        if (Has(m, "character class"))
            return DatabaseError("ORA-12729: invalid character class in regular expression (" + m + ")", 12729);
        if (Has(m, "backreference"))
            return DatabaseError("ORA-12727: invalid back reference in regular expression (" + m + ")", 12727);
        return DatabaseError("ORA-12722: regular expression internal error (" + m + ")", 12722);
    }
    // the regular expressions read letters by the server's ICU collations: a server without them
    if (state == "42704" && Has(m, "collation") && Has(m, "und-x-icu"))
        return DatabaseError("ORA-03001: unimplemented feature: expressão regular num servidor sem as ordenações ICU (" + m + ")", 3001);
    // ---- end of the functions' block ----
    if (state == "42803" && Has(m, "aggregate functions are not allowed"))
        return DatabaseError("ORA-00934: group function is not allowed here (" + m + ")", 934);
    if (state == "22007" || (state == "22P02" && (Has(m, "type timestamp") || Has(m, "type date") || Has(m, "type time"))))
        return DatabaseError("ORA-01861: literal does not match format string (" + m + ")", 1861);
    // the parser's own limit on nesting, as the embedded engine's parser stack
    if (state == "42601" && Has(m, "memory exhausted"))
        return DatabaseError("ORA-01706: the statement nests too deep (" + m + ")", 1706);
    if (state == "42883" && Has(m, "operator does not exist"))
        return DatabaseError("ORA-00932: inconsistent datatypes (" + m + ")", 932);
    if (state == "42601" && Has(m, "must have the same number of columns"))
        return DatabaseError("ORA-01789: query block has incorrect number of result columns (" + m + ")", 1789);
    if (state == "42601" && (Has(m, "at or near \")\"") || Has(m, "at or near \"(\"")))
        return DatabaseError("ORA-00907: missing right parenthesis (" + m + ")", 907);
    for (const auto& k : kKnown)
        if (state == k.sqlstate) return DatabaseError(std::string(k.text) + " (" + m + ")", k.code);
    // The server's sorts and temporary files filled its disk: its own folder, not ours.
    if (state.rfind("53", 0) == 0)
        return DatabaseError("ORA-01652: o servidor " + f.server + " não tem recursos para a operação (" + m +
                                 "). Peça ao administrador do servidor que libere espaço ou memória.",
                             1652);
    return DatabaseError("ORA-00600: internal error code, arguments: [" + state + "], [" + m + "]", 600);
}

std::string OneLine(std::string s) {
    std::replace(s.begin(), s.end(), '\n', ' ');
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

}  // namespace db::postgres
