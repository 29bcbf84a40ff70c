// A server database given the rows of a seeded embedded one, for the suites that compare what
// both engines give over the same demo data.
#pragma once

#include <string>

#include "platform/db/dialect/write/postgres/writer.h"
#include "platform/db/engine.h"

namespace servertest {

// Every table of a seeded embedded database copied row by row into the server's tables of the
// same names, dates and numbers as the values they are.
inline void CopyDemo(db::Engine& from, db::Engine& to) {
    to.Begin();
    for (const auto& table : from.RelationNames(db::Engine::Relations::Tables)) {
        const auto columns = from.TableColumns(table);
        if (columns.empty() || to.TableColumns(table).empty()) continue;
        std::string names, marks, select;
        for (size_t i = 0; i < columns.size(); ++i) {
            names += (i ? ", " : "") + columns[i].first;
            marks += (i ? ", $" : "$") + std::to_string(i + 1);
            select += (i ? ", \"" : "\"") + columns[i].first + "\"";
        }
        auto read = from.Prepare("SELECT " + select + " FROM \"" + table + "\"");
        auto write = to.Prepare("INSERT INTO " + db::dialect::write::postgres::PgTableName(table) + " (" + names + ") VALUES (" + marks + ")");
        while (read->Step()) {
            write->Reset();
            write->ClearBindings();
            for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
                switch (read->ColumnKind(i)) {
                    case db::StorageKind::Null: write->BindNull(i + 1); break;
                    case db::StorageKind::Integer: write->BindInt(i + 1, read->ColumnInt(i)); break;
                    case db::StorageKind::Float: write->BindFloat(i + 1, read->ColumnFloat(i)); break;
                    case db::StorageKind::Text: write->BindText(i + 1, read->ColumnView(i)); break;
                    case db::StorageKind::Blob: write->BindBlob(i + 1, read->ColumnText(i)); break;
                }
            }
            write->Step();
        }
    }
    to.Commit();
}

}  // namespace servertest
