// Access to the embedded schema scripts, and the script runner the bulk loader and the installer share.
#include "erpdb/schema.h"

#include <string>

#include "platform/db/engine.h"

#include "platform/rtl/exception.h"

// Each embedded file arrives as a byte array and a separate length, both defined outside this
// translation unit. The views below take their length from the paired size, so no terminating zero
// byte is needed or relied on.
extern const unsigned char erpdb_schema_sql[];
extern const unsigned long erpdb_schema_sql_size;
extern const unsigned char erpdb_indexes_sql[];
extern const unsigned long erpdb_indexes_sql_size;
extern const unsigned char erpdb_session_sql[];
extern const unsigned long erpdb_session_sql_size;
extern const unsigned char erpdb_demo_masters_sql[];
extern const unsigned long erpdb_demo_masters_sql_size;
extern const unsigned char erpdb_mensagens_erro_tsv[];
extern const unsigned long erpdb_mensagens_erro_tsv_size;
extern const unsigned char erpdb_server_nomes_tsv[];
extern const unsigned long erpdb_server_nomes_tsv_size;
extern const unsigned char erpdb_server_funcoes_sql[];
extern const unsigned long erpdb_server_funcoes_sql_size;
extern const unsigned char erpdb_server_papel_sql[];
extern const unsigned long erpdb_server_papel_sql_size;

namespace erpdb {
namespace {
// Wraps the bytes as characters without copying. The view points into an array with static
// storage, so a returned view stays valid for the whole program.
std::string_view View(const unsigned char* p, unsigned long n) {
    return {reinterpret_cast<const char*>(p), static_cast<size_t>(n)};
}
}  // namespace

std::string_view SchemaSql() { return View(erpdb_schema_sql, erpdb_schema_sql_size); }
std::string_view IndexSql() { return View(erpdb_indexes_sql, erpdb_indexes_sql_size); }
std::string_view SessionSql() { return View(erpdb_session_sql, erpdb_session_sql_size); }
std::string_view DemoMastersSql() { return View(erpdb_demo_masters_sql, erpdb_demo_masters_sql_size); }
std::string_view ErrorMessageRules() { return View(erpdb_mensagens_erro_tsv, erpdb_mensagens_erro_tsv_size); }
std::string_view ServerNamesTsv() { return View(erpdb_server_nomes_tsv, erpdb_server_nomes_tsv_size); }
std::string_view ServerFunctionsSql() { return View(erpdb_server_funcoes_sql, erpdb_server_funcoes_sql_size); }
std::string_view ServerRoleSql() { return View(erpdb_server_papel_sql, erpdb_server_papel_sql_size); }

// Splits on '\n', drops one trailing '\r' so CRLF files read the same, and skips empty and '#'
// lines. It then splits on every tab, with no trimming or quoting. For example,
// "a\tb\r\n#x\n\nc\t" gives the rows {"a","b"} and {"c",""}. A last line without a newline is
// still read.
std::vector<std::vector<std::string>> TsvRows(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // At npos the remaining text becomes empty, so this line is the last one read.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        for (size_t tab; (tab = line.find('\t')) != std::string_view::npos; line.remove_prefix(tab + 1))
            cols.emplace_back(line.substr(0, tab));
        cols.emplace_back(line);
        rows.push_back(std::move(cols));
    }
    return rows;
}

// The view is copied into a std::string for Exec. Any std::exception from the engine is rethrown
// as rtl::Exception with the schema-creation prefix, whichever script was run. Other exception
// types pass through unchanged.
void ExecScript(db::Engine& engine, std::string_view sql) {
    try {
        engine.Exec(std::string(sql));
    } catch (const std::exception& e) {
        throw rtl::Exception(std::string("Erro ao criar o esquema do banco: ") + e.what());
    }
}

}  // namespace erpdb
