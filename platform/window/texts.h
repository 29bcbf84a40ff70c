// The window system's own texts (message boxes, the print and progress windows) in the run's
// language, and the toolkit's own texts (the file chooser, key names in menus) switched to it.
#pragma once

#include <string>

namespace window {

// The Portuguese text `pt` in the run's language (ui::App().Language); a text the table lacks
// stays as given.
std::string Tr(const std::string& pt);
// Points the toolkit's translations at the run's language before it builds a window.
void FollowLanguage();
// A text of the toolkit's own catalogue ("_Cancel") in the run's language.
std::string ToolkitText(const char* text);

}  // namespace window
