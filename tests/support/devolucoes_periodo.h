// The returns of a whole period in one open against the per-day text opened for each day: the
// period query bound as the form binds its per-day query, its rows split by their day column,
// and every day of the range compared row by row and column by column with the per-day open.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/report/report.h"

namespace devolucoes_periodo {

using Linha = std::vector<rtl::Variant>;

// The current row's values of `colunas`, read by name.
inline Linha LeLinha(db::Query& q, const std::vector<std::string>& colunas) {
    Linha r;
    for (const std::string& c : colunas) r.push_back(q.FieldByName(c).AsVariant());
    return r;
}

inline void ExpectMesmasLinhas(const std::vector<Linha>& porDia, const std::vector<Linha>& doPeriodo,
                               const std::vector<std::string>& colunas, double dia) {
    ASSERT_EQ(porDia.size(), doPeriodo.size()) << "rows of day " << dia;
    for (size_t i = 0; i < porDia.size(); ++i)
        for (size_t c = 0; c < colunas.size(); ++c) {
            const rtl::Variant &a = porDia[i][c], &b = doPeriodo[i][c];
            if (a.IsNumeric() && b.IsNumeric()) {
                // The same sums, perhaps added in another order.
                EXPECT_NEAR(a.ToDouble(), b.ToDouble(), 1e-9 * std::max(1.0, std::fabs(a.ToDouble())))
                    << colunas[c] << ", row " << i << " of day " << dia;
            } else {
                EXPECT_EQ(a.ToString(), b.ToString()) << colunas[c] << ", row " << i << " of day " << dia;
            }
        }
}

using PorDia = std::map<double, std::pair<double, double>>;

// Two columns of `q` by the day in `colunaDia`, from the first row of each day (a day's totals
// stand on each of its rows).
inline PorDia SomasPorDia(db::Query& q, const char* colunaDia, const char* a, const char* b) {
    PorDia r;
    for (q.First(); !q.Eof(); q.Next())
        r.try_emplace(q.FieldByName(colunaDia).AsFloat(), q.FieldByName(a).AsFloat(), q.FieldByName(b).AsFloat());
    return r;
}

// What each day footer (`banda`) of `r` printed: two of its variables, by the billing day of the
// sales row it closes.
inline void CapturaRodapes(report::Report& r, const char* banda, db::Query& vendas, const char* a, const char* b, PorDia& saida) {
    auto original = r.BandByName(banda).BeforePrint;
    r.BandByName(banda).BeforePrint = [&r, &vendas, &saida, original, a, b](report::Band& band, bool& imprime) {
        original(band, imprime);
        saida[vendas.FieldByName("DATA_FATURAMENTO").AsFloat()] = {r.Variable(a).value.ToDouble(), r.Variable(b).value.ToDouble()};
    };
}

// Each day's footer printed that day's sales less that day's returns (none on a day without rows);
// the days that had returns.
inline int ExpectRodapesVendasMenosDevolucoes(const PorDia& rodapes, const PorDia& vendas, const PorDia& devolucoes,
                                              double tolA, double tolB) {
    EXPECT_EQ(rodapes.size(), vendas.size());
    int comDevolucoes = 0;
    for (const auto& [d, v] : vendas) {
        const auto it = devolucoes.find(d);
        const std::pair<double, double> dev = it == devolucoes.end() ? std::pair{0.0, 0.0} : it->second;
        comDevolucoes += it != devolucoes.end();
        const auto rod = rodapes.find(d);
        if (rod == rodapes.end()) {
            ADD_FAILURE() << "no footer for day " << d;
            continue;
        }
        EXPECT_NEAR(rod->second.first, v.first - dev.first, tolA) << "day " << d;
        EXPECT_NEAR(rod->second.second, v.second - dev.second, tolB) << "day " << d;
    }
    return comDevolucoes;
}

struct Contagem {
    int dias = 0;    // days with rows
    int linhas = 0;  // rows over all days
};

// Binds both texts with `binds`' values (the form's query after a run), then `extras`; opens the
// period text over [primeiro, ultimo] and the per-day text once per day, and compares each day.
// The columns that echo the bound dates differ by design; every other column is compared.
// `aCadaDia(dia, texto)`, when given, sees each day's per-day open before its rows are compared.
inline Contagem ExpectCadaDiaComoAberturaDoDia(db::Connection& conn, db::Query& binds, const std::string& textoDia,
                                               const std::string& textoPeriodo, const std::string& colunaDia, double primeiro,
                                               double ultimo, const std::map<std::string, rtl::Variant>& extras = {},
                                               const std::function<void(double, db::Query&)>& aCadaDia = {}) {
    db::Query dia, periodo;
    for (db::Query* q : {&dia, &periodo}) {
        q->SetConnection(&conn);
        q->SQL().SetText(q == &dia ? textoDia : textoPeriodo);
        for (int i = 0; i < binds.ParamCount(); ++i) {
            const db::Param& p = binds.Params(i);
            db::Param& to = q->ParamByName(p.Name());
            if (p.IsNull()) to.Clear();
            else to.SetAsVariant(p.Value());
        }
        for (const auto& [nome, valor] : extras) q->ParamByName(nome).SetAsVariant(valor);
    }
    periodo.ParamByName("p_data_inicial").SetAsDateTime(primeiro);
    periodo.ParamByName("p_data_final").SetAsDateTime(ultimo);
    periodo.Open();
    dia.ParamByName("p_data_inicial").SetAsDateTime(primeiro);
    dia.ParamByName("p_data_final").SetAsDateTime(primeiro);
    dia.Open();
    const std::set<std::string> eco = {"P_DATA_INICIAL", "P_DATA_FINAL"};
    std::vector<std::string> colunas;
    for (int c = 0; c < dia.FieldCount(); ++c)
        if (!eco.count(dia.Fields(c).FieldName())) colunas.push_back(dia.Fields(c).FieldName());
    EXPECT_GT(colunas.size(), 20u);

    std::map<double, std::vector<Linha>> porDia;
    for (periodo.First(); !periodo.Eof(); periodo.Next())
        porDia[periodo.FieldByName(colunaDia).AsFloat()].push_back(LeLinha(periodo, colunas));

    Contagem n;
    for (double d = primeiro; d <= ultimo; ++d) {
        dia.Close();
        dia.ParamByName("p_data_inicial").SetAsDateTime(d);
        dia.ParamByName("p_data_final").SetAsDateTime(d);
        dia.Open();
        if (aCadaDia) aCadaDia(d, dia);
        std::vector<Linha> linhas;
        for (dia.First(); !dia.Eof(); dia.Next()) linhas.push_back(LeLinha(dia, colunas));
        auto it = porDia.find(d);
        ExpectMesmasLinhas(linhas, it == porDia.end() ? std::vector<Linha>{} : it->second, colunas, d);
        if (it != porDia.end()) porDia.erase(it);
        n.dias += linhas.empty() ? 0 : 1;
        n.linhas += static_cast<int>(linhas.size());
    }
    EXPECT_TRUE(porDia.empty()) << "rows on a day outside the period";
    return n;
}

}  // namespace devolucoes_periodo
