// Folding for the preview's find: ASCII by a table, the accented Latin letters of Latin-1 and
// Latin Extended-A to their base letter in lower case, any other character as it is.
#include "platform/report/search_fold.h"

#include <array>

namespace report {

namespace {

// The base letter of U+00C0..U+017F in lower case; 0 where the character is kept as it is.
constexpr char kLatin[] =
    // U+00C0..U+00FF
    "aaaaaaaceeeeiiii"  // À..Ï  (Æ kept as a: rare in Portuguese, found by its first letter)
    "dnooooo\0ouuuuy\0\0"  // Ð..ß (×, Þ and ß kept)
    "aaaaaaaceeeeiiii"  // à..ï
    "dnooooo\0ouuuuy\0y"  // ð..ÿ (÷ and þ kept)
    // U+0100..U+017F
    "aaaaaaccccccccdd"
    "ddeeeeeeeeeegggg"
    "gggghhhhiiiiiiii"
    "iiiijjkkklllllll"
    "lllnnnnnnnnnoooo"
    "oooorrrrrrssssss"
    "ssttttttuuuuuuuu"
    "uuuuwwyyyzzzzzzs";
static_assert(sizeof(kLatin) == 0x180 - 0xC0 + 1);

constexpr std::array<char, 128> AsciiFold() {
    std::array<char, 128> t{};
    for (int c = 0; c < 128; ++c) t[static_cast<size_t>(c)] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return t;
}
constexpr std::array<char, 128> kAscii = AsciiFold();

}  // namespace

void FoldForSearch(std::string_view text, std::string& out, std::vector<uint32_t>* from) {
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += kAscii[c];
            if (from) from->push_back(static_cast<uint32_t>(i));
            ++i;
            continue;
        }
        // Two-byte sequences hold every letter folded here (U+0080..U+07FF); longer ones are copied.
        size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (i + len > n) len = n - i;
        if (len == 2) {
            const char32_t u = (static_cast<char32_t>(c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            if (u >= 0xC0 && u < 0x180 && kLatin[u - 0xC0]) {
                out += kLatin[u - 0xC0];
                if (from) from->push_back(static_cast<uint32_t>(i));
                i += 2;
                continue;
            }
        }
        for (size_t k = 0; k < len; ++k) {
            out += text[i + k];
            if (from) from->push_back(static_cast<uint32_t>(i));
        }
        i += len;
    }
}

}  // namespace report
