// The contract between the slip core and the per-bank classes: a bank class is registered in the
// runtime's class registry as "TgbBanco" + three-digit key, and its operations are published there
// by name. The core only ever reaches a bank through those two names.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "boleto/gbcobranca.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/string_list.h"

namespace boleto {

namespace arquivos {
class LinhasArquivo;
}

// Short text result of a bank operation (free field, check digit) that needs no heap; longer texts
// move to the heap so nothing is ever cut.
class TextoBanco {
public:
    TextoBanco() = default;
    TextoBanco(std::string_view s) { Append(s); }
    TextoBanco(const TextoBanco& o) { Append(o.View()); }
    TextoBanco& operator=(const TextoBanco& o) {
        if (this != &o) {
            Clear();
            Append(o.View());
        }
        return *this;
    }

    std::string_view View() const { return grande_ ? std::string_view(*grande_) : std::string_view(curto_, n_); }
    std::string Str() const { return std::string(View()); }
    std::size_t Size() const { return View().size(); }
    void Clear() {
        n_ = 0;
        grande_.reset();
    }
    // The inline room is the usual case, taken here without a call.
    void Append(std::string_view s) {
        if (!grande_ && n_ + s.size() <= kCapacidade) {
            if (!s.empty()) std::memcpy(curto_ + n_, s.data(), s.size());
            n_ += s.size();
            return;
        }
        AppendLongo(s);
    }
    void Append(char c) { Append(std::string_view(&c, 1)); }
    // Room for `n` more bytes written directly; returns where to write them.
    char* Reservar(std::size_t n) {
        if (!grande_ && n_ + n <= kCapacidade) {
            char* p = curto_ + n_;
            n_ += n;
            return p;
        }
        return ReservarLongo(n);
    }

private:
    void AppendLongo(std::string_view s);
    char* ReservarLongo(std::size_t n);
    static constexpr std::size_t kCapacidade = 96;
    char curto_[kCapacidade];
    std::size_t n_ = 0;
    std::unique_ptr<std::string> grande_;  // only for texts longer than the inline room
};

// The signatures of the published operations; the instance comes first.
using SigGetNomeBanco = std::string(rtl::TObject&);
using SigTitulo = TextoBanco(rtl::TObject&, const TgbTitulo& ATitulo);  // free field, check digit
using SigFormatarBoleto = void(rtl::TObject&, const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                               std::string& AUsoBanco);
// A return file's lines: one buffer, lines as views (files/arquivo_texto.h).
using SigLerRetorno = bool(rtl::TObject&, TgbCobranca& ACobranca, const arquivos::LinhasArquivo& Retorno);
using SigGerarRemessa = bool(rtl::TObject&, TgbCobranca& ACobranca, rtl::TStringList& Remessa);
using SigDataJuliano = int(rtl::TObject&, TDateTime DT);

// The bank key of a code: three characters, right-aligned, zero-filled ("41" gives "041").
std::string ChaveBanco(std::string_view codigo);

}  // namespace boleto
