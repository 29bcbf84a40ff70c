// Deflate and inflate through isa-l's stateless calls: one call a piece, the output grown until it fits.
#include "platform/report/deflate.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/exception.h"

namespace report {

// Compresses the whole input in one stateless call, starting with an output guess of the input
// size plus 1/64 plus 1,024 bytes. For 64,000 bytes in, that guess is 66,024 bytes. Each time the
// output does not fit, the room doubles and the whole input is compressed again.
void Deflate(std::string_view in, std::string& out, bool zlibHeader) {
    // Inputs over half the 32-bit range are refused, so the input length always fits the library's
    // 32-bit avail_in.
    if (in.size() > UINT32_MAX / 2) throw rtl::Exception("Erro ao compactar os dados do relatório: bloco grande demais");
    // Level 1's work buffer is allocated once per thread and reused by every call on that thread;
    // threads never share it.
    thread_local std::vector<uint8_t> tables(ISAL_DEF_LVL1_DEFAULT);
    size_t room = in.size() + in.size() / 64 + 1024;
    for (;;) {
        out.resize(room);
        isal_zstream z;
        // The stream is set up afresh for every attempt, since each stateless call compresses the
        // entire input from its start.
        isal_deflate_stateless_init(&z);
        z.level = 1;
        z.level_buf = tables.data();
        z.level_buf_size = static_cast<uint32_t>(tables.size());
        z.gzip_flag = zlibHeader ? IGZIP_ZLIB : IGZIP_DEFLATE;
        // The input is the final block, so the output is a complete stream (with its trailer when
        // the zlib header is asked for).
        z.end_of_stream = 1;
        z.flush = NO_FLUSH;
        z.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uint32_t>(in.size());
        z.next_out = reinterpret_cast<uint8_t*>(out.data());
        z.avail_out = static_cast<uint32_t>(std::min<size_t>(out.size(), UINT32_MAX));
        const int rc = isal_deflate_stateless(&z);
        if (rc == COMP_OK) {
            // Cuts off the room the compressor left unused.
            out.resize(out.size() - z.avail_out);
            return;
        }
        // Only an overflow earns another try; any other result raises.
        if (rc != STATELESS_OVERFLOW) throw rtl::Exception("Erro ao compactar os dados do relatório");
        room *= 2;
    }
}

// Decodes in one stateless call straight into `out`. Any result other than ISAL_DECOMP_OK raises,
// and so does a stream that ends before filling exactly `size` bytes, which leaves avail_out above
// zero.
void Inflate(std::string_view in, size_t size, std::string& out) {
    const auto broken = [] { return rtl::Exception("Arquivo temporário das páginas do relatório corrompido"); };
    if (in.size() > UINT32_MAX || size > UINT32_MAX) throw broken();
    out.resize(size);
    // Created on each thread's first call and reset by isal_inflate_init on every call.
    thread_local const std::unique_ptr<inflate_state> state = std::make_unique<inflate_state>();
    inflate_state& s = *state;
    isal_inflate_init(&s);
    s.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(in.data()));
    s.avail_in = static_cast<uint32_t>(in.size());
    s.next_out = reinterpret_cast<uint8_t*>(out.data());
    s.avail_out = static_cast<uint32_t>(size);
    if (isal_inflate_stateless(&s) != ISAL_DECOMP_OK || s.avail_out != 0) throw broken();
}

}  // namespace report
