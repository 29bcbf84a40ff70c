// Panel texts and parameter binding of the sales editions' runs.
#include "reports/sales/common/parametros.h"

#include <cstdio>

#include "frame/data/database.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formats.h"
#include "platform/ui/services.h"

namespace sales_common {

// Returns "" for a text of only blanks; otherwise the span from the first to the last non-blank
// character, so inner blanks stay: "  12 3\t" gives "12 3".
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool CodigoValido(const std::string& s) {
    // An empty text or one of more than nine characters is refused, so a valid code is at most
    // 999999999; a sign, point or blank fails the digit loop.
    if (s.empty() || s.size() > 9) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return true;
}

std::string TextoInteiro(double v) {
    char b[32];
    // "%.0f" rounds to no decimals and prints no grouping: 12.6 gives "13", 840 gives "840".
    std::snprintf(b, sizeof b, "%.0f", v);
    return b;
}

void SetFloat(db::Query& q, const char* name, double v) {
    if (db::Param* p = q.FindParam(name)) p->SetAsFloat(v);
}
void SetString(db::Query& q, const char* name, const std::string& v) {
    if (db::Param* p = q.FindParam(name)) p->SetAsString(v);
}
void SetDate(db::Query& q, const char* name, rtl::TDateTime v) {
    if (db::Param* p = q.FindParam(name)) p->SetAsDateTime(v);
}
void SetNull(db::Query& q, const char* name) {
    if (db::Param* p = q.FindParam(name)) p->Clear();
}

void ConfereCotacao(double moeda, bool cotacaoDoDia, rtl::TDateTime data, double valor) {
    bool temCotacao = valor > 0;
    // With the quote of the day the typed `valor` plays no part: only the database's VALOR_INDICE
    // for `moeda` at `data` decides.
    if (cotacaoDoDia) {
        db::Query q;
        q.DatabaseName = "Data_Base";
        frame::PrepareQuery(q);
        q.SQL().SetText("SELECT DRAVO_FIN.VALOR_INDICE(:moeda, :data) VALOR FROM DUAL");
        q.ParamByName("moeda").SetAsFloat(moeda);
        q.ParamByName("data").SetAsDateTime(data);
        q.Open();
        const db::Field& v = q.FieldByName("VALOR");
        // A Null result and a quote of 0 or less both count as no quote.
        temCotacao = !v.IsNull() && v.AsFloat() > 0;
    }
    if (!temCotacao) RecusaSemCotacao(moeda, data);
}

void RecusaSemCotacao(double moeda, rtl::TDateTime data) {
    ui::MessageDlg("Moeda " + TextoInteiro(moeda) + " sem cotação até " + rtl::FormatDateTime("dd/mm/yyyy", data) +
                       ": informe a cotação ou o valor.",
                   ui::MsgKind::Information, ui::mbOK);
    // The run stops here only after the message is closed, so nothing after the check executes.
    rtl::Abort();
}

}  // namespace sales_common
