// Feeds arbitrary bytes to the contract-message reader: it must either build an object or raise
// its read error, never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cargo/WSCargas_types.h"
#include "contracts/register_all.h"
#include "platform/soap/errors.h"
#include "platform/soap/serializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (contracts::RegisterAll(), true);
    (void)registered;
    std::string_view xml(reinterpret_cast<const char*>(data), size);
    try {
        auto obj = soap::ReadXml(xml, contracts::cargo::CargaIntegracao2::StaticType());
        (void)soap::WriteXml(*obj);
    } catch (const soap::ESOAPError&) {
    }
    return 0;
}
