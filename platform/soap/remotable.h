// The SOAP runtime's remotable base class, its per-thread data context, and the two remotable
// scalar classes (date-time and exact decimal) that contract objects hold as owned members.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/datetime.h"

namespace soap {

struct TypeInfo;

// Base of every contract object. Ownership is by std::unique_ptr: a holder owns what its members
// and arrays hold. While a DataContext is active on the thread, a new object is kept in that
// context until a holder adopts it (see DataContext).
class TRemotable {
public:
    TRemotable();
    virtual ~TRemotable();
    TRemotable(const TRemotable&) = delete;
    TRemotable& operator=(const TRemotable&) = delete;

    // The descriptor of the object's own class (members class or element class).
    virtual const TypeInfo& Type() const = 0;

    // Called by a holder when it takes the object over: the object leaves the thread's context,
    // so only root objects are freed by the context and nothing is freed twice.
    static void Adopted(TRemotable* obj);

private:
    friend class DataContext;
    class DataContext* context_ = nullptr;
};

// The per-thread data context: objects created with `new` while it is the thread's current context
// and never adopted by a holder are roots; the context frees them when it ends. Contexts nest.
// What the runtime hands over as a std::unique_ptr (a read result, an object made by a type's
// `create` or a scalar's From... function) never stays a root: its holder alone frees it.
class DataContext {
public:
    DataContext();
    ~DataContext();
    DataContext(const DataContext&) = delete;
    DataContext& operator=(const DataContext&) = delete;

    static DataContext* Current();
    size_t RootCount() const { return roots_.size(); }
    // Hands a root over to the caller; the context no longer frees it.
    std::unique_ptr<TRemotable> Release(TRemotable* obj);

private:
    friend class TRemotable;
    void Add(TRemotable* obj);
    void Remove(TRemotable* obj);
    std::vector<TRemotable*> roots_;
    DataContext* previous_ = nullptr;
};

// An object handed to a caller as its own: out of any active data context.
template <class T>
std::unique_ptr<T> Handed(std::unique_ptr<T> obj) {
    TRemotable::Adopted(obj.get());
    return obj;
}

// xs:dateTime: date and time to the millisecond with an optional time-zone offset in minutes.
class TXSDateTime : public TRemotable {
public:
    TXSDateTime() = default;
    const TypeInfo& Type() const override;

    static std::unique_ptr<TXSDateTime> FromDateTime(rtl::TDateTime value);
    // Reads the XML Schema text form; throws ESOAPConvertError on bad text.
    static std::unique_ptr<TXSDateTime> FromXSText(std::string_view text);
    // Same, without throwing.
    static bool TryParse(std::string_view text, TXSDateTime& out);

    rtl::TDateTime AsDateTime() const;  // local wall time, offset ignored
    std::string NativeToXS() const;     // "yyyy-mm-ddThh:nn:ss[.zzz][Z|±hh:nn]"

    int Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
    std::optional<int> OffsetMinutes;  // none: no zone given

    friend bool operator==(const TXSDateTime& a, const TXSDateTime& b);
};

// xs:decimal held as its exact text, never as a double.
class TXSDecimal : public TRemotable {
public:
    TXSDecimal() = default;
    const TypeInfo& Type() const override;

    // Throws ESOAPConvertError unless the text is an xs:decimal ("-12.50", "+3", ".5").
    static std::unique_ptr<TXSDecimal> FromXSText(std::string_view text);
    static bool IsValidText(std::string_view text);

    const std::string& DecimalString() const { return text_; }
    void SetDecimalString(std::string_view text);  // validates as FromXSText
    // Canonical text: no '+', no leading zeros, no trailing fraction zeros ("0" for zero).
    std::string NativeToXS() const;

    friend bool operator==(const TXSDecimal& a, const TXSDecimal& b);

private:
    std::string text_ = "0";
};

}  // namespace soap
