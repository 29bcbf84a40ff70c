// The way out of a sales statement's run: the chosen layout printed ("&Imprime") or previewed
// ("&Visualiza"), and, with the host's output folder set (the demo), the previewed pages left there.
#pragma once

#include <string>

#include "platform/report/report.h"
#include "platform/ui/form.h"

namespace sales_common {

// Prints `rel` on the printer (a file printer allowed) when `imprime`; otherwise previews it in
// TF_Preview owned by `dono` and then writes the pages for the demo.
void SaidaRelatorio(ui::Form* dono, report::Report& rel, bool imprime, const std::string& prefixo = {});

// With RELP_OUT_DIR set, one PNG a prepared page and the PDF, named `prefixo` + the layout's name.
void GravaPaginasDemo(report::Report& r, const std::string& prefixo = {});

}  // namespace sales_common
