// SQL texts assembled from data files, so the sales queries share their long common parts.
// Directives are whole lines: `--@fragmento NOME [X=v ...]` includes NOME.sql at the line's
// indentation, with {{X}} read as v inside it; `--@valor X` ... `--@fim` sets {{X}} for what
// follows; `--@padrao X` ... `--@fim` sets it only where no argument or `--@valor` does.
// The comment lines that open a file are its description and are left out.
#pragma once

#include <string>
#include <vector>

#include "reports/sales/common/dados.h"

namespace sales_common {

// The text of `arquivo` (e.g. "Q_Relatorio.sql") from the first package that has it, with its
// fragments (looked up in the same packages, in order) and slots resolved. Only embedded files
// are read; an unknown fragment or slot, or a fragment that includes itself, throws.
std::string MontaSql(const std::string& arquivo, const std::vector<const Pacote*>& pacotes);

}  // namespace sales_common
