// TStringList: items, sorting with the duplicates rule, name=value access, line files.
#include "platform/rtl/string_list.h"

#include "platform/rtl/temp_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace rtl {
namespace {

// Compares byte by byte through the C library's tolower, so only letters the current locale folds
// compare equal, and the bytes of a multi-byte character compare one by one. When one text is a
// prefix of the other, the shorter comes first: "abc" against "ABCD" gives -1.
int CompareNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

// Every index-taking member goes through here, so an index out of range raises EStringListError
// with the index in its text instead of reaching the vector.
const TStringList::Item& TStringList::At(int i) const {
    if (i < 0 || i >= Count()) throw EStringListError("Índice da lista fora dos limites (" + std::to_string(i) + ")");
    return items_[static_cast<size_t>(i)];
}

// Reuses the const overload's bounds check; the cast only removes the const added for that call.
TStringList::Item& TStringList::At(int i) {
    return const_cast<Item&>(static_cast<const TStringList*>(this)->At(i));
}

// The case-sensitive branch returns any sign from string_view::compare, not just -1/0/1; callers
// test only the sign.
int TStringList::Compare(std::string_view a, std::string_view b) const {
    return caseSensitive_ ? a.compare(b) : CompareNoCase(a, b);
}

void TStringList::CheckUnsorted(const char* operation) const {
    if (sorted_) throw EStringListError(std::string("Operação não permitida em lista ordenada: ") + operation);
}

void TStringList::Put(int i, std::string s) {
    CheckUnsorted("Put");
    At(i).text = std::move(s);
}

// Any owned object of the item is freed before the item refers to the new one.
void TStringList::PutObject(int i, TObject* object) {
    Item& it = At(i);
    it.owned.reset();
    it.object = object;
}

void TStringList::PutObject(int i, std::unique_ptr<TObject> object) {
    Item& it = At(i);
    // The raw pointer is taken before the move, because after it the unique_ptr is null.
    it.object = object.get();
    it.owned = std::move(object);
}

// The item keeps its text. When its object is only referred to, nothing changes and nullptr is
// returned.
std::unique_ptr<TObject> TStringList::ExtractObject(int i) {
    Item& it = At(i);
    if (!it.owned) return nullptr;
    it.object = nullptr;
    return std::move(it.owned);
}

void TStringList::InsertItem(int i, Item item) {
    if (i < 0 || i > Count()) throw EStringListError("Índice da lista fora dos limites (" + std::to_string(i) + ")");
    items_.insert(items_.begin() + i, std::move(item));
}

// Find gives the first equal item. With dupAccept the loop walks past the equals: for a,b,b,c and
// a new b, Find gives 1, the loop stops at 3, and the new b goes in at 3.
int TStringList::InsertSorted(Item item) {
    int index = 0;
    if (Find(item.text, index)) {
        if (Duplicates == dupIgnore) return index;  // the new item (and an owned object) is dropped
        if (Duplicates == dupError) throw EStringListError("A lista não permite duplicatas");
        // Accepted duplicates go after their equals, keeping the order they were added in.
        while (index < Count() && Compare(items_[static_cast<size_t>(index)].text, item.text) == 0) ++index;
    }
    items_.insert(items_.begin() + index, std::move(item));
    return index;
}

int TStringList::Add(std::string s) { return AddObject(std::move(s), static_cast<TObject*>(nullptr)); }

int TStringList::AddObject(std::string s, TObject* object) {
    Item item{std::move(s), object, nullptr};
    if (sorted_) return InsertSorted(std::move(item));
    items_.push_back(std::move(item));
    return Count() - 1;
}

int TStringList::AddObject(std::string s, std::unique_ptr<TObject> object) {
    // Taken before the unique_ptr is moved into the item.
    TObject* raw = object.get();
    Item item{std::move(s), raw, std::move(object)};
    if (sorted_) return InsertSorted(std::move(item));
    items_.push_back(std::move(item));
    return Count() - 1;
}

void TStringList::Insert(int i, std::string s) { InsertObject(i, std::move(s), static_cast<TObject*>(nullptr)); }

void TStringList::InsertObject(int i, std::string s, TObject* object) {
    CheckUnsorted("Insert");
    InsertItem(i, Item{std::move(s), object, nullptr});
}

void TStringList::InsertObject(int i, std::string s, std::unique_ptr<TObject> object) {
    CheckUnsorted("Insert");
    TObject* raw = object.get();
    InsertItem(i, Item{std::move(s), raw, std::move(object)});
}

void TStringList::Delete(int i) {
    // Called only for its bounds check. Erasing the item destroys its owned unique_ptr, which
    // frees the object.
    At(i);
    items_.erase(items_.begin() + i);
}

void TStringList::Clear() { items_.clear(); }

void TStringList::Exchange(int i, int j) {
    CheckUnsorted("Exchange");
    std::swap(At(i), At(j));
}

void TStringList::Assign(const TStringList& other) {
    // Clearing itself first would leave nothing to copy.
    if (&other == this) return;
    Clear();
    AddStrings(other);
}

void TStringList::AddStrings(const TStringList& other) {
    // Appending to its own vector while iterating it could reallocate under the loop. Only raw
    // pointers are passed on, so the objects stay owned by the other list. On a sorted target each
    // item goes through the duplicates rule.
    if (&other == this) return;
    for (const Item& it : other.items_) AddObject(it.text, it.object);
}

int TStringList::IndexOf(std::string_view s) const {
    // A sorted list is searched by binary search, an unsorted one linearly; both use Compare, so
    // the case setting applies.
    if (sorted_) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (Compare(items_[static_cast<size_t>(i)].text, s) == 0) return i;
    return -1;
}

int TStringList::IndexOfObject(const TObject* object) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<size_t>(i)].object == object) return i;
    return -1;
}

// Assumes the items are in Compare order, which a sorted list keeps. For a,c,e and "d": mid 1
// gives "c"<"d", so lo=2; mid 2 gives "e", so hi=2. The index is 2, and the result is false.
bool TStringList::Find(std::string_view s, int& index) const {
    // Lower bound; on equal texts the first of them, so duplicates stay together.
    int lo = 0, hi = Count();
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (Compare(items_[static_cast<size_t>(mid)].text, s) < 0) lo = mid + 1;
        else hi = mid;
    }
    index = lo;
    return lo < Count() && Compare(items_[static_cast<size_t>(lo)].text, s) == 0;
}

void TStringList::Sort() {
    // A stable sort keeps equal items in their present order, the same order dupAccept insertion
    // keeps.
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const Item& a, const Item& b) { return Compare(a.text, b.text) < 0; });
}

void TStringList::SetSorted(bool sorted) {
    // Items already in the list are only sorted; duplicates among them stay whatever Duplicates
    // says. Turning sorting off leaves the order as it is.
    if (sorted && !sorted_) Sort();
    sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool cs) {
    caseSensitive_ = cs;
    // The order under the new comparison may differ, so a sorted list is re-sorted.
    if (sorted_) Sort();
}

std::string TStringList::Names(int i) const {
    const std::string& s = Strings(i);
    // Splits at the first separator: "a=b=c" has the name "a" and the value "b=c".
    size_t p = s.find(NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::ValueFromIndex(int i) const {
    const std::string& s = Strings(i);
    size_t p = s.find(NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

// Linear even on a sorted list, since items are ordered by their whole text, not by name.
int TStringList::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& s = items_[static_cast<size_t>(i)].text;
        size_t p = s.find(NameValueSeparator);
        if (p != std::string::npos && Compare(std::string_view(s).substr(0, p), name) == 0) return i;
    }
    return -1;
}

std::string TStringList::Values(std::string_view name) const {
    int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
    int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    std::string line = std::string(name) + NameValueSeparator + std::string(value);
    if (i < 0) {
        Add(std::move(line));
    } else if (sorted_) {
        TObject* obj = items_[static_cast<size_t>(i)].object;
        // The owned object is moved out before Delete, which would otherwise free it.
        std::unique_ptr<TObject> owned = std::move(items_[static_cast<size_t>(i)].owned);
        Delete(i);
        if (owned) AddObject(std::move(line), std::move(owned));
        else AddObject(std::move(line), obj);
    } else {
        items_[static_cast<size_t>(i)].text = std::move(line);
    }
}

// The last line gets a LineBreak too; an empty list gives "".
std::string TStringList::Text() const {
    std::string out;
    for (const Item& it : items_) {
        out += it.text;
        out += LineBreak;
    }
    return out;
}

// "a\r\nb\n" gives "a","b": a final break adds no empty item. "a\n\rb" gives "a","","b", because
// only CR followed by LF counts as one break. On a sorted list each line is placed by Add.
void TStringList::SetText(std::string_view text) {
    Clear();
    size_t i = 0;
    while (i < text.size()) {
        size_t e = text.find_first_of("\r\n", i);
        if (e == std::string_view::npos) {
            Add(std::string(text.substr(i)));
            break;
        }
        Add(std::string(text.substr(i, e - i)));
        i = e + 1;
        if (text[e] == '\r' && i < text.size() && text[i] == '\n') ++i;
    }
}

void TStringList::LoadFromFile(const std::string& path) {
    // Read in binary so CR characters reach SetText. A leading UTF-8 byte-order mark is removed.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EFileError("Não foi possível abrir o arquivo " + path);
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) throw EFileError("Erro ao ler o arquivo " + path);
    std::string text = buf.str();
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    SetText(text);
}

// The text goes to a temporary beside the target and becomes the file only at Commit. If anything
// throws before that, FileBeside's destructor removes the temporary.
void TStringList::SaveToFile(const std::string& path) const {
    std::unique_ptr<FileBeside> opened;
    try {
        opened = std::make_unique<FileBeside>(path);
    } catch (const EFileError& e) {
        // A missing folder is named by the writer; the list's callers name the file.
        if (std::string(e.what()).find(path) != std::string::npos) throw;
        throw EFileError("Não foi possível criar o arquivo " + path + ": " + e.what());
    }
    FileBeside& file = *opened;
    const std::string text = Text();
    file.WriteAll(text.data(), text.size());
    file.Commit();
}

}  // namespace rtl
