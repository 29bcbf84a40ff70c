// The pictures of the banks' logo images on the slip forms: a word mark per bank, drawn once per
// process and shared by every form that shows it.
#pragma once

#include <memory>
#include <string>

#include "platform/report/display_list.h"

namespace boleto {

// The picture for a bank key ("104"); a bank without a mark of its own gets its key as the mark.
std::shared_ptr<const report::Picture> LogotipoBanco(const std::string& banco);

}  // namespace boleto
