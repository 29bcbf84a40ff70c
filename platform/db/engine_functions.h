// Functions installed on an engine, in a form any engine can take: the value a body reads and
// answers with (a kind and a view of the engine's bytes, never the engine's own value type), the
// call it answers through, and the descriptions of scalar, aggregate and table functions.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/rtl/variant.h"

namespace db {

// How the engine stored a column value of the current row.
enum class StorageKind { Null, Integer, Float, Text, Blob };

// One value as the engine holds it; text and blob bytes are the engine's, valid for the call (or,
// for a fetched column, until the statement steps on).
struct Value {
    StorageKind kind = StorageKind::Null;
    int64_t i = 0;
    double d = 0;
    std::string_view s;

    static Value Int(int64_t v) { Value x; x.kind = StorageKind::Integer; x.i = v; return x; }
    static Value Float(double v) { Value x; x.kind = StorageKind::Float; x.d = v; return x; }
    static Value Text(std::string_view v) { Value x; x.kind = StorageKind::Text; x.s = v; return x; }
    static Value Blob(std::string_view v) { Value x; x.kind = StorageKind::Blob; x.s = v; return x; }

    bool IsNull() const { return kind == StorageKind::Null; }
    bool IsNumber() const { return kind == StorageKind::Integer || kind == StorageKind::Float; }
    // The value as a number, a text read by its leading number as the embedded engine reads it.
    double AsDouble() const;
    int64_t AsInt() const;
    // The value as text: numbers written as the embedded engine writes them, NULL as "".
    std::string AsText() const;
};

// A value kept past the call that handed it over (an aggregate's rows and keys).
class OwnedValue {
public:
    OwnedValue() = default;
    explicit OwnedValue(const Value& v) : v_(v), bytes_(v.s) { Repoint(); }
    OwnedValue(const OwnedValue& o) : OwnedValue(o.v_) {}
    OwnedValue& operator=(const OwnedValue& o) {
        if (this != &o) *this = OwnedValue(o.v_);
        return *this;
    }
    OwnedValue(OwnedValue&& o) noexcept : v_(o.v_), bytes_(std::move(o.bytes_)) { Repoint(); }
    OwnedValue& operator=(OwnedValue&& o) noexcept {
        v_ = o.v_;
        bytes_ = std::move(o.bytes_);
        Repoint();
        return *this;
    }
    const Value& operator*() const { return v_; }
    const Value* operator->() const { return &v_; }

private:
    void Repoint() { v_.s = bytes_; }
    Value v_;
    std::string bytes_;
};

// The call a body answers through. A body that throws (a DatabaseError, any std::exception) fails
// the statement with the exception's text.
class Call {
public:
    virtual void ResultNull() = 0;
    virtual void ResultInt(int64_t v) = 0;
    virtual void ResultFloat(double v) = 0;
    virtual void ResultText(std::string_view v) = 0;  // copied; an empty text stays a text
    virtual void ResultBlob(std::string_view v) = 0;
    void Result(const Value& v);
    // Something a body made from a constant argument (a compiled pattern, a counter of the
    // statement's run), kept by the engine for the statement's later rows while that argument
    // stays the same. Aux is null when nothing is kept; SetAux hands `p` over to the engine,
    // which calls `release` on it when done (at once, if it cannot keep it).
    virtual void* Aux(int arg) = 0;
    virtual void SetAux(int arg, void* p, void (*release)(void*)) = 0;
    void* data = nullptr;  // the data the function was registered with

protected:
    ~Call() = default;
};

using ScalarBody = void (*)(Call& call, const Value* args, int argc);

struct ScalarSpec {
    std::string name;  // the name the engine's text calls it by
    int args = -1;     // -1: any number
    bool deterministic = true;
    ScalarBody body = nullptr;
    void* data = nullptr;
};

// An aggregate keeps a state of its own per group (or window partition), made before the group's
// first row and destroyed after its last value. `value` reads the state without ending it (a
// window's frame); state is null there when the group has had no rows at all.
struct AggregateSpec {
    std::string name;
    int args = -1;
    bool deterministic = true;
    size_t stateSize = 0, stateAlign = alignof(std::max_align_t);
    void (*make)(void* state) = nullptr;
    void (*destroy)(void* state) = nullptr;
    void (*step)(Call& call, void* state, const Value* args, int argc) = nullptr;
    // The undoing of a row that left a window's frame; null for an aggregate that is no window function.
    void (*inverse)(Call& call, void* state, const Value* args, int argc) = nullptr;
    void (*value)(Call& call, void* state) = nullptr;
    void* data = nullptr;
};

// The description of an aggregate over a state type of its own: Step(call, state, args, argc),
// Inverse alike (nullptr: no window function), Value(call, const State*).
template <class State, auto Step, auto Inverse, auto ValueOf>
AggregateSpec AggregateOf(std::string name, int args, void* data) {
    AggregateSpec a;
    a.name = std::move(name);
    a.args = args;
    a.stateSize = sizeof(State);
    a.stateAlign = alignof(State);
    a.make = [](void* p) { new (p) State(); };
    a.destroy = [](void* p) { static_cast<State*>(p)->~State(); };
    a.step = [](Call& c, void* p, const Value* v, int n) { Step(c, *static_cast<State*>(p), v, n); };
    if constexpr (!std::is_null_pointer_v<decltype(Inverse)>)
        a.inverse = [](Call& c, void* p, const Value* v, int n) { Inverse(c, *static_cast<State*>(p), v, n); };
    a.value = [](Call& c, void* p) { ValueOf(c, static_cast<const State*>(p)); };
    a.data = data;
    return a;
}

using TableRows = std::vector<std::vector<rtl::Variant>>;

// A table function: rows of the declared columns for its arguments, read as a table in FROM.
struct TableFunctionSpec {
    std::string name;
    std::vector<std::string> columns;
    int args = 0;
    std::function<TableRows(std::span<const rtl::Variant>)> body;
};

// A DATE inside the engine is a day number from 30/12/1899 on a continuous scale, the day's start
// plus the time of day, so that dates compare, sort and subtract as the numbers they are. A
// TDateTime counts the days before 30/12/1899 negatively but keeps their time of day positive
// (-1.25 is 29/12/1899 06:00, -0.75 in the engine); the two agree on whole days and from
// 30/12/1899 on, and a date crosses between them wherever it enters or leaves the engine.
inline double DateToEngine(double tdatetime) {
    if (tdatetime >= 0) return tdatetime;
    const double day = std::trunc(tdatetime);
    return day + (day - tdatetime);
}
inline double DateFromEngine(double dayNumber) {
    if (dayNumber >= 0) return dayNumber;
    const double day = std::floor(dayNumber);
    return day - (dayNumber - day);
}

// The conversions between engine values and the runtime's variants, the ERP functions' own type:
// whole numbers that fit 32 bits as integers, '' as NULL, a date variant on the engine's scale.
rtl::Variant ToVariant(const Value& v);
void ResultVariant(Call& call, const rtl::Variant& v);

}  // namespace db
