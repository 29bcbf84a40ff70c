// The place of each value in a bulk load's row, checked against the columns the load names, so a
// row with a value too many or too few is refused whole, by either engine's load.
#pragma once

#include <string>

#include "platform/db/errors.h"

namespace db {

class BulkRow {
public:
    BulkRow(std::string table, int columns) : table_(std::move(table)), columns_(columns) {}
    int Columns() const { return columns_; }
    // The 0-based column of the value now given.
    int Next() {
        if (at_ >= columns_) throw Width(at_ + 1);
        return at_++;
    }
    // The row is complete; the next value starts another.
    void End() {
        if (at_ != columns_) throw Width(at_);
        at_ = 0;
    }
    bool Partial() const { return at_ != 0; }

private:
    DatabaseError Width(int values) const {
        const bool tooMany = values > columns_;
        return DatabaseError(std::string(tooMany ? "ORA-00913: too many values" : "ORA-00947: not enough values") +
                                 " (linha da carga de " + table_ + " com " + std::to_string(values) + " valores para " +
                                 std::to_string(columns_) + " colunas)",
                             tooMany ? 913 : 947);
    }
    std::string table_;
    int columns_;
    int at_ = 0;
};

}  // namespace db
