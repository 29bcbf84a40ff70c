// Builds contract objects from arbitrary bytes through their member descriptors and writes them:
// the writer either refuses an object with its write error or gives a message that reads back
// into an equal object and writes again to the same text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cargo/WSCargas_types.h"
#include "contracts/register_all.h"
#include "platform/rtl/variant.h"
#include "platform/soap/errors.h"
#include "platform/soap/serializer.h"
#include "services/WSIntegracaoRavex/WSIntegracaoRavex_types.h"
#include "services/WS_PamCard/WS_PamCard_types.h"

namespace {

// The root types a run can start from; the first value taken from the input picks one, so the same
// bytes always build the same kind of message.
const soap::TypeInfo* const kRoots[] = {
    &contracts::cargo::CargaIntegracao2::StaticType(),
    &contracts::cargo::BookingContainerDetails2::StaticType(),
    &contracts::WSIntegracaoRavex::Viagem::StaticType(),
    &contracts::WS_PamCard::requestTO::StaticType(),
};

// Declared ahead because Fill and Build call each other to fill nested object members.
std::unique_ptr<soap::TRemotable> Build(FuzzedDataProvider& in, const soap::TypeInfo& type, int depth);

// Strings of at most 24 characters, drawn from the input, keep built messages small.
std::string Text(FuzzedDataProvider& in) { return in.ConsumeRandomLengthString(24); }

// Picks one of eight variant shapes; any selector from 7 up falls to the default and gives text.
rtl::Variant AnyVariant(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0: return rtl::Variant::Null();
        case 1: return rtl::Variant(in.ConsumeIntegral<int32_t>());
        case 2: return rtl::Variant(in.ConsumeBool());
        case 3: return rtl::Variant(in.ConsumeFloatingPoint<double>());  // NaN and the infinities too
        case 4: return rtl::Variant();  // Empty
        case 5: {
            // A date to the millisecond, which the message carries exactly, in or out of xs:dateTime's years.
            const double day = static_cast<double>(in.ConsumeIntegralInRange<int64_t>(-4000000, 4000000));
            // Milliseconds turned into a fraction of a day: 43200000 gives 0.5, noon.
            const double time = static_cast<double>(in.ConsumeIntegralInRange(0, 86399999)) / 86400000.0;
            return rtl::Variant::FromDate(rtl::ComposeDateTime(day, time));
        }
        case 6: {  // no date of xs:dateTime's years: NaN, an infinity or a day number past them
            double d = in.ConsumeFloatingPoint<double>();
            // Finite values inside ±3e6 are pushed out past it with their sign kept: 12 becomes
            // 3000012 and -5 becomes -3000005; values already beyond, NaN and the infinities pass
            // unchanged.
            if (std::isfinite(d) && std::fabs(d) < 3e6) d = std::copysign(3e6 + std::fabs(d), d);
            return rtl::Variant::FromDate(d);
        }
        default: return rtl::Variant(Text(in));
    }
}

// Parses a valid date and then overwrites its fields with ranges that reach past the calendar
// (month 0 or 13, hour 24, millisecond 1000), so the writer's refusal path is exercised too. A
// decimal is the text of a 64-bit integer, a dot and a 16-bit integer: -7 and 5 give "-7.5".
std::unique_ptr<soap::TRemotable> Scalar(FuzzedDataProvider& in, soap::Kind kind) {
    if (kind == soap::Kind::DateTime) {
        auto d = soap::TXSDateTime::FromXSText("2024-01-01T00:00:00");
        d->Year = in.ConsumeIntegralInRange(0, 9999), d->Month = in.ConsumeIntegralInRange(0, 13);
        d->Day = in.ConsumeIntegralInRange(1, 31), d->Hour = in.ConsumeIntegralInRange(0, 24);
        d->Minute = in.ConsumeIntegralInRange(0, 59), d->Second = in.ConsumeIntegralInRange(0, 59);
        d->Millisecond = in.ConsumeIntegralInRange(0, 1000);
        if (in.ConsumeBool()) d->OffsetMinutes = in.ConsumeIntegralInRange(-14 * 60, 14 * 60);
        return d;
    }
    std::string text = std::to_string(in.ConsumeIntegral<int64_t>()) + "." + std::to_string(in.ConsumeIntegral<uint16_t>());
    return soap::TXSDecimal::FromXSText(text);
}

// Walks the type's member descriptors in declared order; each member is set only when a drawn
// boolean says so, and the walk stops as soon as the input runs out, leaving the rest at their
// defaults.
void Fill(FuzzedDataProvider& in, soap::TRemotable& obj, int depth) {
    for (const soap::MemberInfo& m : obj.Type().MembersClass().members) {
        if (in.remaining_bytes() == 0) return;
        if (!in.ConsumeBool()) continue;
        switch (m.kind) {
            case soap::Kind::String: { std::string v = Text(in); m.set_value(obj, &v); break; }
            case soap::Kind::Boolean: { bool v = in.ConsumeBool(); m.set_value(obj, &v); break; }
            case soap::Kind::Byte: case soap::Kind::Enum: { uint8_t v = in.ConsumeIntegral<uint8_t>(); m.set_value(obj, &v); break; }
            case soap::Kind::SmallInt: { int16_t v = in.ConsumeIntegral<int16_t>(); m.set_value(obj, &v); break; }
            case soap::Kind::Integer: { int32_t v = in.ConsumeIntegral<int32_t>(); m.set_value(obj, &v); break; }
            case soap::Kind::Int64: { int64_t v = in.ConsumeIntegral<int64_t>(); m.set_value(obj, &v); break; }
            case soap::Kind::Double: { double v = in.ConsumeFloatingPoint<double>(); m.set_value(obj, &v); break; }
            case soap::Kind::Variant: { rtl::Variant v = AnyVariant(in); m.set_value(obj, &v); break; }
            case soap::Kind::DateTime: case soap::Kind::Decimal:
                // A date or decimal member may be set to null, so absent optional values are
                // written too.
                m.set_object(obj, in.ConsumeBool() ? Scalar(in, m.kind) : nullptr);
                break;
            case soap::Kind::Object:
                // Nested objects are built only below depth 3: the root is depth 0, so the deepest
                // built object is depth 3 and its object members stay null.
                m.set_object(obj, depth < 3 && in.ConsumeBool() ? Build(in, *m.type, depth + 1) : nullptr);
                break;
            case soap::Kind::Array: {
                // No repetitions of an unbounded member is its absence: such a list is never empty.
                const size_t n = in.ConsumeIntegralInRange((m.flags & soap::xoUnb) ? 1 : 0, 3);
                switch (m.type->element_kind) {
                    case soap::Kind::Object: {
                        std::vector<std::unique_ptr<soap::TRemotable>> v;
                        for (size_t i = 0; i < n; ++i)
                            v.push_back(depth < 3 && in.ConsumeBool() ? Build(in, *m.type->element, depth + 1) : nullptr);
                        m.set_items(obj, std::move(v));
                        break;
                    }
                    case soap::Kind::String: {
                        std::vector<std::string> v;
                        for (size_t i = 0; i < n; ++i) v.push_back(Text(in));
                        m.set_value(obj, &v);
                        break;
                    }
                    case soap::Kind::Integer: {
                        std::vector<int32_t> v;
                        for (size_t i = 0; i < n; ++i) v.push_back(in.ConsumeIntegral<int32_t>());
                        m.set_value(obj, &v);
                        break;
                    }
                    case soap::Kind::Variant: {
                        std::vector<rtl::Variant> v;
                        for (size_t i = 0; i < n; ++i) v.push_back(AnyVariant(in));
                        m.set_value(obj, &v);
                        break;
                    }
                    case soap::Kind::Enum: {
                        std::vector<uint8_t> v;
                        for (size_t i = 0; i < n; ++i) v.push_back(in.ConsumeIntegral<uint8_t>());
                        m.set_value(obj, &v);
                        break;
                    }
                    // Lists of other element kinds are left as the new object made them.
                    default: break;
                }
                break;
            }
            case soap::Kind::Document: break;  // documents enter only through the hardened parser
        }
    }
}

// The type's factory gives an object at its defaults, which Fill then sets from the input.
std::unique_ptr<soap::TRemotable> Build(FuzzedDataProvider& in, const soap::TypeInfo& type, int depth) {
    auto obj = type.create();
    Fill(in, *obj, depth);
    return obj;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (contracts::RegisterAll(), true);
    (void)registered;
    FuzzedDataProvider in(data, size);
    // The range is inclusive, hence the size minus one.
    const soap::TypeInfo& root = *kRoots[in.ConsumeIntegralInRange<size_t>(0, std::size(kRoots) - 1)];
    auto obj = Build(in, root, 0);
    std::string xml;
    try {
        // A write error means the built object cannot be expressed as a message; that ends the
        // input without a finding.
        xml = soap::WriteXml(*obj);
    } catch (const soap::ESOAPWriteError&) {
        return 0;
    }
    // What the writer accepts must read back as it was.
    auto back = soap::ReadXml(xml, root);
    // Two checks: the read-back object equals the built one, and writing it again gives the very
    // same text. A read error here is not caught and so surfaces as a finding as well.
    if (!soap::Equal(*obj, *back) || soap::WriteXml(*back) != xml) {
        // The written message and both object descriptions go to standard error before the abort,
        // so the failing case shows what differed.
        std::fprintf(stderr, "written:\n%s\nbuilt: %s\nread:  %s\n", xml.c_str(), soap::Describe(*obj).c_str(),
                     soap::Describe(*back).c_str());
        std::abort();
    }
    return 0;
}
