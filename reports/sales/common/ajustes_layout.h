// Changes an edition makes to a layout it shares with another one, kept as a table (a data file
// of the edition) instead of a second copy of the layout: captions, visibility, fields, formats.
#pragma once

#include <string>

#include "platform/report/report.h"

namespace sales_common {

// Applies the lines of `tabela` that name the layout `r.name`, in order. One change a line:
//   LAYOUT ELEMENT PROPERTY VALUE
// PROPERTY: caption, visible (true/false), field, type (label, dbtext), format, left, top, width,
// pipeline, or place (VALUE names another element whose position, size, font, alignment and
// format this one takes); VALUE is the rest of the line ("" for empty; surrounding double
// quotes are dropped).
// Lines starting with '#' and blank lines are skipped. An unknown element or property throws,
// naming the line.
void AjustaLayout(report::Report& r, const std::string& tabela);

}  // namespace sales_common
