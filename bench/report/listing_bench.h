// What the preview benches share: the long listing (listagem.json) over RELP_BENCH_ROWS sales in an
// in-memory database, a hundred to a customer, customers numbered so that their text order is their
// number order; and the median and the seconds of the rounds they time.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/report/report.h"

namespace listing_bench {

inline int Rows(int fallback) {
    const char* e = std::getenv("RELP_BENCH_ROWS");
    const int n = e ? std::atoi(e) : fallback;
    return n > 0 ? n : fallback;
}

struct Listing {
    std::unique_ptr<db::Connection> conn = db::Connection::Open(":memory:");
    db::Query q{conn.get()};
    std::unique_ptr<report::Report> r;
    Listing(const unsigned char* layout, int rows)
        : r(report::Report::FromJson(reinterpret_cast<const char*>(layout))) {
        conn->Execute(
            "CREATE TABLE vendas(cliente TEXT, codigo INTEGER, produto TEXT, data_emissao DATE, qtde INTEGER, "
            "preco REAL, valor REAL, obs TEXT)");
        conn->Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
                      ") INSERT INTO vendas SELECT 'CLIENTE ' || printf('%06d', i / 100), i, 'PRODUTO NUMERO ' || (i % 977), "
                      "46000 + (i % 365), i % 50, (i % 1000) * 1.125, (i % 50) * (i % 1000) * 1.125, 'observação ' || i FROM n");
        q.SQL().SetText("SELECT * FROM vendas ORDER BY cliente, codigo");
    }
    // Binds the query once the rows are as the bench wants them.
    void Bind() { r->BindQuery("pp", q); }
};

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <typename F>
double Seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace listing_bench
