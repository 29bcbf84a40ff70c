// File operations of banks 341, 653 and 104. Their CNAB writers and readers are not part of the
// library yet, so nothing is published and the dispatcher gives its "not available" messages.
#include "boleto/banks/arquivos_proprios.h"

namespace boleto {

void PublicarArquivosProprios(const std::string& codigo, rtl::TClass& classe) {}

}  // namespace boleto
