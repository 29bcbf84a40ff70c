// Feeds arbitrary bytes to the return-file readers as the detail lines of a file whose header is
// valid for the reader chosen at build time (RETORNO_CABECALHO), or as the whole file when none is
// chosen; a file read is then turned into its text report. Either works or raises the library's
// own error, never a crash, hang or sanitizer report.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "boleto/gbcobranca.h"
#include "boleto/registro.h"
#include "platform/rtl/exception.h"

namespace {

#if defined(RETORNO_240_104) || defined(RETORNO_400)
std::string Linha(std::size_t largura, std::size_t ini, std::string_view texto, std::string base = {}) {
    if (base.empty()) base.assign(largura, '0');
    base.replace(ini - 1, texto.size(), texto);
    return base;
}
#endif

std::string Cabecalho() {
#if defined(RETORNO_240_104)
    std::string h = Linha(240, 1, "104");
    h = Linha(240, 8, "0", h);
    h = Linha(240, 143, "2", h);
    return h + "\r\n" + Linha(240, 9, "T01", Linha(240, 8, "1")) + "\r\n";
#elif defined(RETORNO_400)
    // The header is record 000001: the input's records go on from 000002.
    return Linha(400, 395, "000001", Linha(400, 77, RETORNO_400, Linha(400, 1, "02RETORNO01COBRANCA"))) + "\r\n";
#else
    return {};
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (boleto::RegisterAll(), true);
    static const std::string cabecalho = Cabecalho();
    (void)registered;
    // A fresh, exclusively created name for each input: nothing planted in the temporary folder is
    // followed or overwritten.
    std::string caminho = "/tmp/fuzz_retorno_XXXXXX";
    if (const char* t = std::getenv("TMPDIR"); t && t[0] == '/') caminho = std::string(t) + "/fuzz_retorno_XXXXXX";
    const int fd = ::mkstemp(caminho.data());
    if (fd < 0) std::abort();
    auto gravar = [fd](const void* p, std::size_t n) {
        const char* b = static_cast<const char*>(p);
        while (n > 0) {
            const ssize_t w = ::write(fd, b, n);
            if (w <= 0) std::abort();
            b += w;
            n -= static_cast<std::size_t>(w);
        }
    };
    gravar(cabecalho.data(), cabecalho.size());
    gravar(data, size);
    ::close(fd);
    boleto::TgbCobranca c;
    c.NomeArquivo = caminho;
    try {
        if (c.LerRetorno()) (void)c.Relatorio();
    } catch (const rtl::Exception&) {
    }
    ::unlink(caminho.c_str());
    return 0;
}
