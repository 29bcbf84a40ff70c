// The dialect cases' own routines (case_routines.h), in C++ on the embedded engine; the server suite
// installs the same names as server functions.
#include "tests/db/case_routines.h"

#include <any>
#include <span>

#include "platform/db/oracle/nls.h"

namespace dbtest {

void InstallCaseRoutines(db::Connection& c) {
    auto& f = c.Functions();
    // Reads the connection's current NLS settings and writes them back with only the decimal and
    // group separators changed, so every other NLS field keeps its value.
    f.AddProcedure("DRAVO.TEST_NLS_DOT", [](db::CallContext& ctx, std::span<rtl::Variant>) {
        db::oracle::NlsSettings n = db::oracle::GetNls(ctx.connection);
        n.decimal = '.';
        n.group = ',';
        db::oracle::SetNls(ctx.connection, n);
    });
    f.AddProcedure("DRAVO.TEST_PKG.DOBRA", [](db::CallContext&, std::span<rtl::Variant> a) {
        // The OUT argument a[1] receives twice a[0], narrowed to int32_t.
        a[1] = rtl::Variant(static_cast<int32_t>(a[0].ToInt() * 2));
    });
    f.AddProcedure("DRAVO.TEST_PKG.SET_VALOR", [](db::CallContext& ctx, std::span<rtl::Variant> a) {
        // Kept in the connection's state, so GET_VALOR on the same connection sees it and other
        // connections do not.
        ctx.connection.State("TEST_PKG.VALOR") = a[0].ToInt();
    });
    f.AddScalar("DRAVO.TEST_PKG.GET_VALOR", 0, 0, [](db::CallContext& ctx, db::Args) {
        auto& s = ctx.connection.State("TEST_PKG.VALOR");
        // Null until SET_VALOR has run on this connection.
        return s.has_value() ? rtl::Variant(std::any_cast<int32_t>(s)) : rtl::Variant::Null();
    });
    f.AddScalar("DRAVO.TEST_PKG.SOMA", 2, 2, [](db::CallContext&, db::Args a) {
        // Both arguments are summed as 64-bit integers.
        return rtl::Variant(a[0].ToInt64() + a[1].ToInt64());
    });
    f.AddTable("DRAVO.TEST_PERMITIDAS", {"CODIGO_EMPRESA"}, 0, [](db::CallContext&, db::Args) {
        return db::TableRows{{rtl::Variant(int32_t{1})}};
    });
    f.AddTable("DRAVO_MAT.TEST_SALDO.LINHAS", {"QUANTIDADE NUMBER(9)"}, 1, [](db::CallContext&, db::Args a) {
        db::TableRows rows;
        // Rows count down from the argument: 3 gives 3, 2, 1; zero or less gives no rows.
        for (int32_t i = a[0].ToInt(); i >= 1; --i) rows.push_back({rtl::Variant(i)});
        return rows;
    });
}

}  // namespace dbtest
