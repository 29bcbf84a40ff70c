// Writer and reader of document-style XML for contract objects. The writer builds the text
// directly; the reader parses with libxml2 (no DTD, no entities, no network) and fills objects
// through their setters, accepting only what the registry describes.
#include "platform/soap/serializer.h"


#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "platform/rtl/variant.h"
#include "platform/soap/errors.h"
#include "platform/soap/members.h"
#include "platform/soap/registry.h"
#include "platform/soap/settings.h"
#include "platform/soap/xmlparse.h"

#include <libxml/xmlreader.h>

namespace soap {

namespace {

// ---------------------------------------------------------------- shared helpers

struct TypeNames {
    std::string uri, xml;
};

// Cache of registry look-ups for one write or read: the registry locks once per type.
class NameCache {
public:
    const TypeNames* Get(const TypeInfo& t) {
        auto it = types_.find(&t);
        if (it != types_.end()) return it->second.uri.empty() && it->second.xml.empty() ? nullptr : &it->second;
        TRemotableTypeRegistry::Resolved r;
        TypeNames n;
        if (RemTypeRegistry().Resolve(t, r)) n = {std::move(r.uri), std::move(r.xml_name)};
        auto& slot = types_[&t] = std::move(n);
        return slot.uri.empty() && slot.xml.empty() ? nullptr : &slot;
    }
    const std::string& ItemName(const TypeInfo& cls, const MemberInfo& m) {
        auto key = std::make_pair(&cls, &m);
        auto it = items_.find(key);
        if (it != items_.end()) return it->second;
        std::string name = RemTypeRegistry().ArrayItemName(cls, m.name);
        if (name.empty() && m.type) name = ElementXmlName(*m.type);
        return items_[key] = std::move(name);
    }

private:
    std::string ElementXmlName(const TypeInfo& array) {
        switch (array.element_kind) {
            case Kind::String: return "string";
            case Kind::Integer: return "int";
            case Kind::Variant: return "anyType";
            default: break;
        }
        if (array.element)
            if (auto* n = Get(*array.element)) return n->xml;
        return "item";
    }
    std::map<const TypeInfo*, TypeNames> types_;
    std::map<std::pair<const TypeInfo*, const MemberInfo*>, std::string> items_;
};

std::string QualifiedName(const TypeInfo& cls, const MemberInfo& m) {
    return std::string(cls.MembersClass().name) + "." + m.name;
}

// A member that is always written, cannot travel as nil, and holds nothing: the writer refuses it.
bool MissingRequired(const MemberInfo& m, const TRemotable& obj) {
    if (m.Nillable() || (m.specified && !m.specified(obj))) return false;
    switch (m.kind) {
        case Kind::DateTime: case Kind::Decimal: case Kind::Object: return m.object(obj) == nullptr;
        case Kind::Document: return *static_cast<const IXMLDocument*>(m.value(obj)) == nullptr;
        default: return false;
    }
}

// ---------------------------------------------------------------- writer

class Writer {
public:
    std::string out;

    // A document part uses a prefix that this write has declared around it: the write starts over
    // with that document's prefixes kept out of every declaration.
    struct Retry {};

    void Root(const TRemotable& obj) {
        const TypeInfo& t = obj.Type();
        const TypeNames* n = names_.Get(t);
        if (!n) throw ESOAPWriteError(std::string("Classe não registrada: ") + t.name);
        out.clear();
        out.reserve(4096);
        scope_.clear(), pending_.clear(), next_prefix_ = 0, open_ = 1;
        xsi_ = Unused("xsi"), xs_ = Unused("xs");
        out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
        std::string root_prefix = Declare(n->uri);
        out += '<';
        out += root_prefix;
        out += ':';
        out += n->xml;
        out += " xmlns:";
        out += xsi_;
        out += "=\"";
        out += kXsiNamespace;
        out += "\" xmlns:";
        out += xs_;
        out += "=\"";
        out += kXsdNamespace;
        out += '"';
        FlushDecls();
        out += '>';
        Members(obj, root_prefix);
        out += "</";
        out += root_prefix;
        out += ':';
        out += n->xml;
        out += '>';
        scope_.clear();
    }

private:
    NameCache names_;
    std::vector<std::pair<std::string, std::string>> scope_;  // (uri, prefix), innermost last
    std::vector<std::pair<std::string, std::string>> pending_;
    int next_prefix_ = 0;
    std::string xsi_, xs_;            // the prefixes of the instance and schema namespaces
    std::vector<std::string> avoid_;  // prefixes a document part relies on being undeclared

    bool Avoided(std::string_view prefix) const {
        return std::find(avoid_.begin(), avoid_.end(), prefix) != avoid_.end();
    }
    std::string Unused(const char* base) const {
        std::string prefix = base;
        for (int i = 1; Avoided(prefix); ++i) prefix = base + std::to_string(i);
        return prefix;
    }
    // The prefix bound to `uri` in scope, declaring a new one on the element being opened.
    std::string Declare(const std::string& uri) {
        for (auto it = scope_.rbegin(); it != scope_.rend(); ++it)
            if (it->first == uri) return it->second;
        for (auto& p : pending_)
            if (p.first == uri) return p.second;
        std::string prefix;
        do prefix = "q" + std::to_string(next_prefix_++);
        while (Avoided(prefix));
        pending_.emplace_back(uri, prefix);
        return prefix;
    }
    // A document part is written where none of the prefixes its values use unbound is declared, so
    // that it reads back as the same document (nothing new comes into its scope).
    void DocumentText(const XMLDocument& doc) {
        for (const std::string& p : doc.UnboundPrefixes()) {
            bool bound = p == xsi_ || p == xs_;
            for (auto& s : scope_) bound = bound || s.second == p;
            if (!bound) continue;
            for (const std::string& q : doc.UnboundPrefixes())
                if (!Avoided(q)) avoid_.push_back(q);
            throw Retry{};
        }
        out += doc.XML();
    }
    void FlushDecls() {
        for (auto& [uri, prefix] : pending_) {
            out += " xmlns:";
            out += prefix;
            out += "=\"";
            Escape(uri, true);
            out += '"';
            scope_.emplace_back(uri, prefix);
        }
        pending_.clear();
    }

    // Escapes `s` as element text or an attribute value. Text XML 1.0 cannot carry (a control
    // character, U+FFFE or U+FFFF, a broken UTF-8 sequence) would give a message no reader accepts.
    void Escape(std::string_view s, bool attr = false) {
        const size_t n = s.size();
        size_t run = 0;  // start of the stretch copied as it stands
        for (size_t i = 0; i < n;) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c >= 0x80) {
                const size_t len = XmlCharLength(s, i);
                if (!len) BadText();
                i += len;
                continue;
            }
            const char* rep = nullptr;
            switch (c) {
                case '<': rep = "&lt;"; break;
                case '>': rep = "&gt;"; break;
                case '&': rep = "&amp;"; break;
                case '"': if (attr) rep = "&quot;"; break;
                case '\r': rep = "&#13;"; break;
                case '\t': case '\n': break;
                default: if (c < 0x20) BadText();
            }
            if (rep) {
                out.append(s.data() + run, i - run);
                out += rep;
                run = i + 1;
            }
            ++i;
        }
        out.append(s.data() + run, n - run);
    }
    // The length of the UTF-8 sequence at `i` when it encodes a character XML 1.0 allows; 0 if not.
    static size_t XmlCharLength(std::string_view s, size_t i) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        size_t len;
        uint32_t cp;
        if (b0 >= 0xC2 && b0 <= 0xDF) len = 2, cp = b0 & 0x1Fu;
        else if (b0 >= 0xE0 && b0 <= 0xEF) len = 3, cp = b0 & 0x0Fu;
        else if (b0 >= 0xF0 && b0 <= 0xF4) len = 4, cp = b0 & 0x07u;
        else return 0;
        if (i + len > s.size()) return 0;
        for (size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return 0;
            cp = (cp << 6) | (b & 0x3Fu);
        }
        static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return 0;
        return len;
    }
    [[noreturn]] void BadText() { BadValue("Texto com caractere inválido para XML ou UTF-8 inválido"); }
    [[noreturn]] void BadValue(const char* what) {
        std::string where = member_ ? " no membro " + QualifiedName(*cls_, *member_) : std::string();
        throw ESOAPWriteError(what + where);
    }
    static constexpr int kMaxDepth = ReadLimits{}.max_depth;
    const TypeInfo* cls_ = nullptr;       // the member being written, for the error text
    const MemberInfo* member_ = nullptr;

    // Elements open around the one being written, the root included. A reader refuses a message
    // nested past its depth limit, so such an object is refused before it is written.
    int open_ = 0;
    void Open(const std::string& prefix, std::string_view name) {
        if (++open_ > kMaxDepth)
            throw ESOAPWriteError("Profundidade máxima de " + std::to_string(kMaxDepth) +
                                  " elementos excedida no membro " + (cls_ && member_ ? QualifiedName(*cls_, *member_) : std::string(name)) +
                                  ": a mensagem não poderia ser lida de volta");
        out += '<';
        if (!prefix.empty()) out += prefix, out += ':';
        out += name;
    }
    void Close(const std::string& prefix, std::string_view name) {
        --open_;
        out += "</";
        if (!prefix.empty()) out += prefix, out += ':';
        out += name;
        out += '>';
    }
    void Nil(const std::string& prefix, std::string_view name) {
        Open(prefix, name);
        FlushDecls();
        out += ' ';
        out += xsi_;
        out += ":nil=\"true\"/>";
        --open_;
    }
    void TextElement(const std::string& prefix, std::string_view name, std::string_view text) {
        Open(prefix, name);
        FlushDecls();
        out += '>';
        Escape(text);
        Close(prefix, name);
    }

    template <class T>
    void Number(const std::string& prefix, std::string_view name, T v) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        TextElement(prefix, name, std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
    }
    // xs:double's text: the shortest form that reads back exactly, or a special value's name.
    static std::string_view DoubleText(double v, char (&buf)[64]) {
        if (std::isnan(v)) return "NaN";
        if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
        return std::string_view(buf, static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
    }
    void DoubleValue(const std::string& prefix, std::string_view name, double v) {
        char buf[64];
        TextElement(prefix, name, DoubleText(v, buf));
    }

    // A Currency's four decimals as xs:decimal, exact at any magnitude (a double keeps 15 digits).
    static std::string CurrencyText(rtl::Currency c) {
        const bool negative = c.scaled < 0;
        const uint64_t m = negative ? 0 - static_cast<uint64_t>(c.scaled) : static_cast<uint64_t>(c.scaled);
        std::string frac = std::to_string(m % 10000);
        frac.insert(0, 4 - frac.size(), '0');
        return (negative ? "-" : "") + std::to_string(m / 10000) + "." + frac;
    }

    void VariantValue(const std::string& prefix, std::string_view name, const rtl::Variant& v) {
        if (v.IsNull()) return Nil(prefix, name);
        const char* xs = "string";
        std::string text;
        char buf[64];
        switch (v.Type()) {
            // Empty (no value at all, unlike Null) travels as an anyType element without content.
            case rtl::varEmpty: xs = "anyType"; break;
            case rtl::varBoolean: xs = "boolean", text = v.RawInt() ? "true" : "false"; break;
            case rtl::varSmallint: case rtl::varInteger: case rtl::varShortInt: case rtl::varByte:
            case rtl::varWord: xs = "int", text = std::to_string(v.RawInt()); break;
            case rtl::varLongWord: case rtl::varInt64: xs = "long", text = std::to_string(v.RawInt()); break;
            case rtl::varSingle: case rtl::varDouble: xs = "double", text = DoubleText(v.ToDouble(), buf); break;
            case rtl::varCurrency: xs = "decimal", text = CurrencyText(v.ToCurrency()); break;
            case rtl::varDate:
                xs = "dateTime", text = DateText(v.RawDouble(), v.HasDateOffset() ? std::optional<int>(v.DateOffsetMinutes()) : std::nullopt);
                break;
            default: text = v.ToString();
        }
        Open(prefix, name);
        FlushDecls();
        out += ' ';
        out += xsi_;
        out += ":type=\"";
        out += xs_;
        out += ':';
        out += xs;
        out += "\">";
        Escape(text);
        Close(prefix, name);
    }

    // xs:dateTime has years 1 to 9999 only: a day number outside them (or no number at all) has
    // no text a reader would take back.
    // A date that came with its zone goes out with it.
    std::string DateText(rtl::TDateTime v, std::optional<int> offset = std::nullopt) {
        if (!(v > kBeforeFirstDay && v < kAfterLastDay)) BadValue("Data/hora fora do intervalo do xs:dateTime (anos 1 a 9999)");
        auto d = TXSDateTime::FromDateTime(v);
        d->OffsetMinutes = offset;
        std::string text = d->NativeToXS();
        TXSDateTime check;
        if (!TXSDateTime::TryParse(text, check)) BadValue("Data/hora fora do intervalo do xs:dateTime (anos 1 a 9999)");
        return text;
    }
    static constexpr double kBeforeFirstDay = -693594;  // 0001-01-01 is -693593, its time counted down
    static constexpr double kAfterLastDay = 2958466;  // 10000-01-01

    const char* EnumName(const TypeInfo& cls, const MemberInfo& m, const TypeInfo& e, uint8_t v) {
        if (v >= e.values.size())
            throw ESOAPWriteError("Valor de enumeração inválido no membro " + QualifiedName(cls, m));
        return e.values[v];
    }

    void ObjectElement(const std::string& prefix, std::string_view name, const TRemotable& obj) {
        const TypeInfo& t = obj.Type();
        if (&t == &XSDateTimeType()) {
            // Fields out of range (a 13th month, 1,000 ms) would give a text no reader takes back.
            const auto& dt = static_cast<const TXSDateTime&>(obj);
            if (dt.OffsetMinutes && (*dt.OffsetMinutes < -14 * 60 || *dt.OffsetMinutes > 14 * 60)) BadValue("Fuso horário além de ±14:00");
            std::string text = dt.NativeToXS();
            TXSDateTime check;
            if (!TXSDateTime::TryParse(text, check) || !(check == dt)) BadValue("Data/hora inválida");
            return TextElement(prefix, name, text);
        }
        if (&t == &XSDecimalType())
            return TextElement(prefix, name, static_cast<const TXSDecimal&>(obj).DecimalString());
        const TypeNames* n = names_.Get(t);
        if (!n) throw ESOAPWriteError(std::string("Classe não registrada: ") + t.name);
        size_t depth = scope_.size();
        Open(prefix, name);
        std::string inner = Declare(n->uri);
        FlushDecls();
        out += '>';
        Members(obj, inner);
        Close(prefix, name);
        scope_.resize(depth);
    }

    void Members(const TRemotable& obj, const std::string& prefix) {
        const TypeInfo& cls = obj.Type().MembersClass();
        for (const MemberInfo& m : cls.members) {
            if (m.specified && !m.specified(obj)) continue;
            const std::string& p = (m.flags & xoUnq) ? kNoPrefix : prefix;
            cls_ = &cls, member_ = &m;
            switch (m.kind) {
                case Kind::String: TextElement(p, m.name, *static_cast<const std::string*>(m.value(obj))); break;
                case Kind::Boolean: TextElement(p, m.name, *static_cast<const bool*>(m.value(obj)) ? "true" : "false"); break;
                case Kind::Byte: Number(p, m.name, int(*static_cast<const uint8_t*>(m.value(obj)))); break;
                case Kind::SmallInt: Number(p, m.name, *static_cast<const int16_t*>(m.value(obj))); break;
                case Kind::Integer: Number(p, m.name, *static_cast<const int32_t*>(m.value(obj))); break;
                case Kind::Int64: Number(p, m.name, *static_cast<const int64_t*>(m.value(obj))); break;
                case Kind::Double: DoubleValue(p, m.name, *static_cast<const double*>(m.value(obj))); break;
                case Kind::Variant: VariantValue(p, m.name, *static_cast<const rtl::Variant*>(m.value(obj))); break;
                case Kind::Enum:
                    TextElement(p, m.name, EnumName(cls, m, *m.type, *static_cast<const uint8_t*>(m.value(obj))));
                    break;
                case Kind::DateTime: case Kind::Decimal: case Kind::Object: {
                    const TRemotable* child = m.object(obj);
                    if (child) ObjectElement(p, m.name, *child);
                    else if (!MissingRequired(m, obj)) Nil(p, m.name);
                    else throw ESOAPWriteError("Membro obrigatório sem valor: " + QualifiedName(cls, m));
                    break;
                }
                case Kind::Array:
                    if (m.flags & xoUnb) Items(cls, m, obj, p, names_.ItemName(cls, m));
                    else Array(cls, m, obj, p);
                    break;
                case Kind::Document: {
                    const auto& doc = *static_cast<const IXMLDocument*>(m.value(obj));
                    if (!doc) {
                        if (!MissingRequired(m, obj)) Nil(p, m.name);
                        else throw ESOAPWriteError("Membro obrigatório sem valor: " + QualifiedName(cls, m));
                    } else if (m.flags & xoRef) {
                        // A reference to a global element: the document's root itself, under the
                        // member's name, or the reader would not know it again.
                        if (doc->RootName() != m.name)
                            throw ESOAPWriteError("Documento com elemento raiz <" + doc->RootName() + "> no membro " +
                                                  QualifiedName(cls, m) + ": a raiz deve ser <" + m.name + ">");
                        DocumentText(*doc);
                    } else {
                        Open(p, m.name);
                        FlushDecls();
                        out += '>';
                        DocumentText(*doc);
                        Close(p, m.name);
                    }
                    break;
                }
            }
        }
    }

    void Array(const TypeInfo& cls, const MemberInfo& m, const TRemotable& obj, const std::string& prefix) {
        const TypeInfo& at = *m.type;
        const TypeNames* an = names_.Get(at);
        if (!an) throw ESOAPWriteError(std::string("Tipo não registrado: ") + at.name);
        const std::string& item = names_.ItemName(cls, m);
        size_t depth = scope_.size();
        Open(prefix, m.name);
        std::string ip = Declare(an->uri);
        FlushDecls();
        out += '>';
        Items(cls, m, obj, ip, item);
        Close(prefix, m.name);
        scope_.resize(depth);
    }

    // The items of an array member, each an element `item`: inside the array's wrapper element, or
    // straight in the holder for an unbounded member (the element repeats).
    void Items(const TypeInfo& cls, const MemberInfo& m, const TRemotable& obj, const std::string& ip,
               const std::string& item) {
        const TypeInfo& at = *m.type;
        switch (at.element_kind) {
            case Kind::Object: {
                size_t n = m.count(obj);
                for (size_t i = 0; i < n; ++i) {
                    const TRemotable* e = m.item(obj, i);
                    if (e) ObjectElement(ip, item, *e);
                    else Nil(ip, item);  // an empty slot travels as a nil item
                }
                break;
            }
            case Kind::String:
                for (auto& s : *static_cast<const std::vector<std::string>*>(m.value(obj))) TextElement(ip, item, s);
                break;
            case Kind::Integer:
                for (int32_t v : *static_cast<const std::vector<int32_t>*>(m.value(obj))) Number(ip, item, v);
                break;
            case Kind::Variant:
                for (auto& v : *static_cast<const std::vector<rtl::Variant>*>(m.value(obj))) VariantValue(ip, item, v);
                break;
            case Kind::Enum: {
                size_t n = m.count(obj);
                for (size_t i = 0; i < n; ++i) TextElement(ip, item, EnumName(cls, m, *at.element, m.enum_at(obj, i)));
                break;
            }
            default: throw ESOAPWriteError("Tipo de lista sem suporte: " + QualifiedName(cls, m));
        }
    }

    static const std::string kNoPrefix;
};
const std::string Writer::kNoPrefix;

// ---------------------------------------------------------------- reader

using detail::Str;

bool AllSpace(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

// XML Schema's whiteSpace="collapse" for the numeric, boolean and date-time types: the value is
// the text without its leading and trailing blanks (inner blanks make it invalid anyway).
std::string_view Collapse(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\n' || v.front() == '\r')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\n' || v.back() == '\r')) v.remove_suffix(1);
    return v;
}

// The lexical form of xs:double and xs:float without the special values: an optional sign,
// digits with an optional fraction (either part may be empty, not both), an optional exponent.
bool IsXsFloatText(std::string_view s) {
    size_t i = 0, digits = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (!digits) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
        if (!exp) return false;
    }
    return i == s.size();
}

// Pulls the message node by node through the streaming parse: only the element being read and
// its ancestors are in memory, and every limit is checked as its element arrives.
class Reader {
    using Node = detail::Element;

public:
    Reader(const ReadLimits& limits, ReadReport* report) : limits_(limits), report_(report) {}

    std::unique_ptr<TRemotable> Read(std::string_view xml, const TypeInfo& expected) {
        // What the read builds may take three times the message, which is in memory already: four
        // times its size in all, less a sixteenth left to the parser's own buffers. Objects hold only
        // the members they set, plain values too, so a record of one member builds about twice its
        // text at any length of the reply, while a long list of empty records (over three times its
        // text) is refused. Any message may build kBudgetFloor, less than a read's own fixed cost
        // (the parser and its tables take more).
        budget_ = std::max(kBudgetFloor, 3 * xml.size() - xml.size() / 16);
        p_ = std::make_unique<detail::Pull>(xml, limits_);
        const Node* root = p_->Root();
        const TypeNames* n = names_.Get(expected);
        if (!n) Fail("Classe não registrada", root);
        if (Str(root->name) != n->xml) Fail("Elemento raiz inesperado", root);
        if (NsOf(root) != n->uri) Fail("Namespace incorreto", root);
        CheckXsiType(root, expected);
        // A nil root is an empty object; nil with content contradicts itself.
        if (IsNil()) {
            NilContent(root);
            Charge(Block(expected.size ? expected.size : sizeof(TRemotable)), root);
            if (!expected.create) Fail("Classe não registrada", root);
            auto empty = expected.create();
            NoteMissing(expected.MembersClass(), *empty);
            while (Advance()) {
            }
            return empty;
        }
        auto obj = ReadObject(root, expected);
        while (Advance()) {  // what follows the root: only comments and processing instructions
        }
        return obj;
    }

private:
    const ReadLimits& limits_;
    ReadReport* report_;
    NameCache names_;
    std::unique_ptr<detail::Pull> p_;
    size_t budget_ = 0, built_ = 0;  // bytes the read may build, and has built
    static constexpr size_t kBudgetFloor = 1u << 20;
    // The list item being read, for the error texts: its list and its position (from 1).
    struct ListItem {
        const TypeInfo* cls = nullptr;
        const MemberInfo* member = nullptr;
        size_t index = 0;
    } item_;

    std::string ItemText() const {
        if (!item_.member) return {};
        return " (lista " + QualifiedName(*item_.cls, *item_.member) + ", item " + std::to_string(item_.index) + ")";
    }
    // Counts what the read builds (objects at their size, texts, list slots) against its budget.
    void Charge(size_t bytes, const Node* n) {
        built_ += bytes;
        if (built_ > budget_)
            Fail("Memória da leitura excede o limite de quatro vezes o tamanho da mensagem (mínimo de " +
                     std::to_string(kBudgetFloor >> 10) + " KB)", n);
    }
    // What the heap takes for a block of `n` bytes: its header, rounded to 16.
    static size_t Block(size_t n) { return HeapBlock(n); }
    static size_t HeapOf(const std::string& s) { return s.capacity() > 15 ? Block(s.capacity() + 1) : 0; }

    bool Advance() { return p_->Advance(); }
    int Type() const { return p_->Type(); }
    const Node* Current() const { return p_->Node(); }
    bool Empty() const { return p_->Empty(); }
    [[noreturn]] void Malformed() { p_->Malformed(); }
    [[noreturn]] void Fail(const std::string& what, const Node* node) { p_->Fail(what, node, ItemText()); }

    static std::string_view NsOf(const Node* n) { return n->Namespace(); }

    // Attributes of the element the reader stands on.
    const std::string* XsiAttribute(const char* name) const { return p_->Attribute(kXsiNamespace, name); }
    bool IsNil() const {
        const std::string* v = XsiAttribute("nil");
        if (!v) return false;
        std::string_view s = Collapse(*v);
        return s == "true" || s == "1";
    }
    // A qualified name's namespace as declared where the reader stands; an undeclared prefix is
    // an error, not an empty namespace.
    std::string ResolveQName(std::string_view qname, std::string& local, const Node* n) {
        std::string prefix;
        local.assign(qname);
        if (auto colon = qname.find(':'); colon != std::string_view::npos)
            prefix.assign(qname.substr(0, colon)), local.assign(qname.substr(colon + 1));
        const xmlChar* uri = p_->LookupNamespace(prefix);
        if (!uri && !prefix.empty()) Fail("Prefixo não declarado no xsi:type", n);
        return std::string(Str(uri));
    }

    // An xsi:type must name the declared class (its XML name resolves to the declared members
    // class); anything else would let a message pick the object's class.
    void CheckXsiType(const Node* n, const TypeInfo& declared) {
        const std::string* v = XsiAttribute("type");
        if (!v) return;
        std::string local;
        std::string uri = ResolveQName(Collapse(*v), local, n);
        // The declared class and its element class share their XML name, and so may a twin class of
        // the same module: the name must be the declared class's own.
        const TypeNames* own = names_.Get(declared.MembersClass());
        if (!own || own->uri != uri || own->xml != local) Fail("Tipo xsi:type não aceito", n);
    }

    // An xsi:type on a plain value names its own type: the XML Schema type of its kind, or the
    // registered name of its enumeration or named text type.
    void CheckScalarXsiType(const Node* n, Kind kind, const TypeInfo* type) {
        const std::string* v = XsiAttribute("type");
        if (!v) return;
        std::string local;
        const std::string_view text = Collapse(*v);
        std::string uri = ResolveQName(text, local, n);
        if (type && (type->kind == TypeKind::Enum || type->kind == TypeKind::Text)) {
            const TypeNames* own = names_.Get(*type);
            if (own && own->uri == uri && own->xml == local) return;
        }
        const char* xs = nullptr;
        switch (kind) {
            case Kind::String: xs = type && type->kind == TypeKind::Enum ? nullptr : "string"; break;
            case Kind::Boolean: xs = "boolean"; break;
            case Kind::Byte: xs = "unsignedByte"; break;
            case Kind::SmallInt: xs = "short"; break;
            case Kind::Integer: xs = "int"; break;
            case Kind::Int64: xs = "long"; break;
            case Kind::Double: xs = "double"; break;
            case Kind::DateTime: xs = "dateTime"; break;
            case Kind::Decimal: xs = "decimal"; break;
            default: break;
        }
        const bool xsd = uri == kXsdNamespace || (uri.empty() && text.find(':') == std::string_view::npos);
        if (!xs || !xsd || local != xs) Fail("Tipo xsi:type não aceito", n);
    }

    // The operations are document style. SOAP encoding's multi-references (href/id), the data
    // contract's object references (z:Ref) and partial or sparse arrays (offset, position) would be
    // read as empty objects or shifted items: a message that uses them is refused.
    void RefuseEncoded(const Node* n) {
        static constexpr std::string_view kEnc11 = "http://schemas.xmlsoap.org/soap/encoding/",
                                          kEnc12 = "http://www.w3.org/2003/05/soap-encoding",
                                          kRefs = "http://schemas.microsoft.com/2003/10/Serialization/";
        for (size_t i = 0; i < n->attribute_count; ++i) {
            const Node::Attribute& a = n->attributes[i];
            const std::string_view local = Str(a.local), uri = Str(a.uri);
            const bool refused = (uri.empty() && (local == "href" || local == "id")) ||
                                 (uri == kEnc11 && (local == "offset" || local == "position")) ||
                                 (uri == kEnc12 && (local == "ref" || local == "id")) || (uri == kRefs && local == "Ref");
            if (!refused) continue;
            const std::string name = a.prefix ? std::string(Str(a.prefix)) + ":" + std::string(local) : std::string(local);
            Fail("Atributo " + name + " da codificação SOAP não aceito (as operações são em estilo documento)", n);
        }
    }

    // Text between the members of an object or the items of a list may only be layout.
    void BlankOnly(const Node* parent) {
        if (!AllSpace(p_->Value())) Fail("Texto inesperado", parent);
    }

    // The text of the element the reader stands on, through its end tag.
    std::string Text(const Node* n) {
        std::string s;
        if (Empty()) return s;
        while (Advance()) {
            switch (Type()) {
                case XML_READER_TYPE_END_ELEMENT: return s;
                case XML_READER_TYPE_ELEMENT: Fail("Elemento inesperado", Current());
                case XML_READER_TYPE_TEXT:
                    s += p_->Value();
                    if (s.size() > limits_.max_text) Fail("Texto excede o tamanho máximo", n);
                    break;
                default: break;
            }
        }
        Malformed();
    }
    // A nil element carries no content: xsi:nil="true" with children or text is a contradiction.
    void NilContent(const Node* n) {
        if (Empty()) return;
        while (Advance()) {
            switch (Type()) {
                case XML_READER_TYPE_END_ELEMENT: return;
                case XML_READER_TYPE_ELEMENT: Fail("Elemento nulo com conteúdo", n);
                case XML_READER_TYPE_TEXT:
                    if (!AllSpace(p_->Value())) Fail("Elemento nulo com conteúdo", n);
                    break;
                default: break;
            }
        }
        Malformed();
    }
    // Passes over the element the reader stands on and its subtree (the parse counts what it holds).
    void Skip() {
        if (Empty()) return;
        const int base = p_->Depth();
        while (Advance())
            if (Type() == XML_READER_TYPE_END_ELEMENT && p_->Depth() == base) return;
        Malformed();
    }

    template <class T>
    T Integer(const Node* n) {
        std::string s = Text(n);
        std::string_view v = Collapse(s);
        if (!v.empty() && v.front() == '+') {
            v.remove_prefix(1);
            if (!v.empty() && (v.front() == '-' || v.front() == '+')) Fail("Número inválido", n);  // "+-5"
        }
        int64_t x = 0;
        auto r = std::from_chars(v.data(), v.data() + v.size(), x);
        if (r.ec == std::errc::result_out_of_range) Fail("Valor fora do intervalo", n);
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || v.empty()) Fail("Número inválido", n);
        if (x < std::numeric_limits<T>::min() || x > std::numeric_limits<T>::max()) Fail("Valor fora do intervalo", n);
        return static_cast<T>(x);
    }
    double Double(const Node* n) {
        std::string s = Text(n);
        std::string_view v = Collapse(s);
        if (v == "INF" || v == "+INF") return std::numeric_limits<double>::infinity();
        if (v == "-INF") return -std::numeric_limits<double>::infinity();
        if (v == "NaN") return std::numeric_limits<double>::quiet_NaN();
        if (!IsXsFloatText(v)) Fail("Número inválido", n);
        if (v.front() == '+') v.remove_prefix(1);
        double d = 0;
        auto r = std::from_chars(v.data(), v.data() + v.size(), d);
        if (r.ec == std::errc::result_out_of_range) Fail("Valor fora do intervalo", n);
        if (r.ec != std::errc() || r.ptr != v.data() + v.size()) Fail("Número inválido", n);
        return d;
    }
    bool Boolean(const Node* n) {
        std::string s = Text(n);
        std::string_view v = Collapse(s);
        if (v == "true" || v == "1") return true;
        if (v == "false" || v == "0") return false;
        Fail("Valor lógico inválido", n);
    }
    uint8_t EnumValue(const Node* n, const TypeInfo& e) {
        std::string s = Text(n);
        for (size_t i = 0; i < e.values.size(); ++i)
            if (s == e.values[i]) return static_cast<uint8_t>(i);
        Fail("Valor de enumeração desconhecido", n);
    }
    rtl::Variant VariantValue(const Node* n) {
        if (IsNil()) {
            NilContent(n);
            return rtl::Variant::Null();
        }
        const std::string* v = XsiAttribute("type");
        std::string t;
        if (v) {
            std::string uri = ResolveQName(Collapse(*v), t, n);
            if (uri != kXsdNamespace && !(uri.empty() && v->find(':') == std::string_view::npos))
                Fail("Tipo xsi:type não aceito", n);
        }
        // Each integer type within its own range.
        if (t == "int") return rtl::Variant(Integer<int32_t>(n));
        if (t == "short") return rtl::Variant(static_cast<int32_t>(Integer<int16_t>(n)));
        if (t == "byte") return rtl::Variant(static_cast<int32_t>(Integer<int8_t>(n)));
        if (t == "unsignedByte") return rtl::Variant(static_cast<int32_t>(Integer<uint8_t>(n)));
        if (t == "unsignedShort") return rtl::Variant(static_cast<int32_t>(Integer<uint16_t>(n)));
        if (t == "unsignedInt") return rtl::Variant(static_cast<int64_t>(Integer<uint32_t>(n)));
        if (t == "long" || t == "integer") return rtl::Variant(Integer<int64_t>(n));
        if (t == "decimal") return DecimalVariant(n);
        if (t == "date") {
            // A day, with or without its zone: midnight of that day.
            std::string s = Text(n);
            std::string_view v = Collapse(s);
            TXSDateTime d;
            if (v.size() < 10 || !TXSDateTime::TryParse(std::string(v.substr(0, 10)) + "T00:00:00" + std::string(v.substr(10)), d))
                Fail("Data inválida", n);
            return DateVariant(d);
        }
        if (t == "double") return rtl::Variant(Double(n));
        if (t == "float") {
            // A finite xs:float past the single-precision range is no float.
            const double d = Double(n);
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) Fail("Valor fora do intervalo", n);
            return rtl::Variant(d);
        }
        if (t == "boolean") return rtl::Variant(Boolean(n));
        if (t == "anyType") {  // without content: Empty, the writer's form of it
            std::string s = Text(n);
            if (s.empty()) return rtl::Variant();
            Charge(HeapOf(s), n);
            return rtl::Variant(std::move(s));
        }
        if (t == "dateTime") {
            TXSDateTime d;
            if (!TXSDateTime::TryParse(Collapse(Text(n)), d)) Fail("Data/hora inválida", n);
            return DateVariant(d);
        }
        if (t.empty() || t == "string") {
            std::string s = Text(n);
            Charge(HeapOf(s), n);
            return rtl::Variant(std::move(s));
        }
        Fail("Tipo xsi:type não aceito", n);
    }

    // The wall time a message gives, with its zone when it has one: without it another instant.
    static rtl::Variant DateVariant(const TXSDateTime& d) {
        return d.OffsetMinutes ? rtl::Variant::FromDate(d.AsDateTime(), *d.OffsetMinutes) : rtl::Variant::FromDate(d.AsDateTime());
    }

    // An anyType xs:decimal: a Currency when it has at most four decimals and fits one (exact),
    // else the nearest double.
    rtl::Variant DecimalVariant(const Node* n) {
        std::string s = Text(n);
        std::string_view v = Collapse(s);
        if (!TXSDecimal::IsValidText(v)) Fail("Número decimal inválido", n);
        std::string_view digits = v;
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        const size_t dot = digits.find('.');
        std::string_view whole = digits.substr(0, dot), frac = dot == std::string_view::npos ? std::string_view() : digits.substr(dot + 1);
        while (!frac.empty() && frac.back() == '0') frac.remove_suffix(1);
        while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
        if (frac.size() <= 4 && whole.size() <= 15) {
            // Up to Currency's own range (922337203685477.5807, and .5808 below zero).
            std::string scaled(whole.empty() ? "0" : whole);
            scaled += frac;
            scaled.append(4 - frac.size(), '0');
            uint64_t x = 0;
            const auto r = std::from_chars(scaled.data(), scaled.data() + scaled.size(), x);
            const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
            if (r.ec == std::errc() && x <= limit) {
                rtl::Currency c;
                c.scaled = negative ? static_cast<int64_t>(0 - x) : static_cast<int64_t>(x);
                return rtl::Variant(c);
            }
        }
        // Past a double's range (or so small that nothing of it is left) it is no value of the
        // type it is read into.
        double d = 0;
        std::string plain(v.front() == '+' ? v.substr(1) : v);
        const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), d);
        if (r.ec == std::errc::result_out_of_range) Fail("Valor fora do intervalo", n);
        if (r.ec != std::errc() || r.ptr != plain.data() + plain.size()) Fail("Número decimal inválido", n);
        return rtl::Variant(d);
    }

    std::unique_ptr<TRemotable> Scalar(const Node* n, Kind kind) {
        std::string s = Text(n);
        std::string_view v = Collapse(s);
        if (kind == Kind::DateTime) {
            Charge(Block(sizeof(TXSDateTime)), n);
            auto d = std::make_unique<TXSDateTime>();
            if (!TXSDateTime::TryParse(v, *d)) Fail("Data/hora inválida", n);
            return d;
        }
        if (!TXSDecimal::IsValidText(v)) Fail("Número decimal inválido", n);
        Charge(Block(sizeof(TXSDecimal)) + (v.size() > 15 ? Block(v.size() + 1) : 0), n);
        auto d = std::make_unique<TXSDecimal>();
        d->SetDecimalString(v);
        return d;
    }

    // Required members the message left out: the read keeps them empty, as replies are taken as
    // they stand, and the caller's report says a write of the object would refuse it.
    void NoteMissing(const TypeInfo& cls, const TRemotable& obj) {
        if (!report_) return;
        for (const MemberInfo& m : cls.members)
            if (MissingRequired(m, obj)) report_->missing_required.push_back(QualifiedName(cls, m));
    }

    // The element the reader stands on, as an object of `type`, through its end tag.
    std::unique_ptr<TRemotable> ReadObject(const Node* node, const TypeInfo& type) {
        RefuseEncoded(node);
        const TypeInfo& cls = type.MembersClass();
        const TypeNames* n = names_.Get(cls);
        if (!n || !type.create) Fail("Classe não registrada", node);
        Charge(Block(type.size ? type.size : sizeof(TRemotable)), node);
        std::unique_ptr<TRemotable> obj = type.create();
        size_t held = 0;  // the heap its stored members take, counted as each is set
        if (Empty()) {
            NoteMissing(cls, *obj);
            return obj;
        }
        size_t next = 0;
        bool after_schema = false;  // the data set's rows follow its schema
        bool pending = false;       // the reader already stands on the next node
        for (;;) {
            if (!pending && !Advance()) Malformed();
            pending = false;
            const int t = Type();
            if (t == XML_READER_TYPE_END_ELEMENT) break;
            if (t == XML_READER_TYPE_TEXT) {
                BlankOnly(node);
                continue;
            }
            if (t != XML_READER_TYPE_ELEMENT) continue;
            const Node* c = Current();
            std::string_view local = Str(c->name);
            size_t i = next;
            while (i < cls.members.size() && !IsWireName(cls, cls.members[i], local)) ++i;
            if (i == cls.members.size()) {
                if (after_schema) {  // a row of the data set: skipped unread
                    Skip();
                    continue;
                }
                Fail("Elemento inesperado", c);
            }
            const MemberInfo& m = cls.members[i];
            next = i + 1;  // members come in declaration order, each once
            const bool schema_ref = m.kind == Kind::Document && (m.flags & xoRef);
            // A reference to a global element (the schema) keeps that element's own namespace.
            if (!schema_ref) {
                std::string_view want = (m.flags & xoUnq) ? std::string_view() : std::string_view(n->uri);
                if (NsOf(c) != want) Fail("Namespace incorreto", c);
            }
            if (m.kind == Kind::Array && (m.flags & xoUnb)) {
                // An unbounded member: this element and the same-named siblings after it are the items.
                const std::string name(local), ns(NsOf(c));
                Items items(*this, cls, m);
                items.Add(c);
                while (Advance()) {
                    const int k = Type();
                    if (k == XML_READER_TYPE_TEXT) {
                        BlankOnly(node);
                        continue;
                    }
                    if (k != XML_READER_TYPE_ELEMENT && k != XML_READER_TYPE_END_ELEMENT) continue;
                    const Node* e = Current();
                    if (k == XML_READER_TYPE_END_ELEMENT || Str(e->name) != name || NsOf(e) != ns) break;
                    items.Add(e);
                }
                items.Store(obj.get(), node);
                ChargeHeld(cls, *obj, held, node);
                pending = true;
                continue;
            }
            pending = Member(obj.get(), cls, m, c);
            ChargeHeld(cls, *obj, held, c);
            after_schema = after_schema || schema_ref;
        }
        NoteMissing(cls, *obj);
        return obj;
    }

    // What an object's store took for the member just set (its slot, a text's or list's own object).
    void ChargeHeld(const TypeInfo& cls, const TRemotable& obj, size_t& held, const Node* n) {
        if (!cls.held) return;
        const size_t now = cls.held(obj);
        if (now > held) Charge(now - held, n);
        held = now;
    }

    // Reads one member's element; true when the reader already stands on the node after it.
    bool Member(TRemotable* obj, const TypeInfo& cls, const MemberInfo& m, const Node* c) {
        // A document part (a data set's schema, say) is taken as it stands, its own attributes too.
        if (m.kind != Kind::Document) RefuseEncoded(c);
        bool nil = IsNil();
        if (nil && !m.Nillable()) Fail("Elemento não pode ser nulo", c);
        if (nil && m.kind != Kind::Variant) NilContent(c);
        switch (m.kind) {
            case Kind::String: case Kind::Boolean: case Kind::Byte: case Kind::SmallInt: case Kind::Integer:
            case Kind::Int64: case Kind::Double: case Kind::Enum: case Kind::DateTime: case Kind::Decimal:
                CheckScalarXsiType(c, m.kind, m.type);
                break;
            default: break;
        }
        switch (m.kind) {
            case Kind::String: {
                std::string s = nil ? std::string() : Text(c);
                Charge(HeapOf(s), c);
                m.set_value(*obj, &s);
                return false;
            }
            case Kind::Boolean: { bool v = nil ? false : Boolean(c); m.set_value(*obj, &v); return false; }
            case Kind::Byte: { uint8_t v = nil ? 0 : Integer<uint8_t>(c); m.set_value(*obj, &v); return false; }
            case Kind::SmallInt: { int16_t v = nil ? 0 : Integer<int16_t>(c); m.set_value(*obj, &v); return false; }
            case Kind::Integer: { int32_t v = nil ? 0 : Integer<int32_t>(c); m.set_value(*obj, &v); return false; }
            case Kind::Int64: { int64_t v = nil ? 0 : Integer<int64_t>(c); m.set_value(*obj, &v); return false; }
            case Kind::Double: { double v = nil ? 0 : Double(c); m.set_value(*obj, &v); return false; }
            case Kind::Variant: { rtl::Variant v = VariantValue(c); m.set_value(*obj, &v); return false; }
            case Kind::Enum: { uint8_t v = nil ? 0 : EnumValue(c, *m.type); m.set_value(*obj, &v); return false; }
            case Kind::DateTime: case Kind::Decimal:
                m.set_object(*obj, nil ? nullptr : Scalar(c, m.kind));
                return false;
            case Kind::Object:
                if (nil) {
                    m.set_object(*obj, nullptr);
                } else {
                    CheckXsiType(c, *m.type);
                    m.set_object(*obj, ReadObject(c, *m.type));
                }
                return false;
            case Kind::Array: Array(obj, cls, m, c, nil); return false;
            case Kind::Document: {
                IXMLDocument doc;
                if (nil) {
                    m.set_value(*obj, &doc);
                    return false;
                }
                // A document part is written out as it is read, counted into the limits like the rest.
                if (m.flags & xoRef) {
                    doc = p_->Document();
                } else {
                    if (Empty()) Fail("Documento XML ausente", c);
                    for (;;) {
                        if (!Advance()) Malformed();
                        const int t = Type();
                        if (t == XML_READER_TYPE_END_ELEMENT) break;
                        if (t != XML_READER_TYPE_ELEMENT) continue;
                        if (doc) Fail("Elemento inesperado", Current());
                        doc = p_->Document();
                    }
                    if (!doc) Fail("Documento XML ausente", c);
                }
                Charge(doc->XML().size(), c);
                m.set_value(*obj, &doc);
                return false;
            }
        }
        return false;
    }

    // Whether a member travels under the element name `local`: an unbounded array's items carry
    // its item name.
    bool IsWireName(const TypeInfo& cls, const MemberInfo& m, std::string_view local) {
        if (m.kind == Kind::Array && (m.flags & xoUnb)) return local == names_.ItemName(cls, m);
        return std::strncmp(m.name, local.data(), local.size()) == 0 && m.name[local.size()] == '\0';
    }

    void Array(TRemotable* obj, const TypeInfo& cls, const MemberInfo& m, const Node* node, bool nil) {
        const TypeInfo& at = *m.type;
        const TypeNames* an = names_.Get(at);
        if (!an) Fail("Tipo não registrado", node);
        // A list's xsi:type may only name the list's own type, by a prefix declared for its namespace.
        if (const std::string* v = XsiAttribute("type")) {
            std::string local;
            const std::string uri = ResolveQName(Collapse(*v), local, node);
            if (uri != an->uri || local != an->xml) Fail("Tipo xsi:type não aceito", node);
        }
        const std::string& item = names_.ItemName(cls, m);
        Items items(*this, cls, m);
        if (!nil && !Empty()) {
            for (;;) {
                if (!Advance()) Malformed();
                const int t = Type();
                if (t == XML_READER_TYPE_END_ELEMENT) break;
                if (t == XML_READER_TYPE_TEXT) {
                    BlankOnly(node);
                    continue;
                }
                if (t != XML_READER_TYPE_ELEMENT) continue;
                const Node* c = Current();
                if (Str(c->name) != item) Fail("Elemento inesperado", c);
                if (NsOf(c) != an->uri) Fail("Namespace incorreto", c);
                items.Add(c);
            }
        }
        items.Store(obj, node);
    }

    // The items of one array member, each read as its element arrives and stored at the end.
    class Items {
    public:
        Items(Reader& r, const TypeInfo& cls, const MemberInfo& m) : r_(r), cls_(cls), m_(m), at_(*m.type) {}
        void Add(const Node* c) {
            const ListItem outer = r_.item_;
            r_.item_ = {&cls_, &m_, ++count_};
            r_.RefuseEncoded(c);
            switch (at_.element_kind) {
                case Kind::Object:
                    if (r_.IsNil()) {
                        r_.NilContent(c);
                        Slot(objects_, c).emplace_back();
                    } else {
                        r_.CheckXsiType(c, *at_.element);
                        auto obj = r_.ReadObject(c, *at_.element);
                        Slot(objects_, c).push_back(std::move(obj));
                    }
                    break;
                case Kind::String: {
                    // A list of plain values has no empty slot: an item cannot be nil.
                    NotNil(c);
                    r_.CheckScalarXsiType(c, Kind::String, nullptr);
                    std::string s = r_.Text(c);
                    r_.Charge(HeapOf(s), c);
                    Slot(strings_, c).push_back(std::move(s));
                    break;
                }
                case Kind::Integer:
                    NotNil(c);
                    r_.CheckScalarXsiType(c, Kind::Integer, nullptr);
                    Slot(integers_, c).push_back(r_.Integer<int32_t>(c));
                    break;
                case Kind::Variant: {
                    rtl::Variant v = r_.VariantValue(c);
                    Slot(variants_, c).push_back(std::move(v));
                    break;
                }
                case Kind::Enum:
                    NotNil(c);
                    r_.CheckScalarXsiType(c, Kind::Enum, at_.element);
                    Slot(enums_, c).push_back(r_.EnumValue(c, *at_.element));
                    break;
                default: r_.Fail("Tipo de lista sem suporte", c);
            }
            r_.item_ = outer;
        }
        void Store(TRemotable* obj, const Node* node) {
            switch (at_.element_kind) {
                case Kind::Object: {
                    // The member's own list is made beside this one before this one goes; then only
                    // the member's own is held.
                    r_.Charge(objects_.size() * sizeof(objects_[0]), node);
                    const size_t mine = objects_.capacity() * sizeof(objects_[0]);
                    m_.set_items(*obj, std::move(objects_));
                    std::vector<std::unique_ptr<TRemotable>>().swap(objects_);
                    r_.built_ -= mine;
                    return;
                }
                case Kind::String: m_.set_value(*obj, &strings_); return;
                case Kind::Integer: m_.set_value(*obj, &integers_); return;
                case Kind::Variant: m_.set_value(*obj, &variants_); return;
                case Kind::Enum: m_.set_value(*obj, &enums_); return;
                default: r_.Fail("Tipo de lista sem suporte", node);
            }
        }

    private:
        void NotNil(const Node* c) {
            if (r_.IsNil()) r_.Fail("Item de lista não pode ser nulo", c);
        }
        // The list, with room for one more item counted into the read's budget as it grows.
        template <class T>
        std::vector<T>& Slot(std::vector<T>& v, const Node* c) {
            if (v.size() == v.capacity()) {
                // The old block goes only once the new one holds the items: both count meanwhile.
                const size_t grown = std::max<size_t>(8, 2 * v.capacity()), old = v.capacity();
                r_.Charge(grown * sizeof(T), c);
                v.reserve(grown);
                r_.built_ -= old * sizeof(T);
            }
            return v;
        }
        Reader& r_;
        const TypeInfo& cls_;
        const MemberInfo& m_;
        const TypeInfo& at_;
        size_t count_ = 0;
        std::vector<std::unique_ptr<TRemotable>> objects_;
        std::vector<std::string> strings_;
        std::vector<int32_t> integers_;
        std::vector<rtl::Variant> variants_;
        std::vector<uint8_t> enums_;
    };
};

// ---------------------------------------------------------------- describe / equal

void DescribeInto(std::string& out, const TRemotable& obj, int depth);

void DescribeValue(std::string& out, const MemberInfo& m, const TRemotable& obj, int depth) {
    if (m.secret) {
        out += "***";
        return;
    }
    switch (m.kind) {
        case Kind::String: out += '"', out += *static_cast<const std::string*>(m.value(obj)), out += '"'; break;
        case Kind::Boolean: out += *static_cast<const bool*>(m.value(obj)) ? "true" : "false"; break;
        case Kind::Byte: out += std::to_string(*static_cast<const uint8_t*>(m.value(obj))); break;
        case Kind::SmallInt: out += std::to_string(*static_cast<const int16_t*>(m.value(obj))); break;
        case Kind::Integer: out += std::to_string(*static_cast<const int32_t*>(m.value(obj))); break;
        case Kind::Int64: out += std::to_string(*static_cast<const int64_t*>(m.value(obj))); break;
        case Kind::Double: out += rtl::FloatToStr(*static_cast<const double*>(m.value(obj))); break;
        case Kind::Variant: out += static_cast<const rtl::Variant*>(m.value(obj))->ToString(); break;
        case Kind::Enum: {
            uint8_t v = *static_cast<const uint8_t*>(m.value(obj));
            out += v < m.type->values.size() ? m.type->values[v] : "?";
            break;
        }
        case Kind::DateTime: case Kind::Decimal: case Kind::Object: {
            const TRemotable* c = m.object(obj);
            if (!c) out += "nil";
            else DescribeInto(out, *c, depth + 1);
            break;
        }
        case Kind::Array: {
            out += '[';
            if (m.type->element_kind == Kind::Object) {
                for (size_t i = 0, n = m.count(obj); i < n; ++i) {
                    if (i) out += ", ";
                    const TRemotable* e = m.item(obj, i);
                    if (!e) out += "nil";
                    else DescribeInto(out, *e, depth + 1);
                }
            } else if (m.type->element_kind == Kind::String) {
                bool first = true;
                for (auto& s : *static_cast<const std::vector<std::string>*>(m.value(obj)))
                    out += first ? "" : ", ", out += '"' + s + '"', first = false;
            } else if (m.type->element_kind == Kind::Integer) {
                bool first = true;
                for (int32_t v : *static_cast<const std::vector<int32_t>*>(m.value(obj)))
                    out += first ? "" : ", ", out += std::to_string(v), first = false;
            } else if (m.type->element_kind == Kind::Enum) {
                for (size_t i = 0, n = m.count(obj); i < n; ++i) {
                    uint8_t v = m.enum_at(obj, i);
                    out += i ? ", " : "", out += v < m.type->element->values.size() ? m.type->element->values[v] : "?";
                }
            } else {
                bool first = true;
                for (auto& v : *static_cast<const std::vector<rtl::Variant>*>(m.value(obj)))
                    out += first ? "" : ", ", out += v.ToString(), first = false;
            }
            out += ']';
            break;
        }
        case Kind::Document: {
            const auto& doc = *static_cast<const IXMLDocument*>(m.value(obj));
            if (!doc) out += "nil";
            else out += "IXMLDocument{" + doc->RootName() + ", " + std::to_string(doc->XML().size()) + " bytes}";
            break;
        }
    }
}

void DescribeInto(std::string& out, const TRemotable& obj, int depth) {
    const TypeInfo& t = obj.Type();
    if (&t == &XSDateTimeType()) {
        out += static_cast<const TXSDateTime&>(obj).NativeToXS();
        return;
    }
    if (&t == &XSDecimalType()) {
        out += static_cast<const TXSDecimal&>(obj).DecimalString();
        return;
    }
    out += t.name;
    if (depth > 32) {
        out += "{...}";
        return;
    }
    out += '{';
    bool first = true;
    for (const MemberInfo& m : t.MembersClass().members) {
        if (m.specified && !m.specified(obj)) continue;
        if (!first) out += ", ";
        first = false;
        out += m.name;
        out += '=';
        DescribeValue(out, m, obj, depth);
    }
    out += '}';
}

bool EqualObjects(const TRemotable* a, const TRemotable* b);

// Variants equal as the runtime has them, and two NaNs of the floating kinds alike (a NaN member
// that went through a message is still the value it was).
bool SameVariant(const rtl::Variant& a, const rtl::Variant& b) {
    const auto floating = [](const rtl::Variant& v) {
        return v.Type() == rtl::varDouble || v.Type() == rtl::varSingle;
    };
    if (floating(a) && floating(b) && std::isnan(a.RawDouble()) && std::isnan(b.RawDouble())) return true;
    // The same wall time in another zone is another instant.
    if (a.HasDateOffset() != b.HasDateOffset() || a.DateOffsetMinutes() != b.DateOffsetMinutes()) return false;
    return a == b;
}

bool SameVariants(const std::vector<rtl::Variant>& a, const std::vector<rtl::Variant>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameVariant);
}

bool EqualMember(const MemberInfo& m, const TRemotable& a, const TRemotable& b) {
    bool sa = !m.specified || m.specified(a), sb = !m.specified || m.specified(b);
    if (sa != sb) return false;
    switch (m.kind) {
        case Kind::String: return *static_cast<const std::string*>(m.value(a)) == *static_cast<const std::string*>(m.value(b));
        case Kind::Boolean: return *static_cast<const bool*>(m.value(a)) == *static_cast<const bool*>(m.value(b));
        case Kind::Byte: case Kind::Enum: return *static_cast<const uint8_t*>(m.value(a)) == *static_cast<const uint8_t*>(m.value(b));
        case Kind::SmallInt: return *static_cast<const int16_t*>(m.value(a)) == *static_cast<const int16_t*>(m.value(b));
        case Kind::Integer: return *static_cast<const int32_t*>(m.value(a)) == *static_cast<const int32_t*>(m.value(b));
        case Kind::Int64: return *static_cast<const int64_t*>(m.value(a)) == *static_cast<const int64_t*>(m.value(b));
        case Kind::Double: {
            double x = *static_cast<const double*>(m.value(a)), y = *static_cast<const double*>(m.value(b));
            return x == y || (std::isnan(x) && std::isnan(y));
        }
        case Kind::Variant: return SameVariant(*static_cast<const rtl::Variant*>(m.value(a)), *static_cast<const rtl::Variant*>(m.value(b)));
        case Kind::DateTime: case Kind::Decimal: case Kind::Object: return EqualObjects(m.object(a), m.object(b));
        case Kind::Document: {
            const auto& x = *static_cast<const IXMLDocument*>(m.value(a));
            const auto& y = *static_cast<const IXMLDocument*>(m.value(b));
            return x == y || (x && y && x->XML() == y->XML());
        }
        case Kind::Array:
            switch (m.type->element_kind) {
                case Kind::Object: {
                    size_t n = m.count(a);
                    if (n != m.count(b)) return false;
                    for (size_t i = 0; i < n; ++i)
                        if (!EqualObjects(m.item(a, i), m.item(b, i))) return false;
                    return true;
                }
                case Kind::Enum: {
                    size_t n = m.count(a);
                    if (n != m.count(b)) return false;
                    for (size_t i = 0; i < n; ++i)
                        if (m.enum_at(a, i) != m.enum_at(b, i)) return false;
                    return true;
                }
                case Kind::String: return *static_cast<const std::vector<std::string>*>(m.value(a)) == *static_cast<const std::vector<std::string>*>(m.value(b));
                case Kind::Integer: return *static_cast<const std::vector<int32_t>*>(m.value(a)) == *static_cast<const std::vector<int32_t>*>(m.value(b));
                default: return SameVariants(*static_cast<const std::vector<rtl::Variant>*>(m.value(a)), *static_cast<const std::vector<rtl::Variant>*>(m.value(b)));
            }
    }
    return false;
}

bool EqualObjects(const TRemotable* a, const TRemotable* b) {
    if (!a || !b) return a == b;
    if (&a->Type().MembersClass() != &b->Type().MembersClass()) return false;
    if (&a->Type() == &XSDateTimeType())
        return static_cast<const TXSDateTime&>(*a) == static_cast<const TXSDateTime&>(*b);
    if (&a->Type() == &XSDecimalType())
        return static_cast<const TXSDecimal&>(*a) == static_cast<const TXSDecimal&>(*b);
    for (const MemberInfo& m : a->Type().MembersClass().members)
        if (!EqualMember(m, *a, *b)) return false;
    return true;
}

}  // namespace

namespace {
// Types of RPC-style and HTTP port types are registered only; writing them as a document-style
// message would send something their service does not read.
void RefuseRpcOnly(const TypeInfo& t, bool writing) {
    if (!InvRegistry().ModuleIsRpcOnly(t.MembersClass().module)) return;
    std::string text = std::string("A classe ") + t.name + " do módulo " + t.MembersClass().module +
                       " pertence a um serviço RPC/HTTP: mensagens em estilo documento não são suportadas";
    if (writing) throw ESOAPWriteError(text);
    throw ESOAPReadError(text, "", 0);
}
}  // namespace

std::string WriteXml(const TRemotable& obj) {
    RefuseRpcOnly(obj.Type(), true);
    Writer w;
    for (;;) {
        try {
            w.Root(obj);
            return std::move(w.out);
        } catch (const Writer::Retry&) {
        }
    }
}

std::unique_ptr<TRemotable> ReadXml(std::string_view xml, const TypeInfo& expected, const ReadLimits& limits,
                                    ReadReport* report) {
    RefuseRpcOnly(expected, false);
    if (report) report->missing_required.clear();
    Reader r(limits, report);
    std::unique_ptr<TRemotable> obj = r.Read(xml, expected);
    // The caller owns the result: an active data context must not free it as one of its roots.
    TRemotable::Adopted(obj.get());
    return obj;
}

std::string Describe(const TRemotable& obj) {
    std::string out;
    DescribeInto(out, obj, 0);
    return out;
}

bool Equal(const TRemotable& a, const TRemotable& b) { return EqualObjects(&a, &b); }

}  // namespace soap
