// A bulk load on the server: rows written in the server's COPY text form and sent by COPY ... FROM
// STDIN, a few megabytes at a time, each batch one statement of the session's transaction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/bulk_row.h"
#include "platform/db/engine.h"

namespace db::postgres {

class PostgresEngine;

class PostgresCopy : public BulkSink {
public:
    // The table's columns are read from the catalog: a date column takes a day number, a bytea
    // column raw bytes, every other one the value's text, which the server reads by its type.
    PostgresCopy(PostgresEngine& engine, const std::string& table, const std::vector<std::string>& columns);
    ~PostgresCopy() override = default;  // rows not yet sent are dropped

    void Null() override;
    void Int(int64_t v) override;
    void Float(double v) override;
    void Text(std::string_view v) override;
    void Blob(std::string_view bytes) override;
    void EndRow() override;
    void Finish() override;

    // Bytes of rows kept before a batch is sent.
    static constexpr size_t kBatchBytes = size_t{4} << 20;

private:
    enum class Kind : unsigned char { Date, Bytes, Other };
    void Separate();  // the column's separator, and its kind
    void Send();      // the rows kept so far, as one COPY
    PostgresEngine& engine_;
    std::weak_ptr<int> engineAlive_;
    std::string command_;
    std::vector<Kind> kinds_;
    BulkRow row_;
    Kind kind_ = Kind::Other;
    std::string batch_;
};

// A value in the COPY text form: backslash, tab, newline and carriage return escaped.
void AppendCopyText(std::string& out, std::string_view text);

}  // namespace db::postgres
