// Prints what both writers make of every statement of the dialect case files and the system's SQL
// texts: the embedded engine's and the server's translation, field by field, or the error. A change
// that should leave the translations as they are is checked by comparing two dumps byte for byte.
// Usage: dialect_dump SOURCE-FOLDER > dump.txt
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "platform/db/connection.h"
#include "platform/db/connection_impl.h"
#include "platform/db/dialect/dialect.h"
#include "platform/db/dialect/write/postgres/writer.h"
#include "platform/db/dialect/write/sqlite/writer.h"
#include "platform/db/dialect/write/writer.h"
#include "tests/db/case_routines.h"
#include "tests/db/dialect_case_runner.h"

namespace {

namespace fs = std::filesystem;
using db::dialect::Translation;

template <class T>
std::string List(const std::vector<T>& v) {
    std::ostringstream s;
    for (size_t i = 0; i < v.size(); ++i) s << (i ? "," : "") << v[i];
    return s.str();
}

template <class T>
std::string Lists(const std::vector<std::vector<T>>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ";" : "") + List(v[i]);
    return s;
}

std::string Types(const std::vector<db::FieldType>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += std::string(i ? "," : "") + db::FieldTypeName(v[i]);
    return s;
}

void Print(std::ostream& out, const Translation& t) {
    out << "  kind " << static_cast<int>(t.kind) << (t.ddl ? " ddl" : "") << "\n";
    if (!t.sql.empty()) out << "  sql " << t.sql << "\n";
    out << "  params " << List(t.params) << "\n";
    out << "  dates " << List(t.dateColumns) << " quoted " << List(t.quotedNames) << "\n";
    out << "  dateif " << Lists(t.dateIfParams) << " masks " << Lists(t.dateIfMasks) << " floats " << Lists(t.floatIfMasks) << "\n";
    out << "  types " << Types(t.fieldTypes) << " textbinds " << List(t.textBinds) << "\n";
    if (!t.fallback.empty()) out << "  fallback " << t.fallback << "\n";
    for (const auto& s : t.steps) {
        out << "  step assign " << s.assignTo << " counts " << s.counts << " textbinds " << List(s.textBinds) << "\n";
        if (!s.sql.empty()) out << "    sql " << s.sql << "\n";
        if (!s.call.name.empty())
            out << "    call " << s.call.name << " out " << List(s.call.outParam) << " args " << List(s.call.argSql) << "\n";
    }
    if (t.kind == Translation::Kind::SetRole) out << "  role " << t.role << " / " << t.password << "\n";
}

// The catalog the connection gives its own translations: its registry and its engine's columns.
db::dialect::Catalog CatalogOf(db::Connection& c) {
    auto& im = db::ConnectionAccess::Of(c);
    db::dialect::Catalog cat;
    cat.routine = [&im](const std::string& name, std::string& engineName) {
        const db::Routine* r = im.registry->Find(name);
        if (!r) return db::dialect::Catalog::Kind::None;
        engineName = r->engineName;
        return r->kind;
    };
    cat.declType = [&im](const std::string& table, const std::string& column) { return im.engine->ColumnDeclType(table, column); };
    cat.columns = [&im](const std::string& table) { return im.engine->TableColumns(table); };
    return cat;
}

// One statement through both writers, then run on the embedded connection when `run` (its errors
// are part of the dump: a later statement reads the tables an earlier one made).
void Statement(std::ostream& out, db::Connection& c, const std::string& sql, bool run) {
    out << "statement " << sql << "\n";
    const auto cat = CatalogOf(c);
    const db::dialect::write::Writer* writers[] = {&db::dialect::write::sqlite::SqliteWriter(), &db::dialect::write::postgres::PgWriter()};
    const char* names[] = {"embedded", "server"};
    for (int w = 0; w < 2; ++w) {
        out << " " << names[w] << "\n";
        try {
            Print(out, db::dialect::Translate(sql, cat, *writers[w]));
        } catch (const std::exception& e) {
            out << "  error " << e.what() << "\n";
        }
    }
    if (!run) return;
    try {
        c.Execute(sql);
    } catch (const std::exception& e) {
        out << " run error " << e.what() << "\n";
    }
}

void Case(std::ostream& out, db::Connection& c, const dbtest::SqlCaseFile& file, const dbtest::SqlCase& k) {
    out << "case " << k.name << "\n";
    for (const auto& f : k.fixtures) {
        auto it = file.fixtures.find(f);
        if (it == file.fixtures.end()) continue;
        for (const auto& s : it->second) Statement(out, c, s, true);
    }
    for (const auto& s : k.setup) Statement(out, c, s, true);
    for (const auto& s : k.exec) Statement(out, c, s, true);
    if (!k.query.empty()) Statement(out, c, k.query, false);
    for (const auto& st : k.steps)
        if (!st.sql.empty()) Statement(out, c, st.sql, st.kind == dbtest::SessionStep::Kind::Exec);
    for (const auto& s : k.teardown) Statement(out, c, s, true);
}

std::vector<fs::path> TextFiles(const fs::path& dir) {
    std::vector<fs::path> paths;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".txt" && e.path().filename() != "CMakeLists.txt") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dialect_dump SOURCE-FOLDER\n");
        return 2;
    }
    const fs::path source = argv[1];
    std::ostream& out = std::cout;
    // The dialect cases: each on a fresh connection with the cases' routines, as their suite runs them.
    for (const auto& p : TextFiles(source / "tests/db/dialect_cases")) {
        const auto file = dbtest::LoadSqlCases(p.string());
        out << "file " << p.filename().string() << "\n";
        for (const auto& k : file.cases) {
            auto c = db::Connection::Open(":memory:");
            dbtest::InstallCaseRoutines(*c);
            Case(out, *c, file, k);
        }
    }
    // The SQL texts over one seeded schema, each case's writes rolled back after it.
    auto seeded = db::Connection::Open(":memory:");
    erpdb::DemoOptions o;
    o.items = 300;
    erpdb::SeedDemo(*seeded, o);
    erpdb::Install(*seeded);
    for (const auto& p : TextFiles(source / "tests/sqltexts")) {
        const auto file = dbtest::LoadSqlCases(p.string());
        out << "file " << p.filename().string() << "\n";
        for (const auto& k : file.cases) {
            seeded->StartTransaction();
            Case(out, *seeded, file, k);
            seeded->Rollback();
        }
    }
    return 0;
}
