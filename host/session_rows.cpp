// Session rows: the embedded parameter table, its placeholders, and the inserts with bound values.
#include "host/session_rows.h"

#include <map>

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/query.h"
#include "host/plugin_library.h"
#include "platform/rtl/string_list.h"

// The parameter table linked into the program, read by its size rather than up to a terminating
// zero.
extern const unsigned char host_session_params[];
extern const unsigned long host_session_params_size;

namespace host {
namespace {

// Each placeholder is replaced wherever it occurs, and the search for it resumes after the
// inserted value, so a value holding the same placeholder is not replaced again; e.g.
// "${USER}@${DB}" with user u1 and database db1 gives "u1@db1".
std::string Fill(std::string text, const SessionValues& v) {
    const std::map<std::string, const std::string*> vars = {
        {"${DB}", &v.database}, {"${USER}", &v.user}, {"${PASSWORD}", &v.password}};
    for (const auto& [key, val] : vars)
        for (size_t p = text.find(key); p != std::string::npos; p = text.find(key, p + val->size()))
            text.replace(p, key.size(), *val);
    return text;
}

}  // namespace

std::vector<SessionParam> BuildSessionParams(const SessionValues& values) {
    rtl::TStringList table;
    table.SetText(std::string(reinterpret_cast<const char*>(host_session_params), host_session_params_size));
    std::vector<SessionParam> out;
    // TStringList splits the text into lines; blank lines and lines starting with '#' are skipped,
    // and each other line is read as name and value through Names and ValueFromIndex.
    for (int i = 0; i < table.Count(); ++i) {
        const std::string& line = table[i];
        if (line.empty() || line[0] == '#') continue;
        const std::string raw = table.ValueFromIndex(i);
        // Secrecy is judged from the raw template before filling, so only a row whose template
        // names ${PASSWORD} is marked, whatever the password holds.
        out.push_back({table.Names(i), Fill(raw, values), raw.find("${PASSWORD}") != std::string::npos});
    }
    // Language 0 adds no LANGUAGE row; DEFAULT COMPANY is always the last row.
    if (values.language) out.push_back({"LANGUAGE", std::to_string(values.language)});
    out.push_back({"DEFAULT COMPANY", values.company});
    return out;
}

void EnsureSessionTable(db::Connection& connection) {
    // WHERE 1 = 0 returns no rows, so the probe only tests that the table can be read; a
    // DatabaseError sends control on to create it.
    try {
        db::Query probe(&connection);
        probe.SQL().Add("SELECT COUNT(*) N FROM dravo.dravo_session WHERE 1 = 0");
        probe.Open();
        return;
    } catch (const db::DatabaseError&) {
        // not installed on this connection yet
    }
    // Per connection, as Oracle keeps it per session: the password row never reaches the file.
    connection.Execute(
        "CREATE TEMP TABLE IF NOT EXISTS \"DRAVO.DRAVO_SESSION\" (NAME VARCHAR2(100), C_VALUE VARCHAR2(4000), "
        "N_VALUE NUMBER)");
}

void SetSessionCompany(db::Connection& connection, const std::string& company) {
    db::Query q(&connection);
    q.SQL().Add("SELECT DRAVO.PERMISSAO_EMPRESA(:empresa) PERMITIDA FROM DUAL");
    // std::stod throws on a company text that is no number, before any query runs; the id is bound
    // as a float.
    q.ParamByName("empresa").SetAsFloat(std::stod(company));
    q.Open();
    // Only a result of 1 from the permission function lets the session change company.
    if (q.FieldByName("PERMITIDA").AsInteger() != 1)
        throw HostError("sem permissão para a empresa " + company +
                        ": o usuário do banco não pode vê-la (dravo.permissao_empresa); escolha outra com --company");
    // The same query object is closed and reused for the block; the parameter is bound again
    // because the text was replaced.
    q.Close();
    q.SQL().SetText("BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(:empresa); END;");
    q.ParamByName("empresa").SetAsFloat(std::stod(company));
    q.ExecSQL();
}

void WriteSessionRows(db::Connection& connection, const std::vector<SessionParam>& params) {
    // n_value is the 1-based position in params: the third parameter gets 3.
    int order = 0;
    for (const SessionParam& p : params) {
        // An empty secret is written as it is; a non-empty one goes through KeepSecret and the row
        // holds only what that returns.
        connection.Execute("INSERT INTO dravo.dravo_session (name, c_value, n_value) VALUES (:name, :c_value, :n_value)",
                           {{"name", rtl::Variant("*BDE*" + p.name)},
                            {"c_value", rtl::Variant(p.secret && !p.value.empty() ? connection.KeepSecret(p.value) : p.value)},
                            {"n_value", rtl::Variant(int32_t{++order})}});
    }
}

}  // namespace host
