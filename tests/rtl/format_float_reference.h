// The straightforward number formatter the runtime's FormatFloat must agree with.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/format_settings.h"

namespace rtl_reference {
std::string FormatFloat(std::string_view mask, double value, const rtl::FormatSettings& fs);
}
