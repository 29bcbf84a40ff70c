// The remotable base, the per-thread data context and the date-time and decimal scalar classes.
#include "platform/soap/remotable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/soap/errors.h"
#include "platform/soap/typeinfo.h"

namespace soap {

namespace {
// The innermost live context on this thread. Each context keeps the one before it in previous_, so
// they form a stack.
thread_local DataContext* g_current = nullptr;

// Exactly `n` decimal digits, with no sign. `out` is unchanged on failure.
bool Digits(std::string_view s, size_t pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}
}  // namespace

// An object made while a context is current on this thread becomes one of its roots, freed with
// the context.
TRemotable::TRemotable() {
    if (g_current) g_current->Add(this);
}

// Leaving the roots list keeps the context from deleting the object a second time.
TRemotable::~TRemotable() {
    if (context_) context_->Remove(this);
}

// An object taken over by another owner leaves its context's roots, so the context will not free
// it.
void TRemotable::Adopted(TRemotable* obj) {
    if (obj && obj->context_) obj->context_->Remove(obj);
}

// The destructor restores previous_, so contexts on one thread must end in reverse order of
// creation.
DataContext::DataContext() : previous_(g_current) { g_current = this; }

DataContext::~DataContext() {
    // With the outer context restored first, any object made by a root's destructor joins the
    // outer context.
    g_current = previous_;
    // Free the roots last-created first; each destructor removes itself from the list.
    while (!roots_.empty()) delete roots_.back();
}

DataContext* DataContext::Current() { return g_current; }

// Only objects rooted here are handed over; anything else gives nullptr and keeps its owner.
std::unique_ptr<TRemotable> DataContext::Release(TRemotable* obj) {
    if (!obj || obj->context_ != this) return nullptr;
    Remove(obj);
    return std::unique_ptr<TRemotable>(obj);
}

void DataContext::Add(TRemotable* obj) {
    roots_.push_back(obj);
    obj->context_ = this;
}

void DataContext::Remove(TRemotable* obj) {
    // The search runs from the end, where the destructor's loop removes each root, so that removal
    // finds its object at once.
    auto it = std::find(roots_.rbegin(), roots_.rend(), obj);
    if (it != roots_.rend()) roots_.erase(std::next(it).base());
    // context_ is cleared even when the object was not in the list.
    obj->context_ = nullptr;
}

// ---- TXSDateTime ----

std::unique_ptr<TXSDateTime> TXSDateTime::FromDateTime(rtl::TDateTime value) {
    // No offset is set, so NativeToXS writes no zone for these values.
    auto d = Handed(std::make_unique<TXSDateTime>());
    rtl::DateParts dp = rtl::DecodeDate(value);
    rtl::TimeParts tp = rtl::DecodeTime(value);
    d->Year = dp.year, d->Month = dp.month, d->Day = dp.day;
    d->Hour = tp.hour, d->Minute = tp.minute, d->Second = tp.second, d->Millisecond = tp.msec;
    return d;
}

// `out` is written only after every check passes, so a failed parse leaves it unchanged.
bool TXSDateTime::TryParse(std::string_view s, TXSDateTime& out) {
    // yyyy-mm-ddThh:nn:ss[.fff...][Z|(+|-)hh:nn]
    int y, mo, d, h, mi, se;
    if (!Digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !Digits(s, 5, 2, mo) || s[7] != '-' ||
        !Digits(s, 8, 2, d) || s[10] != 'T' || !Digits(s, 11, 2, h) || s[13] != ':' ||
        !Digits(s, 14, 2, mi) || s[16] != ':' || !Digits(s, 17, 2, se))
        return false;
    size_t pos = 19;
    int ms = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        size_t start = pos, n = 0;
        int scale = 100;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            // The fraction is cut to milliseconds, not rounded: ".1234" gives 123 and ".5" gives
            // 500.
            if (n < 3) ms += (s[pos] - '0') * scale, scale /= 10;
            ++pos, ++n;
        }
        // A '.' with no digits after it is rejected.
        if (pos == start) return false;
    }
    std::optional<int> offset;
    if (pos < s.size()) {
        if (s[pos] == 'Z' && pos + 1 == s.size()) {
            offset = 0;
        } else if ((s[pos] == '+' || s[pos] == '-') && pos + 6 == s.size() && s[pos + 3] == ':') {
            // The zone must be exactly ±hh:mm and end the text. For example, "-05:30" gives -330.
            int oh, om;
            // XML Schema's zones reach ±14:00 and no further.
            if (!Digits(s, pos + 1, 2, oh) || !Digits(s, pos + 4, 2, om) || om > 59 || oh * 60 + om > 14 * 60)
                return false;
            offset = (s[pos] == '-' ? -1 : 1) * (oh * 60 + om);
        } else {
            return false;
        }
    }
    // Ranges are checked after parsing: year 0, second 60, hour 24 and dates that do not exist are
    // all rejected.
    if (y < 1 || !rtl::IsValidDate(y, mo, d) || h > 23 || mi > 59 || se > 59) return false;
    out.Year = y, out.Month = mo, out.Day = d, out.Hour = h, out.Minute = mi, out.Second = se;
    out.Millisecond = ms;
    out.OffsetMinutes = offset;
    return true;
}

std::unique_ptr<TXSDateTime> TXSDateTime::FromXSText(std::string_view text) {
    auto d = Handed(std::make_unique<TXSDateTime>());
    if (!TryParse(text, *d)) throw ESOAPConvertError("Data/hora inválida no XML");
    return d;
}

// OffsetMinutes is ignored, so the result is the clock time as written, not shifted to any zone.
rtl::TDateTime TXSDateTime::AsDateTime() const {
    return rtl::ComposeDateTime(rtl::EncodeDate(Year, Month, Day),
                                rtl::EncodeTime(Hour, Minute, Second, Millisecond));
}

// A zero millisecond is omitted, and 7 prints as ".007". No offset writes no zone, 0 writes "Z",
// and -330 writes "-05:30".
std::string TXSDateTime::NativeToXS() const {
    char buf[48];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", Year, Month, Day, Hour, Minute, Second);
    std::string s(buf, static_cast<size_t>(n));
    if (Millisecond) {
        std::snprintf(buf, sizeof buf, ".%03d", Millisecond);
        s += buf;
    }
    if (OffsetMinutes) {
        int o = *OffsetMinutes;
        if (o == 0) {
            s += 'Z';
        } else {
            std::snprintf(buf, sizeof buf, "%c%02d:%02d", o < 0 ? '-' : '+', std::abs(o) / 60, std::abs(o) % 60);
            s += buf;
        }
    }
    return s;
}

// Offsets are compared too, so one instant written in two zones is unequal.
bool operator==(const TXSDateTime& a, const TXSDateTime& b) {
    return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour &&
           a.Minute == b.Minute && a.Second == b.Second && a.Millisecond == b.Millisecond &&
           a.OffsetMinutes == b.OffsetMinutes;
}

// ---- TXSDecimal ----

bool TXSDecimal::IsValidText(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // Accepts an optional sign, digits, and an optional '.' with digits, with at least one digit
    // in all. ".5" and "5." pass; ".", "-", exponents and spaces fail.
    size_t int_digits = 0, frac_digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++int_digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++frac_digits;
    }
    return i == s.size() && int_digits + frac_digits > 0;
}

std::unique_ptr<TXSDecimal> TXSDecimal::FromXSText(std::string_view text) {
    auto d = Handed(std::make_unique<TXSDecimal>());
    d->SetDecimalString(text);
    return d;
}

void TXSDecimal::SetDecimalString(std::string_view text) {
    if (!IsValidText(text)) throw ESOAPConvertError("Número decimal inválido no XML");
    // The text is stored as given; normalizing happens only on output.
    text_.assign(text);
}

std::string TXSDecimal::NativeToXS() const {
    std::string_view s = text_;
    bool neg = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) neg = s[0] == '-', s.remove_prefix(1);
    std::string_view ip = s, fp;
    // Leading integer zeros and trailing fraction zeros are dropped: "-007.50" gives "-7.5".
    if (auto dot = s.find('.'); dot != std::string_view::npos) ip = s.substr(0, dot), fp = s.substr(dot + 1);
    while (!ip.empty() && ip.front() == '0') ip.remove_prefix(1);
    while (!fp.empty() && fp.back() == '0') fp.remove_suffix(1);
    std::string out;
    // Zero loses its sign: "-0.0" and "+.0" both give "0".
    if (ip.empty() && fp.empty()) return "0";
    if (neg) out += '-';
    out += ip.empty() ? std::string_view("0") : ip;
    if (!fp.empty()) out += '.', out += fp;
    return out;
}

// Equality compares normalized text, so "1.0" equals "01".
bool operator==(const TXSDecimal& a, const TXSDecimal& b) { return a.NativeToXS() == b.NativeToXS(); }

// ---- descriptors of the scalar classes ----

namespace {
template <class T>
std::unique_ptr<TRemotable> New() {
    return Handed(std::make_unique<T>());
}
// Both scalar descriptors have no parent and make new objects through New.
const TypeInfo kDateTimeType{TypeKind::Class, "TXSDateTime", "soap", nullptr, &New<TXSDateTime>};
const TypeInfo kDecimalType{TypeKind::Class, "TXSDecimal", "soap", nullptr, &New<TXSDecimal>};
}  // namespace

const TypeInfo& XSDateTimeType() { return kDateTimeType; }
const TypeInfo& XSDecimalType() { return kDecimalType; }
const TypeInfo& TXSDateTime::Type() const { return kDateTimeType; }
const TypeInfo& TXSDecimal::Type() const { return kDecimalType; }

}  // namespace soap
