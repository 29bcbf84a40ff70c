// The bulk load every engine has: one prepared INSERT, bound value by value and run once per row,
// each value held to its column's declaration as a statement's write is (a server's load is its own).
#include <string>
#include <vector>

#include "platform/db/ascii.h"
#include "platform/db/bulk_row.h"
#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/errors.h"
#include "platform/db/oracle/column_fit.h"
#include "platform/db/oracle/nls.h"

namespace db {
namespace {

// Each value call takes the next column from row_, checks the value against that column's declared
// type and binds it at the 1-based parameter; EndRow checks the row is complete, runs the insert
// and resets the statement for the next row.
class InsertSink : public BulkSink {
public:
    InsertSink(Engine& engine, const std::string& table, const std::vector<std::string>& columns)
        : row_(table, static_cast<int>(columns.size())) {
        // An empty column list is refused before any statement is prepared.
        if (columns.empty()) throw DatabaseError("Carga de " + table + " sem colunas.");
        std::string names, marks;
        for (const auto& c : columns) {
            // Every name passes ValidateIdentifier, which throws ORA-00904 on a bad one, because
            // names are pasted into the SQL text; the table is quoted, the columns are not.
            names += (names.empty() ? "" : ",") + ValidateIdentifier(c);
            marks += marks.empty() ? "?" : ",?";
        }
        st_ = engine.Prepare("INSERT INTO \"" + ValidateIdentifier(table) + "\" (" + names + ") VALUES (" + marks + ")");
        for (const auto& c : columns) {
            // Declared types are read once per column here, so checking a value needs no catalog
            // lookup.
            declared_.push_back(oracle::ParseDeclaredType(detail::Upper(engine.ColumnDeclType(table, c))));
            names_.push_back(table + "." + detail::Upper(c));
        }
    }
    void Null() override { st_->BindNull(Next() + 1); }
    void Int(int64_t v) override {
        const int at = Next();
        // An integer is checked as a double against the column's declared number type; a fault
        // throws with code 1438.
        Refuse(oracle::NumberFault(static_cast<double>(v), declared_[static_cast<size_t>(at)], names_[static_cast<size_t>(at)]), 1438);
        st_->BindInt(at + 1, v);
    }
    void Float(double v) override {
        const int at = Next();
        const oracle::DeclaredType& d = declared_[static_cast<size_t>(at)];
        // Only a NUMBER column with a declared size is checked, after rounding to its scale as
        // storage would: with scale 2, 99.996 is checked as 100.00, while the unrounded value is
        // what gets bound.
        if (d.kind == oracle::DeclaredType::Number && d.size > 0)
            Refuse(oracle::NumberFault(oracle::RoundHalfAway(v, d.scale), d, names_[static_cast<size_t>(at)]), 1438);
        st_->BindFloat(at + 1, v);
    }
    void Text(std::string_view v) override {
        const int at = Next();
        const oracle::DeclaredType& d = declared_[static_cast<size_t>(at)];
        // Only a text column checks the value, with code 12899 on a fault; other columns bind it
        // unchecked.
        if (d.kind == oracle::DeclaredType::Text) Refuse(oracle::TextFault(v, d, names_[static_cast<size_t>(at)]), 12899);
        st_->BindText(at + 1, v);
    }
    void Blob(std::string_view bytes) override { st_->BindBlob(Next() + 1, std::string(bytes)); }
    void EndRow() override {
        // End throws ORA-00947 before the insert runs when a value is missing, so a short row
        // never reaches the table.
        row_.End();
        st_->Step();
        st_->Reset();
    }
    void Finish() override {
        // A row left partly filled is passed to End, which throws the not-enough-values error
        // instead of dropping it.
        if (row_.Partial()) row_.End();
    }

private:
    int Next() { return row_.Next(); }
    static void Refuse(const std::string& fault, int code) {
        // A fault text starting with ORA-00911 keeps code 911; any other fault takes the code the
        // caller gives.
        if (!fault.empty()) throw DatabaseError(fault, fault.rfind("ORA-00911", 0) == 0 ? 911 : code);
    }
    BulkRow row_;
    std::vector<oracle::DeclaredType> declared_;
    std::vector<std::string> names_;  // TABLE.COLUMN, as the refusals name them
    std::unique_ptr<Statement> st_;
};

}  // namespace

std::unique_ptr<BulkSink> Engine::BulkLoad(const std::string& table, const std::vector<std::string>& columns) {
    return std::make_unique<InsertSink>(*this, table, columns);
}

}  // namespace db
