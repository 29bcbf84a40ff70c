// Cost and stock functions of DRAVO_MAT and the freight share of DRAVO_VEN. Stock positions and the
// moving-average unit cost come from DRAVO_MAT.MOVIMENTO_ESTOQUE: an entry with a value re-averages
// the cost ((stock x cost + value) / (stock + quantity); at zero or negative stock the entry's own unit
// cost), an entry without a value (a return) and every exit keep it. Quantities and costs are in the
// material's own unit (kilograms for 'KG'). Timelines, kits and fixed costs are cached per connection
// and dropped when the engine's change watch over their tables moves.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "erpdb/functions.h"
#include "erpdb/sql_util.h"
#include "platform/db/engine.h"
#include "platform/rtl/decimal15.h"

namespace erpdb {
namespace {

struct Point {
    double dayEnd;  // movements before this instant are counted
    double qty, weight;
    double avg;  // NaN before the first valued entry: a point is kept in 32 bytes
};
using Timeline = std::vector<Point>;
// (material, company or -1 for all, warehouse or -1 for all)
using Key = std::tuple<int64_t, int64_t, int64_t>;
struct KeyHash {
    size_t operator()(const Key& k) const {
        auto [a, b, c] = k;
        uint64_t h = static_cast<uint64_t>(a) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(b) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(c) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};
// What a sales product costs from: its kit components (material, quantity), else its material.
struct Composition {
    std::vector<std::pair<int64_t, double>> parts;
    std::optional<int64_t> material;
};
// Fixed costs of one (company, material) by start day, ascending.
using FixedCosts = std::vector<std::pair<double, rtl::Variant>>;

// Everything the cost functions read, cached per connection until one of its tables changes.
struct CostCache {
    std::unordered_map<Key, Timeline, KeyHash> timelines;
    std::unordered_map<double, Composition> compositions;  // by the argument as given
    std::map<std::pair<double, double>, FixedCosts> fixed;
};

CostCache& Cache(db::Connection& c) {
    return WatchedState<CostCache>(c, "DRAVO_MAT.CUSTO.CACHE",
                                   {"DRAVO_MAT.MOVIMENTO_ESTOQUE", "DRAVO_MAT.COMPOSICAO_PRODUTO", "DRAVO_VEN.PRODUTO",
                                    "DRAVO_MAT.CUSTO_CAPOTE"});
}

const Timeline& GetTimeline(db::Connection& c, CostCache& cache, int64_t material, int64_t empresa, int64_t almox) {
    Key key{material, empresa, almox};
    auto it = cache.timelines.find(key);
    if (it != cache.timelines.end()) return it->second;

    auto rows = Rows(c,
                     "SELECT DATA_MOVIMENTO, TIPO_MOVIMENTO, QUANTIDADE, PESO, VALOR_TOTAL FROM DRAVO_MAT.MOVIMENTO_ESTOQUE "
                     "WHERE CODIGO_MATERIAL = :material AND (:empresa < 0 OR CODIGO_EMPRESA = :empresa) "
                     "AND (:almox < 0 OR CODIGO_ALMOXARIFADO = :almox) ORDER BY DATA_MOVIMENTO, SEQUENCIAL_MOVIMENTO",
                     {{"material", rtl::Variant(material)}, {"empresa", rtl::Variant(empresa)}, {"almox", rtl::Variant(almox)}});
    Timeline t;
    double qty = 0, weight = 0;
    std::optional<double> avg;
    for (auto& r : rows) {
        double day = Date(r[0]).value_or(0);
        bool entrada = r[1].ToString() == "E";
        double q = Num(r[2]).value_or(0), w = Num(r[3]).value_or(0);
        auto value = Num(r[4]);
        if (entrada && value && q > 0) avg = qty <= 0 || !avg ? *value / q : (qty * *avg + *value) / (qty + q);
        qty += entrada ? q : -q;
        weight += entrada ? w : -w;
        double end = std::floor(day) + 1;
        Point p{end, qty, weight, avg.value_or(std::nan(""))};
        if (!t.empty() && t.back().dayEnd == end) t.back() = p;
        else t.push_back(p);
    }
    t.shrink_to_fit();  // kept for the connection's life
    return cache.timelines.emplace(key, std::move(t)).first->second;
}

const Timeline& GetTimeline(db::Connection& c, int64_t material, int64_t empresa, int64_t almox) {
    return GetTimeline(c, Cache(c), material, empresa, almox);
}

// The position after every movement up to the end of `day`; none before the first movement.
const Point* At(const Timeline& t, double day) {
    double limit = std::floor(day) + 1;
    auto it = std::upper_bound(t.begin(), t.end(), limit, [](double v, const Point& p) { return v < p.dayEnd; });
    return it == t.begin() ? nullptr : &*std::prev(it);
}

int64_t Int(std::optional<double> v, int64_t dflt = -1) { return v ? static_cast<int64_t>(std::llround(*v)) : dflt; }
rtl::Variant Arg(db::Args a, size_t i) { return i < a.size() ? a[i] : rtl::Variant::Null(); }

std::optional<double> AverageCost(db::Connection& c, CostCache& cache, int64_t material, int64_t empresa, int64_t almox,
                                  double day) {
    const Point* p = At(GetTimeline(c, cache, material, empresa, almox), day);
    return p && !std::isnan(p->avg) ? std::optional<double>(p->avg) : std::nullopt;
}

// CUSTO_MEDIO(material, data, empresa): the moving-average unit cost of the material in the
// company's warehouses at the end of that day; Null before its first valued entry.
rtl::Variant CustoMedio(db::CallContext& ctx, db::Args a) {
    auto material = Num(a[0]);
    auto day = Date(a[1]);
    if (!material || !day) return rtl::Variant::Null();
    return NumOrNull(AverageCost(ctx.connection, Cache(ctx.connection), Int(material), Int(Num(Arg(a, 2))), -1, *day));
}

// CUSTO_MEDIO_CAPOTE(material, data, empresa): the unit cost fixed by the cost department
// (DRAVO_MAT.CUSTO_CAPOTE) in force on that day; Null when the material has none.
rtl::Variant CustoMedioCapote(db::CallContext& ctx, db::Args a) {
    auto material = Num(a[0]);
    auto day = Date(a[1]);
    auto empresa = Num(Arg(a, 2));
    if (!material || !day || !empresa) return rtl::Variant::Null();
    db::Connection& c = ctx.connection;
    CostCache& cache = Cache(c);
    std::pair<double, double> key{*empresa, *material};
    auto it = cache.fixed.find(key);
    if (it == cache.fixed.end()) {
        FixedCosts costs;
        for (auto& r : Rows(c,
                            "SELECT DATA_INICIO, CUSTO_UNITARIO FROM DRAVO_MAT.CUSTO_CAPOTE WHERE CODIGO_EMPRESA = :empresa "
                            "AND CODIGO_MATERIAL = :material ORDER BY DATA_INICIO",
                            {{"empresa", rtl::Variant(*empresa)}, {"material", rtl::Variant(*material)}}))
            if (auto d = Date(r[0])) costs.emplace_back(*d, r[1]);
        it = cache.fixed.emplace(key, std::move(costs)).first;
    }
    // The last cost that started before the end of that day.
    const FixedCosts& costs = it->second;
    double limit = std::floor(*day) + 1;
    auto after = std::lower_bound(costs.begin(), costs.end(), limit, [](const auto& e, double v) { return e.first < v; });
    return after == costs.begin() ? rtl::Variant::Null() : std::prev(after)->second;
}

// CUSTO_MEDIO_COMPOSTO(sequencial_produto, data, empresa, almoxarifado, peso): the unit cost of a
// sales product at the cost warehouse: for a kit (DRAVO_MAT.COMPOSICAO_PRODUTO) the sum of its
// components' costs times their quantities, otherwise its material's cost; each cost is the
// warehouse's moving average, or the company's when the warehouse never valued the material. The
// item weight is taken for the callers' signature: the cost is per unit and does not depend on it.
rtl::Variant CustoMedioComposto(db::CallContext& ctx, db::Args a) {
    db::Connection& c = ctx.connection;
    auto produto = Num(a[0]);
    auto day = Date(a[1]);
    if (!produto || !day) return rtl::Variant::Null();
    int64_t empresa = Int(Num(Arg(a, 2))), almox = Int(Num(Arg(a, 3)));
    CostCache& cache = Cache(c);
    auto cost = [&](int64_t material) {
        auto v = almox >= 0 ? AverageCost(c, cache, material, empresa, almox, *day) : std::nullopt;
        return v ? v : AverageCost(c, cache, material, empresa, -1, *day);
    };
    double key = *produto;
    auto it = cache.compositions.find(key);
    if (it == cache.compositions.end()) {
        Composition comp;
        for (auto& p : Rows(c,
                            "SELECT CODIGO_MATERIAL_COMPONENTE, QUANTIDADE FROM DRAVO_MAT.COMPOSICAO_PRODUTO "
                            "WHERE SEQUENCIAL_PRODUTO = :produto ORDER BY CODIGO_MATERIAL_COMPONENTE",
                            {{"produto", rtl::Variant(*produto)}}))
            comp.parts.emplace_back(Int(Num(p[0])), Num(p[1]).value_or(0));
        if (comp.parts.empty()) {
            auto material = Num(Scalar(c, "SELECT CODIGO_MATERIAL FROM DRAVO_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = :produto",
                                       {{"produto", rtl::Variant(*produto)}}));
            if (material) comp.material = Int(material);
        }
        it = cache.compositions.emplace(key, std::move(comp)).first;
    }
    const Composition& comp = it->second;
    if (comp.parts.empty()) return comp.material ? NumOrNull(cost(*comp.material)) : rtl::Variant::Null();
    std::optional<double> total;
    for (auto& [material, quantity] : comp.parts) {
        auto v = cost(material);
        if (v) total = total.value_or(0) + *v * quantity;
    }
    return NumOrNull(total);
}

// PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL(empresa, almoxarifado, material, data): one row with the
// stock position at the end of that day (CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, CODIGO_MATERIAL,
// QUANTIDADE, PESO); a Null company or warehouse means all of them; 0 before any movement.
db::TableRows SaldoEstoque(db::CallContext& ctx, db::Args a) {
    auto empresa = Num(Arg(a, 0)), almox = Num(Arg(a, 1)), material = Num(Arg(a, 2));
    auto day = Date(Arg(a, 3));
    if (!material) return {};
    double d = day.value_or(ctx.connection.SysDate());
    const Point* p = At(GetTimeline(ctx.connection, Int(material), Int(empresa), Int(almox)), d);
    return {{NumOrNull(empresa), NumOrNull(almox), rtl::Variant(*material), rtl::Variant(p ? p->qty : 0.0),
             rtl::Variant(p ? p->weight : 0.0)}};
}

// ESTOQUE_ATUAL_ALMOXARIFADO(material, almoxarifado, data): the stock weight (kg) in the warehouse
// at the end of that day.
rtl::Variant EstoqueAtualAlmoxarifado(db::CallContext& ctx, db::Args a) {
    auto material = Num(a[0]), almox = Num(a[1]);
    auto day = Date(Arg(a, 2));
    if (!material || !almox) return rtl::Variant::Null();
    const Point* p = At(GetTimeline(ctx.connection, Int(material), -1, Int(almox)), day.value_or(ctx.connection.SysDate()));
    return rtl::Variant(p ? p->weight : 0.0);
}

// The weight factors QUANTIDADE_CONVERTIDA reads, both tables read whole once per connection (they
// hold a row per material and unit) and read again after a write to either.
struct WeightFactors {
    bool loaded = false;
    std::map<std::pair<double, std::string>, std::optional<double>> perUnit;  // (material, unit) -> FATOR_PESO
    std::unordered_map<double, std::optional<double>> unitWeight;             // material -> PESO_UNITARIO
};

const WeightFactors& Factors(db::Connection& c) {
    auto& f = WatchedState<WeightFactors>(c, "DRAVO_MAT.CONVERSAO_UNIDADE.CACHE",
                                          {"DRAVO_MAT.CONVERSAO_UNIDADE", "DRAVO_MAT.MATERIAL"});
    if (f.loaded) return f;
    // Where a key repeats, the first row read answers, as the single-row look-up did.
    for (auto& r : Rows(c, "SELECT CODIGO_MATERIAL, CODIGO_UNIDADE_MEDIDA, FATOR_PESO FROM DRAVO_MAT.CONVERSAO_UNIDADE", {})) {
        auto m = Num(r[0]);
        auto u = Text(r[1]);
        if (m && u) f.perUnit.try_emplace({*m, *u}, Num(r[2]));
    }
    for (auto& r : Rows(c, "SELECT CODIGO_MATERIAL, PESO_UNITARIO FROM DRAVO_MAT.MATERIAL", {}))
        if (auto m = Num(r[0])) f.unitWeight.try_emplace(*m, Num(r[1]));
    f.loaded = true;
    return f;
}

// PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(material, quantidade, unidade): the weight (kg)
// of a quantity in a unit: 'KG' as is; else the material's factor for that unit
// (DRAVO_MAT.CONVERSAO_UNIDADE), else its unit weight; a material without either keeps the quantity.
rtl::Variant QuantidadeConvertida(db::CallContext& ctx, db::Args a) {
    auto material = Num(a[0]), qtd = Num(a[1]);
    auto unidade = Text(Arg(a, 2));
    if (!qtd) return rtl::Variant::Null();
    if (!material || (unidade && *unidade == "KG")) return rtl::Variant(*qtd);
    const WeightFactors& f = Factors(ctx.connection);
    std::optional<double> fator;
    if (unidade)
        if (auto it = f.perUnit.find({*material, *unidade}); it != f.perUnit.end()) fator = it->second;
    if (!fator)
        if (auto it = f.unitWeight.find(*material); it != f.unitWeight.end()) fator = it->second;
    return rtl::Variant(fator && *fator > 0 ? *qtd * *fator : *qtd);
}

// The freight shares of one load's items, sorted by item id; empty for a load without freight.
// The cache fills as a long print reaches each load, so a share is kept in 8 bytes: the item's
// offset from the load's first id and the share in cents. A load whose ids or shares do not fit
// keeps (id, share) pairs instead.
struct LoadShares {
    int64_t base = 0;
    std::vector<std::pair<uint32_t, int32_t>> compact;
    std::unique_ptr<std::vector<std::pair<double, double>>> wide;  // rare: kept apart to keep the entry small

    double Find(double item) const {
        auto less = [](const auto& e, auto v) { return e.first < v; };
        if (wide) {
            auto it = std::lower_bound(wide->begin(), wide->end(), item, less);
            return it != wide->end() && it->first == item ? it->second : 0.0;
        }
        if (compact.empty() || item != std::floor(item) || item < static_cast<double>(base) ||
            item - static_cast<double>(base) > static_cast<double>(UINT32_MAX))
            return 0.0;
        auto offset = static_cast<uint32_t>(static_cast<int64_t>(item) - base);
        auto it = std::lower_bound(compact.begin(), compact.end(), offset, less);
        return it != compact.end() && it->first == offset ? it->second / 100.0 : 0.0;
    }
};

// The load's shares in one pass over its valid invoices' items, as RATEIO_FRETE_ITEM gives them.
LoadShares ComputeLoadShares(db::Connection& c, double romaneio) {
    LoadShares result;
    double frete = Num(Scalar(c, "SELECT VALOR_FRETE FROM DRAVO_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = :romaneio",
                              {{"romaneio", rtl::Variant(romaneio)}})).value_or(0);
    if (frete == 0) return result;
    auto rows = Rows(c,
                     "SELECT i.ID_ITEM_NOTA, i.QUANTIDADE_PESO, i.VALOR_PRODUTO_ITEM FROM DRAVO_VEN.ITEM_NOTA_SAIDA i "
                     "JOIN DRAVO_VEN.NOTA_SAIDA n ON n.SEQUENCIAL_NOTA_SAIDA = i.SEQUENCIAL_NOTA_SAIDA "
                     "WHERE n.SEQUENCIAL_ROMANEIO = :romaneio AND n.SITUACAO_NOTA NOT IN ('C', 'R')",
                     {{"romaneio", rtl::Variant(romaneio)}});
    double pesoTotal = 0, valorTotal = 0;
    for (auto& r : rows) {
        pesoTotal = rtl::Add15(pesoTotal, Num(r[1]).value_or(0));
        valorTotal = rtl::Add15(valorTotal, Num(r[2]).value_or(0));
    }
    std::vector<std::pair<double, double>> shares;
    shares.reserve(rows.size());
    for (auto& r : rows) {
        auto id = Num(r[0]);
        if (!id) continue;
        // The freight times the item's part, then divided by the whole: a share that is a half
        // cent exactly stays one and rounds up, as the server's function gives it.
        double share = pesoTotal != 0 ? rtl::Div15(rtl::Mul15(frete, Num(r[1]).value_or(0)), pesoTotal)
                       : valorTotal != 0 ? rtl::Div15(rtl::Mul15(frete, Num(r[2]).value_or(0)), valorTotal)
                                         : rtl::Div15(frete, static_cast<double>(rows.size()));
        shares.emplace_back(*id, rtl::RoundPlaces(share, 2));
    }
    // A repeated id keeps its last row: the stable sort keeps row order within an id, and the
    // backward pass keeps the last of each run.
    std::stable_sort(shares.begin(), shares.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    auto out = shares.end();
    for (auto in = shares.end(); in != shares.begin();) {
        --in;
        if (out != shares.end() && out->first == in->first) continue;
        *--out = *in;
    }
    shares.erase(shares.begin(), out);
    if (shares.empty()) return result;

    // Compact when every id is a whole number within reach of the first and every share a whole
    // number of cents that reads back to the same value.
    const double first = shares.front().first;
    bool fits = first == std::floor(first) && std::fabs(first) < 0x1p53 &&
                shares.back().first - first <= static_cast<double>(UINT32_MAX);
    for (size_t i = 0; fits && i < shares.size(); ++i) {
        const auto& [id, value] = shares[i];
        double cents = std::round(value * 100);
        fits = id == std::floor(id) && std::fabs(cents) <= static_cast<double>(INT32_MAX) && cents / 100.0 == value &&
               !(value == 0 && std::signbit(value));
    }
    if (!fits) {
        shares.shrink_to_fit();
        result.wide = std::make_unique<std::vector<std::pair<double, double>>>(std::move(shares));
        return result;
    }
    result.base = static_cast<int64_t>(first);
    result.compact.reserve(shares.size());
    for (const auto& [id, value] : shares)
        result.compact.emplace_back(static_cast<uint32_t>(static_cast<int64_t>(id) - result.base),
                                    static_cast<int32_t>(std::round(value * 100)));
    return result;
}

// RATEIO_FRETE_ITEM(sequencial_romaneio, id_item_nota): the load's freight apportioned to the item
// by its share of the weight of the load's valid invoices (by value when they weigh nothing, in
// equal parts when both are zero), 2 decimals; 0 for an item outside the load or without a load.
// Each load is apportioned once and kept until its loads, invoices or items change.
rtl::Variant RateioFreteItem(db::CallContext& ctx, db::Args a) {
    auto romaneio = Num(a[0]), item = Num(a[1]);
    if (!romaneio || !item) return rtl::Variant(0.0);
    auto& loads = WatchedState<std::unordered_map<double, LoadShares>>(
        ctx.connection, "DRAVO_VEN.RATEIO_FRETE.CACHE",
        {"DRAVO_VEN.ROMANEIO", "DRAVO_VEN.NOTA_SAIDA", "DRAVO_VEN.ITEM_NOTA_SAIDA"});
    auto it = loads.find(*romaneio);
    if (it == loads.end()) it = loads.emplace(*romaneio, ComputeLoadShares(ctx.connection, *romaneio)).first;
    return rtl::Variant(it->second.Find(*item));
}

}  // namespace

void RegisterCusto(db::FunctionRegistry& r) {
    r.AddScalar("DRAVO_MAT.CUSTO_MEDIO", 2, 3, CustoMedio);
    r.AddScalar("DRAVO_MAT.CUSTO_MEDIO_CAPOTE", 3, 3, CustoMedioCapote);
    r.AddScalar("DRAVO_MAT.CUSTO_MEDIO_COMPOSTO", 2, 5, CustoMedioComposto);
    r.AddTable("DRAVO_MAT.PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL",
               {"CODIGO_EMPRESA NUMBER(5)", "CODIGO_ALMOXARIFADO NUMBER(6)", "CODIGO_MATERIAL NUMBER(10)",
                "QUANTIDADE NUMBER(15,4)", "PESO NUMBER(15,4)"}, 4, SaldoEstoque);
    r.AddScalar("DRAVO_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", 2, 3, EstoqueAtualAlmoxarifado);
    r.AddScalar("DRAVO_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA", 2, 3, QuantidadeConvertida);
    r.AddScalar("DRAVO_VEN.RATEIO_FRETE_ITEM", 2, 2, RateioFreteItem);
}

}  // namespace erpdb
