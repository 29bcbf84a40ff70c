// Currency functions of dravo_fin. A currency's rate is its value in national currency
// (DRAVO.CONFIG_DRAVO.MOEDA_NACIONAL, whose rate is always 1) on a day: the last quote of
// DRAVO_FIN.COTACAO_INDICE on or before that day, so a weekend reads Friday's quote.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "erpdb/functions.h"
#include "erpdb/sql_util.h"

namespace erpdb {
namespace {

// The national currency and every currency's quotes by day, ascending, read once per connection
// and kept until the quotes or the configuration change.
struct Quotes {
    bool loaded = false;
    std::optional<double> nacional;
    std::unordered_map<double, std::vector<std::pair<double, double>>> byIndex;
};

const Quotes& LoadQuotes(db::Connection& c) {
    auto& q = WatchedState<Quotes>(c, "DRAVO_FIN.COTACAO.CACHE", {"DRAVO_FIN.COTACAO_INDICE", "DRAVO.CONFIG_DRAVO"});
    if (q.loaded) return q;
    q.nacional = Num(Scalar(c, "SELECT MOEDA_NACIONAL FROM DRAVO.CONFIG_DRAVO"));
    for (auto& r : Rows(c, "SELECT CODIGO_INDICE, DATA, VALOR FROM DRAVO_FIN.COTACAO_INDICE ORDER BY CODIGO_INDICE, DATA")) {
        auto indice = Num(r[0]), data = Date(r[1]), valor = Num(r[2]);
        if (indice && data && valor) q.byIndex[*indice].emplace_back(*data, *valor);
    }
    q.loaded = true;
    return q;
}

std::optional<double> Rate(db::Connection& c, double indice, double day) {
    const Quotes& q = LoadQuotes(c);
    if (q.nacional && *q.nacional == indice) return 1.0;
    auto it = q.byIndex.find(indice);
    if (it == q.byIndex.end()) return std::nullopt;
    // The last quote before the end of that day.
    const auto& quotes = it->second;
    double limite = std::floor(day) + 1;
    auto after = std::lower_bound(quotes.begin(), quotes.end(), limite, [](const auto& e, double v) { return e.first < v; });
    if (after == quotes.begin()) return std::nullopt;
    return std::prev(after)->second;
}

// valor_indice(codigo_indice, data): the currency's rate on that day (today when the date is
// Null); Null when the currency has no quote up to that day.
rtl::Variant ValorIndice(db::CallContext& ctx, db::Args a) {
    auto indice = Num(a[0]);
    if (!indice) return rtl::Variant::Null();
    double day = (a.size() > 1 ? Date(a[1]) : std::nullopt).value_or(ctx.connection.SysDate());
    return NumOrNull(Rate(ctx.connection, *indice, day));
}

// The factor that turns an amount in `origem` into `destino`: rate(origem) / rate(destino), both
// on `data` (today when Null); a typed rate `valor` replaces the rate of the target currency, and
// one of 0 or less converts nothing (it is no rate, and the day's quote is not what was typed).
std::optional<double> Factor(db::Connection& c, std::optional<double> origem, std::optional<double> destino,
                             std::optional<double> data, std::optional<double> valor) {
    if (!origem || !destino) return std::nullopt;
    if (*origem == *destino) return 1.0;
    double day = data.value_or(c.SysDate());
    auto from = Rate(c, *origem, day);
    if (valor && *valor <= 0) return std::nullopt;
    auto to = valor ? valor : Rate(c, *destino, day);
    if (!from || !to || *to == 0) return std::nullopt;
    return *from / *to;
}

// conversao_moedas2(origem, destino, data_cotacao, valor_cotacao): the conversion factor above;
// Null when a rate is missing.
rtl::Variant ConversaoMoedas2(db::CallContext& ctx, db::Args a) {
    auto arg = [&](size_t i) { return i < a.size() ? a[i] : rtl::Variant::Null(); };
    return NumOrNull(Factor(ctx.connection, Num(arg(0)), Num(arg(1)), Date(arg(2)), Num(arg(3))));
}

// conversao_moedas(valor, origem, destino, data): the amount converted on that day, 2 decimals.
rtl::Variant ConversaoMoedas(db::CallContext& ctx, db::Args a) {
    auto valor = Num(a[0]);
    auto f = Factor(ctx.connection, Num(a[1]), Num(a[2]), a.size() > 3 ? Date(a[3]) : std::nullopt, std::nullopt);
    if (!valor || !f) return rtl::Variant::Null();
    double v = *valor * *f;
    return rtl::Variant(std::copysign(std::floor(std::fabs(v) * 100 + 0.5 + 1e-9), v) / 100);
}

}  // namespace

void RegisterMoeda(db::FunctionRegistry& r) {
    r.AddScalar("DRAVO_FIN.VALOR_INDICE", 1, 2, ValorIndice);
    r.AddScalar("DRAVO_FIN.CONVERSAO_MOEDAS2", 2, 4, ConversaoMoedas2);
    r.AddScalar("DRAVO_FIN.CONVERSAO_MOEDAS", 3, 4, ConversaoMoedas);
}

}  // namespace erpdb
