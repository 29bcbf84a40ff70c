// Form texts in three languages (1 Portuguese, 2 Spanish, 3 English). A dispatcher holds the
// active language; each form carries a translator with its text tables and follows the dispatcher.
// Only form texts (captions, hints, items, labels, column titles) are in the tables: message-box
// texts, SQL, field and table names, display formats and file names are never translated.
//
// Text table format, one text a line, fields separated by tabs:
//   # comment
//   Component.Property<TAB>Portuguese<TAB>Spanish<TAB>English
// The component is a component name of the form, or the form's own name. List properties (Items)
// give their items separated by '|'. A line with a missing translation keeps the Portuguese text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/component.h"

namespace i18n {

constexpr int kPortuguese = 1, kSpanish = 2, kEnglish = 3;

class Translator;

struct TextEntry {
    std::string component;
    std::string property;
    std::string texts[3];
    bool given[3] = {false, false, false};  // the table has its own text for that language
    int line = 0;
};

// Parses a text table; throws std::invalid_argument naming the line of a malformed entry.
std::vector<TextEntry> ParseTextTable(std::string_view data);

class LangDispatcher : public ui::Component {
public:
    explicit LangDispatcher(ui::Component* owner = nullptr);
    ~LangDispatcher() override;
    const char* ClassName() const override { return "TsiLangDispatcher"; }
    const std::vector<std::string>& Languages() const { return languages_; }
    int ActiveLanguage() const { return active_; }
    // A language outside 1..3 selects Portuguese. Every following translator retranslates.
    void SetActiveLanguage(int language);

private:
    friend class Translator;
    friend void SetMainDispatcher(LangDispatcher*);
    std::vector<std::string> languages_{"Portuguese", "Spanish", "English"};
    int active_ = kPortuguese;
    std::vector<Translator*> followers_;
};

// The dispatcher the library's forms follow (the data module's, once it has set itself); a
// built-in one until then.
LangDispatcher& MainDispatcher();
void SetMainDispatcher(LangDispatcher* dispatcher);  // nullptr: the built-in one

// The translation component of one form: applies its tables to the owner form's components.
class Translator : public ui::Component {
public:
    // Owned by the form it translates; follows the main dispatcher.
    explicit Translator(ui::Component* owner);
    ~Translator() override;
    const char* ClassName() const override { return "TsiLang"; }
    // Adds a table (a descendant form adds its own after its base's) and applies it.
    void AddTable(std::string_view data);
    void Apply(int language);
    int Language() const { return language_; }
    const std::vector<TextEntry>& Entries() const { return entries_; }
    // The text of an entry in the current language ("" when absent).
    std::string Text(const std::string& component, const std::string& property) const;
    // The same in a given language.
    std::string TextIn(const std::string& component, const std::string& property, int language) const;
    // Item `index` of a component's Items in Portuguese, for what a printed page copies from a
    // form (a page is in one language); `shown` when the table has no such item.
    std::string PortugueseItem(const std::string& component, int index, const std::string& shown) const;

private:
    friend class LangDispatcher;
    friend void SetMainDispatcher(LangDispatcher*);
    LangDispatcher* dispatcher_ = nullptr;
    std::vector<TextEntry> entries_;
    int language_ = kPortuguese;
};

}  // namespace i18n
