// SQL texts assembled from data files, so the sales queries share their long common parts.
// Directives are whole lines of a text: `--@fragmento NOME` includes NOME.sql; `--@valor X` ...
// `--@fim` sets the slot {{X}}; `--@padrao X` ... `--@fim` sets it only where no `--@valor` does.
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
