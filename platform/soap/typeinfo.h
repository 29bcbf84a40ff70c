// Descriptors of contract types: one static TypeInfo per class, enumeration and array type, and
// one InterfaceInfo per port type. Registries key their entries by these descriptors, never by
// a name string, so same-named classes of different modules stay apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace soap {

class TRemotable;

// Member and parameter flag words.
enum XMLFlags : uint16_t {
    xoOpt = 1, xoUnb = 2, xoNil = 4, xoUnq = 8, xoAttr = 16, xoText = 32, xoAny = 64, xoRef = 128,
    xoQual = 256,
};

enum class Kind : uint8_t {
    String, Boolean, Byte, SmallInt, Integer, Int64, Double, Variant,
    DateTime, Decimal,  // owned remotable scalars
    Enum, Object, Array,
    Document,  // IXMLDocument: a counted reference to an XML document
};

enum class TypeKind : uint8_t { Class, Enum, Array, Text };  // Text: a named string type

// How a port type's messages are carried; only document-style ones are written by the serializer.
enum class PortStyle : uint8_t { Document, Rpc, Http, Default };

struct TypeInfo;

// Access to one member of a class. Scalars, enumerations (as their byte) and arrays of scalars
// go through `value` (a pointer to the stored field) and `set_value` (moves from a value of the
// field's type through the member's setter); objects through `object`/`set_object`; arrays of
// objects through `count`/`item`/`set_items`.
struct MemberInfo {
    const char* name;          // wire name, UTF-8
    uint16_t flags;
    Kind kind;
    const TypeInfo* type;      // class, enumeration or array type; null for plain scalars
    bool secret;               // never printed outside the message itself
    bool (*specified)(const TRemotable&);  // null: always stored
    const void* (*value)(const TRemotable&);
    void (*set_value)(TRemotable&, void* from);
    const TRemotable* (*object)(const TRemotable&);
    std::unique_ptr<TRemotable> (*set_object)(TRemotable&, std::unique_ptr<TRemotable>);
    size_t (*count)(const TRemotable&);
    const TRemotable* (*item)(const TRemotable&, size_t);
    void (*set_items)(TRemotable&, std::vector<std::unique_ptr<TRemotable>>&&);
    uint8_t (*enum_at)(const TRemotable&, size_t);  // arrays of enumerations

    bool Optional() const { return (flags & xoOpt) != 0; }
    bool Nillable() const { return (flags & xoNil) != 0; }
};

struct TypeInfo {
    TypeKind kind;
    const char* name;          // the type's own name in its module
    const char* module;        // the contract module that declares it
    // Classes.
    const TypeInfo* parent = nullptr;  // the members class of an element class
    std::unique_ptr<TRemotable> (*create)() = nullptr;
    std::span<const MemberInfo> members{};
    // Enumerations: value names in order (value i is byte i).
    std::span<const char* const> values{};
    // Arrays: element kind and element type (class or enumeration).
    Kind element_kind = Kind::String;
    const TypeInfo* element = nullptr;
    // Classes: the size of a new object, which a read counts against its memory budget.
    size_t size = 0;
    // Classes: the heap an object's stored members take beyond its size (texts, lists, its store).
    size_t (*held)(const TRemotable&) = nullptr;

    // The members class (itself for a members class).
    const TypeInfo& MembersClass() const { return parent ? *parent : *this; }
    bool IsA(const TypeInfo& other) const {
        for (const TypeInfo* t = this; t; t = t->parent)
            if (t == &other) return true;
        return false;
    }
};

// How a parameter travels: in the request only, in the request and back in the reply (a var
// parameter), or in the reply only (an out parameter).
enum class ParamDirection : uint8_t { In, InOut, Out };

struct ParamDesc {
    const char* name;
    const char* type;
    bool secret = false;  // a password or token: never printed
    ParamDirection direction = ParamDirection::In;
};
struct OperationDesc {
    const char* name;
    std::span<const ParamDesc> params;
    const char* result;
};
struct InterfaceInfo {
    const char* name;
    const char* guid;  // "{8-4-4-4-12}"
    const char* module;
    std::span<const OperationDesc> operations;
    PortStyle style = PortStyle::Document;
};

// Process-wide descriptors of the runtime's own scalar classes.
const TypeInfo& XSDateTimeType();
const TypeInfo& XSDecimalType();

}  // namespace soap
