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
    {"23505", 1, "ORA-00001: restrição de unicidade violada"},
    {"23502", 1400, "ORA-01400: não é possível inserir NULL"},
    {"23503", 2291, "ORA-02291: restrição de integridade violada - chave mãe não encontrada"},
    {"23514", 2290, "ORA-02290: restrição de verificação violada"},
    {"22012", 1476, "ORA-01476: o divisor é igual a zero"},
    // a root of a negative, a negative to a fraction, zero to a negative power, the logarithm of zero
    {"2201F", 1428, "ORA-01428: argumento fora do intervalo"},
    {"2201E", 1428, "ORA-01428: argumento fora do intervalo"},
    {"22001", 12899, "ORA-12899: valor grande demais para a coluna"},
    {"22P02", 1722, "ORA-01722: número inválido"},
    {"22008", 1841, "ORA-01841: o ano (completo) deve estar entre -4713 e +9999 e não ser 0"},
    {"21000", 1427, "ORA-01427: a subconsulta de uma só linha devolve mais de uma linha"},
    {"42P01", 942, "ORA-00942: a tabela ou visão não existe"},
    {"42703", 904, "ORA-00904: identificador inválido"},
    {"42883", 904, "ORA-00904: identificador inválido"},
    {"42702", 918, "ORA-00918: coluna definida de forma ambígua"},
    {"42803", 979, "ORA-00979: não é uma expressão do GROUP BY"},
    {"42P20", 30483, "ORA-30483: funções analíticas não são permitidas aqui"},
    {"42601", 900, "ORA-00900: comando SQL inválido"},
    {"42P07", 955, "ORA-00955: o nome já é usado por um objeto existente"},
    {"42710", 955, "ORA-00955: o nome já é usado por um objeto existente"},
    {"42804", 932, "ORA-00932: tipos de dados inconsistentes"},
    {"42501", 1031, "ORA-01031: privilégios insuficientes"},
    {"40P01", 60, "ORA-00060: impasse (deadlock) detectado durante a espera por um recurso"},
    {"54001", 1706, "ORA-01706: o comando tem aninhamento profundo demais"},
};

}  // namespace

DatabaseError ServerError(const ServerFailure& f) {
    const std::string& m = f.message;
    const std::string& state = f.sqlstate;
    // The server's own time limits: the server ended the work, not the user; the setting is named.
    if (state == "25P03" || Has(m, "idle-in-transaction timeout"))
        return DatabaseError("ORA-02396: o servidor de banco de dados " + f.server +
                                 " encerrou a sessão, parada dentro de uma transação além do seu tempo limite "
                                 "(idle_in_transaction_session_timeout); nada da transação foi gravado. Abra a conexão de novo.",
                             2396);
    if (state == "57P05" || Has(m, "idle-session timeout"))
        return DatabaseError("ORA-02396: o servidor de banco de dados " + f.server +
                                 " encerrou a sessão, parada além do seu tempo limite (idle_session_timeout). Abra a conexão de novo.",
                             2396);
    if (state == "57014" && Has(m, "statement timeout"))
        return DatabaseError("ORA-00040: o servidor de banco de dados " + f.server +
                                 " encerrou o comando ao fim do seu tempo limite (statement_timeout); nada do comando foi gravado. "
                                 "Peça ao administrador do servidor um tempo maior, ou restrinja os filtros.",
                             40);
    if (state == "57014")
        return DatabaseError("ORA-01013: a operação em curso foi cancelada a pedido (" + m + ")", 1013);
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
        return DatabaseError("ORA-02292: restrição de integridade violada - há registro filho (" + m + ")", 2292);
    if (state == "22003") {
        if (Has(m, "numeric field overflow"))
            return DatabaseError("ORA-01438: valor maior que a precisão permitida para esta coluna (" + m + ")", 1438);
        return DatabaseError("ORA-01426: estouro numérico (" + m + ")", 1426);
    }
    // ---- functions: what the server's arithmetic refuses, as the embedded engine names it ----
    // no real root of a negative (SQRT, POWER to a fraction), nor zero to a negative power
    if (state == "2201F" || state == "2201E")
        return DatabaseError("ORA-01428: argumento fora do intervalo (" + m + ")", 1428);
    // a pattern the server cannot read, as the embedded engine names it
    if (state == "2201B") {
        if (Has(m, "parentheses"))
            return DatabaseError("ORA-12725: parênteses sem par na expressão regular (" + m + ")", 12725);
        if (Has(m, "brackets"))
            return DatabaseError("ORA-12726: colchete sem par na expressão regular (" + m + ")", 12726);
        if (Has(m, "braces") || Has(m, "repetition"))
            return DatabaseError("ORA-12732: intervalo de repetição inválido na expressão regular (" + m + ")", 12732);
        if (Has(m, "range"))
            return DatabaseError("ORA-12728: faixa inválida na expressão regular (" + m + ")", 12728);
        if (Has(m, "character class"))
            return DatabaseError("ORA-12729: classe de caracteres inválida na expressão regular (" + m + ")", 12729);
        if (Has(m, "backreference"))
            return DatabaseError("ORA-12727: referência anterior inválida na expressão regular (" + m + ")", 12727);
        return DatabaseError("ORA-12722: erro interno da expressão regular (" + m + ")", 12722);
    }
    // the regular expressions read letters by the server's ICU collations: a server without them
    if (state == "42704" && Has(m, "collation") && Has(m, "und-x-icu"))
        return DatabaseError("ORA-03001: recurso não implementado: expressão regular num servidor sem as ordenações ICU (" + m + ")", 3001);
    // ---- end of the functions' block ----
    if (state == "42803" && Has(m, "aggregate functions are not allowed"))
        return DatabaseError("ORA-00934: função de grupo não é permitida aqui (" + m + ")", 934);
    if (state == "22007" || (state == "22P02" && (Has(m, "type timestamp") || Has(m, "type date") || Has(m, "type time"))))
        return DatabaseError("ORA-01861: o literal não corresponde à máscara de formato (" + m + ")", 1861);
    // the parser's own limit on nesting, as the embedded engine's parser stack
    if (state == "42601" && Has(m, "memory exhausted"))
        return DatabaseError("ORA-01706: o comando tem aninhamento profundo demais (" + m + ")", 1706);
    if (state == "42883" && Has(m, "operator does not exist"))
        return DatabaseError("ORA-00932: tipos de dados inconsistentes (" + m + ")", 932);
    if (state == "42601" && Has(m, "must have the same number of columns"))
        return DatabaseError("ORA-01789: o bloco da consulta tem um número incorreto de colunas de resultado (" + m + ")", 1789);
    if (state == "42601" && (Has(m, "at or near \")\"") || Has(m, "at or near \"(\"")))
        return DatabaseError("ORA-00907: falta o parêntese direito (" + m + ")", 907);
    for (const auto& k : kKnown)
        if (state == k.sqlstate) return DatabaseError(std::string(k.text) + " (" + m + ")", k.code);
    // The server's sorts and temporary files filled its disk: its own folder, not ours.
    if (state.rfind("53", 0) == 0)
        return DatabaseError("ORA-01652: o servidor " + f.server + " não tem recursos para a operação (" + m +
                                 "). Peça ao administrador do servidor que libere espaço ou memória.",
                             1652);
    return DatabaseError("ORA-00600: código de erro interno, argumentos: [" + state + "], [" + m + "]", 600);
}

std::string OneLine(std::string s) {
    std::replace(s.begin(), s.end(), '\n', ' ');
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

}  // namespace db::postgres
