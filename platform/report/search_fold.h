// The form of a text that the preview's find compares: letter case and accents folded as a
// Portuguese reader expects ("Devoluções" is found by "devolucao"), with each folded byte's place
// in the text it came from, so that a match is drawn over the characters it covers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace report {

// Appends the folded `text` to `out`; with `from`, the byte offset in `text` that each appended
// byte comes from (a folded character's bytes all point at its first byte).
void FoldForSearch(std::string_view text, std::string& out, std::vector<uint32_t>* from = nullptr);
inline std::string FoldForSearch(std::string_view text) {
    std::string out;
    FoldForSearch(text, out);
    return out;
}

}  // namespace report
