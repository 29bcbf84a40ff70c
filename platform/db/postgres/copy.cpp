// Bulk loads on the server by COPY in the text form: a tab between values, a newline after each
// row, \N for NULL, and backslash, tab, newline and carriage return escaped inside a value.
#include "platform/db/postgres/copy.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/db/ascii.h"
#include "platform/db/connection.h"
#include "platform/db/dialect/write/postgres/writer.h"
#include "platform/db/errors.h"
#include "platform/db/postgres/errors.h"
#include "platform/db/postgres/engine.h"
#include "platform/db/postgres/values.h"

namespace db::postgres {

namespace {

// The pieces a batch goes to the server in.
constexpr size_t kChunkBytes = size_t{256} << 10;

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void AppendCopyText(std::string& out, std::string_view text) {
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char* escape = c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
        if (!escape) continue;
        out.append(text.substr(from, i - from));
        out.append(escape);
        from = i + 1;
    }
    out.append(text.substr(from));
}

PostgresCopy::PostgresCopy(PostgresEngine& engine, const std::string& table, const std::vector<std::string>& columns)
    : engine_(engine), engineAlive_(engine.alive_), row_(table, static_cast<int>(columns.size())) {
    if (columns.empty()) throw DatabaseError("Carga de " + table + " sem colunas.");
    const std::string relation = dialect::write::postgres::PgTableName(ValidateIdentifier(table));
    // the column types straight from the table's own catalog rows: one light query per load
    PGresult* r = engine.QueryResult(
        "SELECT upper(a.attname), a.atttypid FROM pg_catalog.pg_attribute a WHERE a.attrelid = "
        "pg_catalog.to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped",
        {relation});
    std::vector<std::pair<std::string, unsigned>> known;
    for (int i = 0; i < PQntuples(r); ++i)
        known.emplace_back(PQgetvalue(r, i, 0), static_cast<unsigned>(std::strtoul(PQgetvalue(r, i, 1), nullptr, 10)));
    PQclear(r);
    if (known.empty()) throw DatabaseError("ORA-00942: a tabela ou visão não existe (" + table + ")", 942);
    std::string names;
    for (const auto& c : columns) {
        const std::string up = detail::Upper(ValidateIdentifier(c));
        auto it = std::find_if(known.begin(), known.end(), [&](const auto& k) { return k.first == up; });
        if (it == known.end()) throw DatabaseError("ORA-00904: \"" + up + "\": invalid identifier (" + table + ")", 904);
        kinds_.push_back(IsDateType(it->second) ? Kind::Date : it->second == kBytea ? Kind::Bytes : Kind::Other);
        names += (names.empty() ? "" : ", ") + Lower(c);
    }
    command_ = "COPY " + relation + " (" + names + ") FROM STDIN";
}

void PostgresCopy::Separate() {
    const int col = row_.Next();
    if (col) batch_ += '\t';
    kind_ = kinds_[static_cast<size_t>(col)];
}

void PostgresCopy::Null() {
    Separate();
    batch_ += "\\N";
}

void PostgresCopy::Int(int64_t v) {
    Separate();
    batch_ += kind_ == Kind::Date ? DayNumberText(static_cast<double>(v)) : std::to_string(v);
}

// A number is written as the shortest text that reads back to it, so the server's numeric holds
// the very decimal the double stands for; a date's day number as the server's timestamp.
void PostgresCopy::Float(double v) {
    Separate();
    batch_ += kind_ == Kind::Date ? DayNumberText(v) : FloatText(v);
}

void PostgresCopy::Text(std::string_view v) {
    Separate();
    if (kind_ == Kind::Bytes) AppendCopyText(batch_, EncodeBytea(v));
    else AppendCopyText(batch_, v);
}

void PostgresCopy::Blob(std::string_view bytes) {
    Separate();
    if (kind_ == Kind::Bytes) AppendCopyText(batch_, EncodeBytea(bytes));
    else AppendCopyText(batch_, bytes);
}

void PostgresCopy::EndRow() {
    row_.End();
    batch_ += '\n';
    if (batch_.size() >= kBatchBytes) Send();
}

void PostgresCopy::Finish() {
    if (row_.Partial()) row_.End();
    Send();
}

void PostgresCopy::Send() {
    if (batch_.empty()) return;
    if (engineAlive_.expired())
        throw DatabaseError("ORA-03114: sem conexão com o banco de dados (a carga sobreviveu à sua conexão)", 3114);
    PostgresEngine& e = engine_;
    e.BeforeStatement(true);
    e.savepointFresh_ = false;
    ++e.statements_;
    PGconn* conn = e.conn_;
    PGresult* start = PQexec(conn, command_.c_str());
    if (PQresultStatus(start) != PGRES_COPY_IN) e.Fail(start);
    PQclear(start);
    bool sent = true;
    for (size_t at = 0; sent && at < batch_.size(); at += kChunkBytes)
        sent = PQputCopyData(conn, batch_.data() + at, static_cast<int>(std::min(kChunkBytes, batch_.size() - at))) == 1;
    batch_.clear();
    // a batch cut short is ended with an error, so the server keeps none of its rows
    sent = PQputCopyEnd(conn, sent ? nullptr : "carga interrompida") == 1 && sent;
    PGresult* done = nullptr;
    while (PGresult* r = PQgetResult(conn)) {
        const bool again = PQresultStatus(r) == PGRES_COPY_IN;
        if (!done) done = r;
        else PQclear(r);
        if (again) break;  // the end was not taken: the connection is gone
    }
    if (!sent || !done || PQresultStatus(done) != PGRES_COMMAND_OK) {
        // the server's context names the line and the column of the value it refused
        const char* where = done ? PQresultErrorField(done, PG_DIAG_CONTEXT) : nullptr;
        const std::string context = where ? where : "";
        if (done && PQresultStatus(done) != PGRES_FATAL_ERROR) {
            PQclear(done);
            done = nullptr;
        }
        try {
            e.Fail(done);
        } catch (const DatabaseError& failed) {
            if (context.empty()) throw;
            throw DatabaseError(std::string(failed.what()) + " (" + OneLine(context) + ")", failed.Code());
        }
    }
    e.changes_ = std::atoll(PQcmdTuples(done));
    e.totalChanges_ += e.changes_;
    ++e.anyChange_;
    PQclear(done);
}

std::unique_ptr<BulkSink> PostgresEngine::BulkLoad(const std::string& table, const std::vector<std::string>& columns) {
    return std::make_unique<PostgresCopy>(*this, table, columns);
}

}  // namespace db::postgres
