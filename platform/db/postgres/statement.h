// A statement prepared on the server: its binds as parameters in the server's text form, its rows
// read one at a time as they arrive, each value in the kinds the embedded engine gives.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/engine.h"

struct pg_result;

namespace db::postgres {

class PostgresEngine;

class PostgresStatement : public Statement {
public:
    PostgresStatement(PostgresEngine& engine, std::string name, pg_result* description, bool readOnly, bool updates);
    ~PostgresStatement() override;

    int ParamCount() const override { return static_cast<int>(params_.size()); }
    void Bind(int pos, const rtl::Variant& v) override;
    void BindBlob(int pos, const std::string& bytes) override;
    void BindNull(int pos) override { Param(pos).reset(); }
    void BindInt(int pos, int64_t v) override;
    void BindFloat(int pos, double v) override;
    void BindText(int pos, std::string_view v) override { Param(pos) = std::string(v); }
    void ClearBindings() override;
    bool Step() override;
    void Reset() override;
    int ColumnCount() const override { return columns_; }
    std::string ColumnName(int col) const override;
    std::string ColumnDeclType(int col) const override;
    StorageKind ColumnKind(int col) const override;
    int64_t ColumnInt(int col) const override { return Read(col).AsInt(); }
    double ColumnFloat(int col) const override { return Read(col).AsDouble(); }
    std::string ColumnText(int col) const override { return std::string(ColumnView(col)); }
    std::string_view ColumnView(int col) const override;
    Value ColumnValue(int col) const override { return Read(col); }
    void RowValues(Value* out, int count) const override;
    bool ReadOnly() const override { return readOnly_; }

    // Another statement is about to run: the rows still on their way are read into this one.
    void Drain();

private:
    std::optional<std::string>& Param(int pos);
    Value Read(int col) const;
    Value ReadCell(int col) const;  // of the current row, `col` in range
    pg_result* NextResult();  // the next of the statement's results, read or already drained
    void Finish();            // the rest of the statement's results read and dropped
    PostgresEngine& engine_;
    std::weak_ptr<int> engineAlive_;
    std::string name_;
    pg_result* description_;
    bool readOnly_;
    bool updates_;  // an UPDATE: a NULL into a NOT NULL column is ORA-01407
    int columns_ = 0;
    std::vector<unsigned> types_;
    std::vector<std::optional<std::string>> params_;
    std::vector<unsigned> paramTypes_;  // as the server read the statement
    bool running_ = false;     // sent, and its last result not yet read
    pg_result* row_ = nullptr;  // the current row
    std::deque<pg_result*> drained_;
    mutable std::vector<std::string> text_;  // per column: a number written out, bytea decoded
};

}  // namespace db::postgres
