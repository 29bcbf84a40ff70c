// The texts our own windows and long work show (message boxes, the print and progress windows,
// the report engine's progress) in the run's language: one table below every layer that shows them.
#pragma once

#include <initializer_list>
#include <string>

namespace ui {

// The run's language, 1 Portuguese, 2 Spanish, 3 English; anything else reads as Portuguese.
int TextLanguage();
// The Portuguese text `pt` in the run's language (App().Language); a text the table lacks stays
// as given.
std::string Tr(const std::string& pt);
// Tr of a text with numbered places ("%1 de %2"), each filled with its value after translation,
// so a language may put the values where its grammar wants them.
std::string Tr(const std::string& pt, std::initializer_list<std::string> values);

}  // namespace ui
