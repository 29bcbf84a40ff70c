// The toolkit's own texts (the file chooser, key names in menus) switched to the run's language;
// our windows' texts come from the one table in platform/ui/texts.h.
#pragma once

#include <string>

#include "platform/ui/texts.h"

namespace window {

using ui::Tr;
// Points the toolkit's translations at the run's language before it builds a window.
void FollowLanguage();
// A text of the toolkit's own catalogue ("_Cancel") in the run's language.
std::string ToolkitText(const char* text);

}  // namespace window
