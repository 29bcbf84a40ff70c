// Feeds arbitrary bytes to the bitmap decoder behind company logos (they come from a database
// blob): it returns PNG bytes or raises its conversion error, never a crash or an overread.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/report/bmp.h"
#include "platform/rtl/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        if (report::IsBmp(bytes)) (void)report::BmpToPng(bytes);
    } catch (const rtl::Exception&) {
    }
    return 0;
}
