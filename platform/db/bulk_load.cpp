// The bulk load every engine has: one prepared INSERT, bound value by value and run once per row.
#include <string>
#include <vector>

#include "platform/db/bulk_row.h"
#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/errors.h"

namespace db {
namespace {

class InsertSink : public BulkSink {
public:
    InsertSink(Engine& engine, const std::string& table, const std::vector<std::string>& columns)
        : row_(table, static_cast<int>(columns.size())) {
        if (columns.empty()) throw DatabaseError("Carga de " + table + " sem colunas.");
        std::string names, marks;
        for (const auto& c : columns) {
            names += (names.empty() ? "" : ",") + ValidateIdentifier(c);
            marks += marks.empty() ? "?" : ",?";
        }
        st_ = engine.Prepare("INSERT INTO \"" + ValidateIdentifier(table) + "\" (" + names + ") VALUES (" + marks + ")");
    }
    void Null() override { st_->BindNull(Next()); }
    void Int(int64_t v) override { st_->BindInt(Next(), v); }
    void Float(double v) override { st_->BindFloat(Next(), v); }
    void Text(std::string_view v) override { st_->BindText(Next(), v); }
    void Blob(std::string_view bytes) override { st_->BindBlob(Next(), std::string(bytes)); }
    void EndRow() override {
        row_.End();
        st_->Step();
        st_->Reset();
    }
    void Finish() override {
        if (row_.Partial()) row_.End();
    }

private:
    int Next() { return row_.Next() + 1; }
    BulkRow row_;
    std::unique_ptr<Statement> st_;
};

}  // namespace

std::unique_ptr<BulkSink> Engine::BulkLoad(const std::string& table, const std::vector<std::string>& columns) {
    return std::make_unique<InsertSink>(*this, table, columns);
}

}  // namespace db
