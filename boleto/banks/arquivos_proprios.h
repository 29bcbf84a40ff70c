// Where the banks with remittance and return formats of their own (files=own in the rule table)
// get their GerarRemessa and LerRetorno published, while their classes are being registered.
#pragma once

#include <string>

#include "platform/rtl/classes.h"

namespace boleto {

// Publishes the file operations of bank `codigo` on its class. A bank whose writer and reader are
// not built publishes none, and the dispatcher then reports the operation as not available.
void PublicarArquivosProprios(const std::string& codigo, rtl::TClass& classe);

}  // namespace boleto
