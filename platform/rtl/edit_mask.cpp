// Edit masks: parsing "body;save-literals;blank" and laying a value into the mask, as the masked
// edits and the slip texts (CPF, CNPJ, CEP) show values.
#include <cctype>
#include <string>

#include "platform/rtl/formats.h"

namespace rtl {
namespace {

// The letters '0', 'L', 'A' and 'C' make required positions and '9', '#', 'l', 'a' and 'c'
// optional ones; FormatMaskText fills both kinds the same way, one value character each.
bool IsRequired(char c) { return c == '0' || c == 'L' || c == 'A' || c == 'C'; }
bool IsOptional(char c) { return c == '9' || c == '#' || c == 'l' || c == 'a' || c == 'c'; }

// A positive mode makes the character upper case and a negative one lower case. The cast to
// unsigned char keeps accented bytes from reaching toupper or tolower as negative values.
char ApplyCase(char c, int mode) {
    auto u = static_cast<unsigned char>(c);
    if (mode > 0) return static_cast<char>(std::toupper(u));
    if (mode < 0) return static_cast<char>(std::tolower(u));
    return c;
}

}  // namespace

EditMask ParseEditMask(std::string_view mask, const FormatSettings& fs) {
    EditMask m;
    // The body ends at the first ';' that no '\' escapes; the two sections after it are short.
    size_t bodyEnd = mask.size();
    // A backslash skips the character after it, so an escaped ';' stays in the body.
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == '\\') {
            ++i;
        } else if (mask[i] == ';') {
            bodyEnd = i;
            break;
        }
    }
    if (bodyEnd < mask.size()) {
        std::string_view rest = mask.substr(bodyEnd + 1);
        size_t semi = rest.find(';');
        std::string_view save = rest.substr(0, semi);
        // Save-literals is off only when its section is exactly "0"; an empty section, as in
        // "00;;_", leaves it on.
        m.saveLiterals = !(save.size() == 1 && save[0] == '0');
        // The blank character is the first one after the second ';'. Without one, the EditMask
        // default stays.
        if (semi != std::string_view::npos && semi + 1 < rest.size()) m.blank = rest[semi + 1];
    }
    int caseMode = 0;
    std::string_view body = mask.substr(0, bodyEnd);
    for (size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c == '\\') {
            // A trailing lone backslash adds no position.
            if (i + 1 < body.size()) m.positions.push_back({EditMask::Kind::Literal, body[++i], 0});
        } else if (c == '!') {
            m.reverse = true;
        } else if (c == '<' && i + 1 < body.size() && body[i + 1] == '>') {
            caseMode = 0;
            ++i;
        } else if (c == '>') {
            caseMode = 1;
        } else if (c == '<') {
            caseMode = -1;
        } else if (IsRequired(c)) {
            m.positions.push_back({EditMask::Kind::Required, c, caseMode});
        } else if (IsOptional(c)) {
            m.positions.push_back({EditMask::Kind::Optional, c, caseMode});
        } else if (c == '/') {
            // '/' and ':' take the settings' separators when the mask is parsed, not when it is
            // filled.
            m.positions.push_back({EditMask::Kind::Literal, fs.DateSeparator, 0});
        } else if (c == ':') {
            m.positions.push_back({EditMask::Kind::Literal, fs.TimeSeparator, 0});
        } else if (c == '_') {
            m.positions.push_back({EditMask::Kind::Literal, ' ', 0});
        } else {
            m.positions.push_back({EditMask::Kind::Literal, c, 0});
        }
    }
    return m;
}

std::string FormatMaskText(std::string_view mask, std::string_view value, const FormatSettings& fs) {
    const EditMask m = ParseEditMask(mask, fs);
    const auto& pos = m.positions;
    std::string out;
    if (!m.reverse) {
        size_t v = 0;
        for (const auto& p : pos) {
            if (p.kind == EditMask::Kind::Literal) {
                out += p.ch;
                // With literals saved, a value character equal to the literal is consumed. Under
                // "00000-000", both "12345678" and "12345-678" give "12345-678".
                if (m.saveLiterals && v < value.size() && value[v] == p.ch) ++v;
            } else {
                // When the value runs out, each remaining placeholder shows the blank character.
                out += v < value.size() ? ApplyCase(value[v++], p.caseMode) : m.blank;
            }
        }
        // Value characters past the mask's last placeholder are appended unchanged.
        out.append(value.substr(std::min(v, value.size())));
        return out;
    }
    // From the right: the value's last character goes into the last position.
    size_t v = value.size();
    // In reverse, out is built backwards and then flipped. Under "!000;1;_", the value "7" gives
    // "__7".
    for (size_t k = pos.size(); k-- > 0;) {
        const auto& p = pos[k];
        if (p.kind == EditMask::Kind::Literal) {
            out += p.ch;
            if (m.saveLiterals && v > 0 && value[v - 1] == p.ch) --v;
        } else {
            out += v > 0 ? ApplyCase(value[--v], p.caseMode) : m.blank;
        }
    }
    std::string result(value.substr(0, v));
    result.append(out.rbegin(), out.rend());
    return result;
}

}  // namespace rtl
