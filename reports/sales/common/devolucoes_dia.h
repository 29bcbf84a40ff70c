// The returns of a whole period, opened once and read day by day: the query's rows come in day
// order, and the pipeline a day footer prints through shows only the rows of its day.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "platform/report/pipeline.h"

namespace db {
class Query;
}

namespace sales_common {

class DevolucoesPorDia {
public:
    // `q` runs `textoDia` (one day's returns, or a whole period's for the returns-only layouts) or
    // `textoPeriodo`, which groups and orders by the day column `coluna`; both texts outlive this.
    DevolucoesPorDia(db::Query& q, const std::string& textoDia, const std::string& textoPeriodo, std::string coluna)
        : query_(q), textoDia_(textoDia), textoPeriodo_(textoPeriodo), coluna_(std::move(coluna)), periodo_(q), dia_(periodo_) {}

    // Sets the query's text, closing it when the text changes; the query starts with `textoDia`.
    void Texto(bool periodo);
    bool PorPeriodo() const { return porPeriodo_; }
    // After the period text opened: where each day's rows start and how many; no day shows yet.
    void Indexa();
    // The rows of `dia` (none when the period has no returns that day); the query stands on the first.
    void Posiciona(double dia);
    bool DiaVazio() const { return dia_.RecordCount() == 0; }
    report::Pipeline& Pipeline() { return dia_; }

private:
    db::Query& query_;
    const std::string& textoDia_;
    const std::string& textoPeriodo_;
    std::string coluna_;
    bool porPeriodo_ = false;
    report::QueryPipeline periodo_;
    report::RangePipeline dia_;
    std::map<double, std::pair<int, int>> dias_;  // day -> first record, rows
};

}  // namespace sales_common
