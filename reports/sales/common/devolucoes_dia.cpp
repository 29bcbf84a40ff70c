// The day index over a period's returns (see devolucoes_dia.h).
#include "reports/sales/common/devolucoes_dia.h"

#include "platform/db/query.h"

namespace sales_common {

void DevolucoesPorDia::Texto(bool periodo) {
    if (periodo == porPeriodo_) return;
    query_.Close();
    query_.SQL().SetText(periodo ? textoPeriodo_ : textoDia_);
    porPeriodo_ = periodo;
}

void DevolucoesPorDia::Indexa() {
    dias_.clear();
    db::Field& dia = query_.FieldByName(coluna_);
    for (query_.First(); !query_.Eof(); query_.Next()) {
        // try_emplace keeps the first RecNo of a day, then only its count grows: day 5 on rows 1–2
        // and day 6 on row 3 give 5→(1,2), 6→(3,1).
        auto it = dias_.try_emplace(dia.AsFloat(), query_.RecNo(), 0).first;
        ++it->second.second;
    }
    if (!query_.IsEmpty()) query_.First();
    // An empty range shows no rows until Posiciona picks a day.
    dia_.SetRange(1, 0);
}

void DevolucoesPorDia::Posiciona(double dia) {
    auto it = dias_.find(dia);
    if (it == dias_.end()) dia_.SetRange(1, 0);
    else dia_.SetRange(it->second.first, it->second.second);
}

}  // namespace sales_common
