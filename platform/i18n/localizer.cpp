// INI reader of the localizer.
#include "platform/i18n/localizer.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace i18n {

namespace {
std::string Trim(const std::string& s) {
    // Strips spaces, tabs and carriage returns at both ends; a line made only of these gives "".
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}
}  // namespace

bool Localizer::LoadFromFile(const std::string& path) {
    // Read in binary so nothing is converted; the carriage returns of CRLF files are removed later
    // by Trim.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    LoadFromText(ss.str());
    return true;
}

void Localizer::LoadFromText(const std::string& text) {
    // Everything is reset first, so each load replaces the previous contents rather than merging
    // with them.
    languages_.clear();
    texts_.clear();
    skipped_ = 0;
    std::istringstream in(text);
    std::string raw;
    bool first = true;
    while (std::getline(in, raw)) {
        if (first && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw = raw.substr(3);  // byte-order mark
        first = false;
        std::string line = Trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        // "[]" is too short to be a section; it falls through to the key test, has no '=', and is
        // counted as skipped.
        if (line.front() == '[' && line.back() == ']' && line.size() > 2) {
            languages_.push_back(Trim(line.substr(1, line.size() - 2)));
            texts_.emplace_back();
            continue;
        }
        auto eq = line.find('=');
        // A KEY=text line before any section has no language to go into and is skipped, like a
        // line without a key.
        if (eq == std::string::npos || eq == 0 || texts_.empty()) { ++skipped_; continue; }
        // The key is trimmed, and the text keeps spaces after '=' because only the whole line was
        // trimmed; a repeated key keeps its last text.
        texts_.back()[Trim(line.substr(0, eq))] = line.substr(eq + 1);
    }
    // Keeps the selected index valid for the new language count; with no sections it becomes 0.
    index_ = std::clamp(index_, 0, std::max(0, static_cast<int>(languages_.size()) - 1));
}

void Localizer::SetLanguageIndex(int index) {
    index_ = std::clamp(index, 0, std::max(0, static_cast<int>(languages_.size()) - 1));
}

std::string Localizer::Text(const std::string& key, const std::string& fallback) const {
    // When the localizer is inactive or holds no language, every key gets the built-in text.
    if (!active_ || texts_.empty()) return fallback;
    auto& m = texts_[static_cast<size_t>(index_)];
    auto it = m.find(key);
    return it == m.end() ? fallback : it->second;
}

}  // namespace i18n
