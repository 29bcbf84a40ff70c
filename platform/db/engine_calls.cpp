// What every engine does the same way for the connection: names and bind marks spelled by its
// writer, the single value of a statement, and a block's procedure run in this process on the
// values its arguments read (an engine with procedures of its own overrides CallProcedure).
#include <string>
#include <vector>

#include "platform/db/connection_impl.h"
#include "platform/db/dialect/dialect.h"
#include "platform/db/dialect/write/writer.h"
#include "platform/db/engine.h"

namespace db {

std::string Engine::TableName(const std::string& table) const {
    dialect::Token t;
    t.kind = dialect::TokKind::QIdent;
    t.text = "\"" + table + "\"";
    t.fact = dialect::Fact::Table;
    std::string out;
    DialectWriter().Spell(t, out);
    return out;
}

std::string Engine::BindMark(int pos) const {
    dialect::Token t;
    t.kind = dialect::TokKind::Bind;
    t.bind = pos - 1;
    std::string out;
    DialectWriter().Spell(t, out);
    return out;
}

void BindAll(Statement& st, const std::vector<rtl::Variant>& values) {
    st.Reset();
    st.ClearBindings();
    int n = st.ParamCount();
    for (int i = 1; i <= n && static_cast<size_t>(i) <= values.size(); ++i) st.Bind(i, values[static_cast<size_t>(i - 1)]);
}

rtl::Variant Engine::SingleValue(const std::string& sql, const std::vector<rtl::Variant>& values) {
    auto st = Prepare(sql);
    BindAll(*st, values);
    if (!st->Step()) return rtl::Variant::Null();
    StorageKind kind;
    return ReadColumn(*st, 0, kind);
}

std::vector<rtl::Variant> Engine::CallProcedure(const ProcedureCall& call) {
    std::vector<rtl::Variant> args;
    for (const auto& sql : call.argSql) args.push_back(SingleValue(sql, call.values));
    call.local(std::span<rtl::Variant>(args));
    return args;
}

}  // namespace db
