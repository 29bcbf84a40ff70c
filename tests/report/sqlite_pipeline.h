// Fixture data for the engine tests: rows fetched from an SQLite statement into a pipeline, so a
// layout runs over real query results with the field types SQLite reports.
#pragma once

#include <sqlite3.h>

#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/report/pipeline.h"
#include "platform/rtl/formats.h"

namespace fixture {

// Uppercases each byte through std::toupper, casting to unsigned char first so bytes above 127 are
// valid arguments. Column names are stored uppercased and lookups pass through here too, so field
// names match regardless of case.
inline std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class Db {
public:
    // Each Db is its own empty in-memory database; it is closed when the object is destroyed.
    Db() {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("sqlite open");
    }
    ~Db() { sqlite3_close(db_); }
    // Runs one or more statements without a row callback. The message is copied before
    // sqlite3_free releases it; when SQLite gives no message, the thrown text is "?".
    void Exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string m = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(m);
        }
    }
    sqlite3* Handle() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Columns whose name ends in "DATA" hold day numbers and read as dates.
class SqlitePipeline : public report::Pipeline {
public:
    // Keeps a reference to db, so the Db must outlive the pipeline.
    SqlitePipeline(Db& db, std::string sql) : db_(db), sql_(std::move(sql)) {}
    // Marks the pipeline inactive, so the next Open(false) runs the new query.
    void SetSql(std::string sql) {
        sql_ = std::move(sql);
        active_ = false;
    }
    void Close() { active_ = false; }
    void Reopen() {
        active_ = false;
        Open(false);
    }
    // Counts the times the query actually ran, so tests can see whether an Open fetched again.
    int opens = 0;

    // A call while already active is skipped unless reopen is set. Otherwise every row of the
    // query is fetched into memory at once, after the names and rows are cleared.
    void Open(bool reopen) override {
        if (active_ && !reopen) return;
        ++opens;
        names_.clear();
        rows_.clear();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_.Handle(), sql_.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_.Handle()));
        int n = sqlite3_column_count(st);
        for (int i = 0; i < n; ++i) names_.push_back(Upper(sqlite3_column_name(st, i)));
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<rtl::Variant> row;
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(st, i)) {
                    case SQLITE_INTEGER: row.emplace_back(static_cast<int32_t>(sqlite3_column_int64(st, i))); break;
                    case SQLITE_FLOAT:
                        // Only floating values can become dates. In a column such as "VENCDATA",
                        // 45000.0 reads as a date but 45000 stays an Integer.
                        row.push_back(IsDate(i) ? rtl::Variant::FromDate(sqlite3_column_double(st, i))
                                                : rtl::Variant(sqlite3_column_double(st, i)));
                        break;
                    case SQLITE_NULL: row.push_back(rtl::Variant::Null()); break;
                    // Covers TEXT and BLOB columns; both are read as text.
                    default:
                        row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
                }
            }
            rows_.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        active_ = true;
        // Record numbers start at 1; 0 means there is no current row, as after a query with no
        // results.
        rec_ = rows_.empty() ? 0 : 1;
    }
    bool Active() const override { return active_; }
    // Reports 0 while inactive, even if rows from an earlier run are still held.
    int RecordCount() const override { return active_ ? static_cast<int>(rows_.size()) : 0; }
    int RecNo() const override { return rec_; }
    // No range check here; Value answers Null for any number outside 1..rows.
    void MoveTo(int r) override { rec_ = r; }
    bool HasField(const std::string& n) const override { return Index(n) >= 0; }
    // The type comes from the value in the current row. A NULL, or no current row, reports String,
    // so the same field can change type from row to row.
    db::FieldType TypeOf(const std::string& n) const override {
        rtl::Variant v = Value(n);
        if (v.Type() == rtl::varDate) return db::FieldType::Date;
        if (v.Type() == rtl::varInteger) return db::FieldType::Integer;
        if (v.Type() == rtl::varDouble) return db::FieldType::Float;
        return db::FieldType::String;
    }
    rtl::Variant Value(const std::string& n) const override {
        int i = Index(n);
        if (i < 0 || rec_ < 1 || rec_ > static_cast<int>(rows_.size())) return rtl::Variant::Null();
        return rows_[static_cast<size_t>(rec_ - 1)][static_cast<size_t>(i)];
    }
    std::string Text(const std::string& n) const override {
        rtl::Variant v = Value(n);
        // Dates are written as dd/mm/yyyy; Null or empty values give an empty string.
        if (v.Type() == rtl::varDate) return rtl::FormatDateTime("dd/mm/yyyy", v.ToDate());
        return v.IsNullOrEmpty() ? std::string() : v.ToString();
    }
    std::string Blob(const std::string& n) const override { return Text(n); }
    std::string UserName() const override { return "DRAVO"; }

private:
    // True when the stored name ends in "DATA": "VENCDATA" qualifies, "DATAX" does not. Since
    // names are uppercased, a lowercase "data" suffix in the SQL also counts.
    bool IsDate(int i) const { return names_[static_cast<size_t>(i)].size() >= 4 && names_[static_cast<size_t>(i)].rfind("DATA") == names_[static_cast<size_t>(i)].size() - 4; }
    // A linear search on the uppercased name. With duplicate column names the first one wins; an
    // unknown name gives -1.
    int Index(const std::string& n) const {
        std::string u = Upper(n);
        for (size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == u) return static_cast<int>(i);
        return -1;
    }
    Db& db_;
    std::string sql_;
    bool active_ = false;
    int rec_ = 0;
    std::vector<std::string> names_;
    std::vector<std::vector<rtl::Variant>> rows_;
};

}  // namespace fixture
