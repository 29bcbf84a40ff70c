// The component pack's localizer: strings of the pack's own dialogs and grids, read from an INI
// file with one section per language ("[Portuguese]", then KEY=text lines). The data module loads
// "traducaodevexpress.ini" from the host's folder into it at creation, when the file exists.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace i18n {

class Localizer {
public:
    // Reads the file; false (and nothing changes) when it does not exist or cannot be read.
    // Blank lines, ';' or '#' comments and malformed lines are skipped.
    bool LoadFromFile(const std::string& path);
    void LoadFromText(const std::string& text);
    const std::vector<std::string>& Languages() const { return languages_; }
    // Selects a language by index from 0, clamped to the languages the file holds.
    void SetLanguageIndex(int index);
    int LanguageIndex() const { return index_; }
    void SetActive(bool active) { active_ = active; }
    bool Active() const { return active_; }
    // The active language's text for a key, or the fallback (the pack's built-in text).
    std::string Text(const std::string& key, const std::string& fallback) const;
    int SkippedLines() const { return skipped_; }

private:
    std::vector<std::string> languages_;
    std::vector<std::map<std::string, std::string>> texts_;
    int index_ = 0;
    bool active_ = false;
    int skipped_ = 0;
};

}  // namespace i18n
