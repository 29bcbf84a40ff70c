// Helpers shared by the ERP functions: running their own look-ups on the calling connection and
// reading arguments the way Oracle converts them (numbers and dates may arrive as text).
#pragma once

#include <any>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/rtl/variant.h"

namespace erpdb {

using Row = std::vector<rtl::Variant>;
using Binds = std::initializer_list<std::pair<const char*, rtl::Variant>>;

// Opens `sql` with named binds on `c` and returns every row.
std::vector<Row> Rows(db::Connection& c, const std::string& sql, Binds binds = {});
// First column of the first row, or Null.
rtl::Variant Scalar(db::Connection& c, const std::string& sql, Binds binds = {});
// Runs a statement that returns no rows.
void Exec(db::Connection& c, const std::string& sql, Binds binds = {});

bool IsNull(const rtl::Variant& v);
// A number argument (text is read with a ',' or '.' decimal separator); none for Null.
std::optional<double> Num(const rtl::Variant& v);
// A date argument (a date, a day number, or text "dd/mm/yyyy[ hh:nn[:ss]]"); none for Null.
std::optional<double> Date(const rtl::Variant& v);
// A text argument; none for Null (Oracle's '' is Null too).
std::optional<std::string> Text(const rtl::Variant& v);

rtl::Variant NumOrNull(std::optional<double> v);

// State of type T kept on the connection under `key` over the contents of `tables`: emptied
// (T{}) whenever one of them may have changed, which the engine's change watch tells without a
// query, so a repeated call is a look-up in what the first one read.
template <class T>
T& WatchedState(db::Connection& c, const char* key, const std::vector<std::string>& tables) {
    struct Slot {
        int watch = -1;
        int64_t version = -1;
        T value{};
    };
    std::any& st = c.State(key);
    auto* p = std::any_cast<std::shared_ptr<Slot>>(&st);
    if (!p) {
        auto fresh = std::make_shared<Slot>();
        fresh->watch = c.GetEngine().WatchTables(tables);
        st = fresh;
        p = std::any_cast<std::shared_ptr<Slot>>(&st);
    }
    Slot& slot = **p;
    int64_t version = c.GetEngine().WatchVersion(slot.watch);
    if (version != slot.version) {
        slot.value = T{};
        slot.version = version;
    }
    return slot.value;
}

}  // namespace erpdb
