// Look-ups through db::Query on the caller's connection, and Oracle-style argument conversions.
#include "erpdb/sql_util.h"

#include <cmath>

#include "platform/db/query.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"

namespace erpdb {

namespace {
// Sets the statement text, then binds each named value. A Null or Empty value clears its parameter
// instead of being passed as a variant.
void Prepare(db::Query& q, const std::string& sql, Binds binds) {
    q.SQL().SetText(sql);
    for (auto& [name, value] : binds) {
        db::Param& p = q.ParamByName(name);
        if (value.IsNullOrEmpty()) p.Clear();
        else p.SetAsVariant(value);
    }
}
}  // namespace

std::vector<Row> Rows(db::Connection& c, const std::string& sql, Binds binds) {
    db::Query q(&c);
    Prepare(q, sql, binds);
    q.Open();
    std::vector<Row> rows;
    // The column count is read once after Open. Each row is then built as that many variants, in
    // column order.
    int n = q.FieldCount();
    for (q.First(); !q.Eof(); q.Next()) {
        Row r;
        r.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) r.push_back(q.Fields(i).AsVariant());
        rows.push_back(std::move(r));
    }
    q.Close();
    return rows;
}

rtl::Variant Scalar(db::Connection& c, const std::string& sql, Binds binds) {
    auto rows = Rows(c, sql, binds);
    // Fetches every row through Rows even though only the first is used. No rows, or a row with no
    // columns, gives Null.
    if (rows.empty() || rows[0].empty()) return rtl::Variant::Null();
    return rows[0][0];
}

void Exec(db::Connection& c, const std::string& sql, Binds binds) {
    db::Query q(&c);
    Prepare(q, sql, binds);
    q.ExecSQL();
}

// A string with no characters counts as Null, as Oracle treats '' as NULL.
bool IsNull(const rtl::Variant& v) { return v.IsNullOrEmpty() || (v.IsString() && v.RawString().empty()); }

std::optional<double> Num(const rtl::Variant& v) {
    if (IsNull(v)) return std::nullopt;
    if (v.IsString()) {
        std::string s = v.RawString();
        double d = 0;
        if (rtl::TryStrToFloat(s, d)) return d;
        // The first parse uses the default separator. If it fails, every ',' and '.' is swapped so
        // text written with the other separator parses on the second try, e.g. "1.5" becomes
        // "1,5". If both tries fail, an ORA-01722 text is thrown.
        for (char& ch : s) if (ch == ',') ch = '.'; else if (ch == '.') ch = ',';
        if (rtl::TryStrToFloat(s, d)) return d;
        throw rtl::Exception("ORA-01722: número inválido: " + v.RawString());
    }
    if (v.Type() == rtl::varDate) return v.RawDouble();
    return v.ToDouble();
}

std::optional<double> Date(const rtl::Variant& v) {
    if (IsNull(v)) return std::nullopt;
    if (v.IsString()) {
        rtl::TDateTime d = 0;
        if (rtl::TryStrToDateTime(v.RawString(), d)) return d;
        throw rtl::Exception("ORA-01843: data inválida: " + v.RawString());
    }
    if (v.Type() == rtl::varDate) return v.ToDate();
    return v.ToDouble();
}

std::optional<std::string> Text(const rtl::Variant& v) {
    if (IsNull(v)) return std::nullopt;
    return v.ToString();
}

// Turns a result of Num back into a variant, with no value mapped to Null.
rtl::Variant NumOrNull(std::optional<double> v) { return v ? rtl::Variant(*v) : rtl::Variant::Null(); }

}  // namespace erpdb
