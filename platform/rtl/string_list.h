// TStringList: an ordered list of strings with an object per item, optional sorting with a
// duplicates rule, name=value access and text files as line lists. An item's object is either
// owned by the list (given as unique_ptr, freed with the item) or only referred to.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/exception.h"

namespace rtl {

enum TDuplicates { dupIgnore, dupAccept, dupError };

class EStringListError : public Exception {
public:
    using Exception::Exception;
};

// Raised by LoadFromFile / SaveToFile.
class EFileError : public Exception {
public:
    using Exception::Exception;
};

class TStringList {
public:
    TStringList() = default;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;
    TStringList(TStringList&&) noexcept = default;
    TStringList& operator=(TStringList&&) noexcept = default;
    ~TStringList() = default;

    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Strings(int i) const { return At(i).text; }
    const std::string& operator[](int i) const { return Strings(i); }
    void Put(int i, std::string s);  // not on a sorted list
    TObject* Objects(int i) const { return At(i).object; }
    void PutObject(int i, TObject* object);                // refers to it
    void PutObject(int i, std::unique_ptr<TObject> object);  // owns it
    // Takes an owned object out of its item (the item stays, without object); nullptr when the
    // item's object is not owned by the list.
    std::unique_ptr<TObject> ExtractObject(int i);

    // Add returns the new item's index; on a sorted list with dupIgnore a duplicate is not added
    // and the existing index is returned, with dupError it raises.
    int Add(std::string s);
    int AddObject(std::string s, TObject* object);
    int AddObject(std::string s, std::unique_ptr<TObject> object);
    void Insert(int i, std::string s);  // not on a sorted list
    void InsertObject(int i, std::string s, TObject* object);
    void InsertObject(int i, std::string s, std::unique_ptr<TObject> object);
    void Delete(int i);  // frees an owned object
    void Clear();
    void Exchange(int i, int j);  // not on a sorted list
    // Copies the other list's strings and refers to its objects (never takes them over).
    void Assign(const TStringList& other);
    void AddStrings(const TStringList& other);

    int IndexOf(std::string_view s) const;  // -1 when absent
    int IndexOfObject(const TObject* object) const;
    // Binary search on a sorted list: true and the index when found, else the insertion index.
    bool Find(std::string_view s, int& index) const;

    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);  // sorting happens here and on every later Add
    void Sort();
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool cs);
    TDuplicates Duplicates = dupIgnore;  // only a sorted list applies it

    // name=value items.
    char NameValueSeparator = '=';
    std::string Names(int i) const;           // text before the separator, "" when there is none
    std::string ValueFromIndex(int i) const;  // text after the separator
    int IndexOfName(std::string_view name) const;
    std::string Values(std::string_view name) const;  // "" when absent
    // Sets the value of name, adding the item when absent; an empty value deletes the item.
    void SetValue(std::string_view name, std::string_view value);

    // Each line followed by LineBreak; SetText splits on CR LF, LF or CR.
    std::string LineBreak = "\n";
    std::string Text() const;
    void SetText(std::string_view text);

    // Text files as line lists. SaveToFile writes a temporary file beside the target and renames
    // it, so a failed write never leaves half a file. Both raise EFileError with the file's name.
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;

private:
    struct Item {
        std::string text;
        TObject* object = nullptr;
        std::unique_ptr<TObject> owned;
    };
    const Item& At(int i) const;
    Item& At(int i);
    int Compare(std::string_view a, std::string_view b) const;
    int InsertSorted(Item item);
    void InsertItem(int i, Item item);
    void CheckUnsorted(const char* operation) const;

    std::vector<Item> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
};

}  // namespace rtl
