// What the sales editions' runs share to read their panels and bind their queries: trimmed texts,
// whole-number codes, and binding by name only where a query's text names the parameter (one set
// of panel values is bound to texts that each take only some of them).
#pragma once

#include <string>

#include "platform/db/query.h"
#include "platform/rtl/datetime.h"

namespace sales_common {

std::string Trim(const std::string& s);     // blanks, tabs and line ends at both ends removed
bool CodigoValido(const std::string& s);    // digits only, 1 to 9 of them
std::string TextoInteiro(double v);         // a code as its whole number, no separators

void SetFloat(db::Query& q, const char* name, double v);
void SetString(db::Query& q, const char* name, const std::string& v);
void SetDate(db::Query& q, const char* name, rtl::TDateTime v);
void SetNull(db::Query& q, const char* name);

// The conversion mode's rate, checked before any query runs: with the quote of the day the target
// currency `moeda` must have a quote on or before `data` (a weekend keeps Friday's), with a typed
// rate `valor` must be above 0. Otherwise the message "Moeda <código> sem cotação até <data>: …"
// and a silent abort, so no statement prints its figures as 0,00 or at another rate.
void ConfereCotacao(double moeda, bool cotacaoDoDia, rtl::TDateTime data, double valor);
// The same message and abort for a currency of the run's invoices that has no quote up to `data`:
// its rows would count in quantity and weight with every value 0.
[[noreturn]] void RecusaSemCotacao(double moeda, rtl::TDateTime data);

}  // namespace sales_common
