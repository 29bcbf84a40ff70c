// A day of the demo calendar written into a test's own SQL as a date, never as its day number,
// which only the embedded engine would compare with a DATE column.
#pragma once

#include <string>

#include "platform/rtl/datetime.h"
#include "platform/rtl/formats.h"

namespace data_sql {

inline std::string Dia(rtl::TDateTime d) { return "TO_DATE('" + rtl::FormatDateTime("dd/mm/yyyy", d) + "', 'DD/MM/YYYY')"; }
// The day's last moment, where the reports' periods end.
inline std::string FimDoDia(rtl::TDateTime d) { return "(" + Dia(d) + " + 0.99999)"; }

}  // namespace data_sql
