// Walking the records of a return file: what is a record, what is only a blank line or the end-of-
// file mark of an old system, and the refusal of a line that is not one record.
#include "boleto/files/registros_retorno.h"

#include "boleto/gbcobranca.h"
#include "boleto/rotinas.h"
#include "platform/rtl/exception.h"

namespace boleto::arquivos {
namespace {

bool Branco(char c) { return c == ' ' || c == '\t' || c == '\0'; }

// Without the run of Ctrl-Z (end-of-file marks) that ends it.
std::string_view SemCtrlZ(std::string_view l) {
    while (!l.empty() && l.back() == '\x1A') l.remove_suffix(1);
    return l;
}

// Well-formed UTF-8 (no overlong forms, no surrogates); `caracteres` gets its length.
bool Utf8Valido(std::string_view s, std::size_t& caracteres) {
    caracteres = 0;
    for (std::size_t i = 0; i < s.size(); ++caracteres) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int extra;
        char32_t cp, minimo;
        if (b >= 0xC2 && b <= 0xDF) extra = 1, cp = b & 0x1F, minimo = 0x80;
        else if (b >= 0xE0 && b <= 0xEF) extra = 2, cp = b & 0x0F, minimo = 0x800;
        else if (b >= 0xF0 && b <= 0xF4) extra = 3, cp = b & 0x07, minimo = 0x10000;
        else return false;
        if (i + static_cast<std::size_t>(extra) >= s.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

bool FimDeArquivo(std::string_view l) { return LinhaEmBranco(SemCtrlZ(l)); }

}  // namespace

bool LinhaEmBranco(std::string_view l) {
    // A record starts with its type, never with a blank: most lines are told by their first byte.
    if (l.empty()) return true;
    if (!Branco(l[0])) return false;
    for (char c : l)
        if (!Branco(c)) return false;
    return true;
}

RegistrosRetorno::RegistrosRetorno(const TgbCobranca& cob, const LinhasArquivo& linhas, std::size_t largura)
    : cob_(cob), linhas_(linhas), largura_(largura) {
    int u = linhas.Count() - 1;
    while (u >= 0 && FimDeArquivo(linhas[u])) --u;
    ultimo_ = u;
    int p = 0;
    while (p <= u && LinhaEmBranco(linhas[p])) ++p;
    primeiro_ = p;
    if (ultimo_ < 0) return;
    // A file without a byte-order mark is taken as single-byte; when its records only have their
    // width as UTF-8 characters, it is the UTF-8 that many systems write, and is read as such.
    if (linhas.SemMarca()) {
        bool algumaFora = false, todasUtf8 = true;
        for (int i = primeiro_; i <= ultimo_ && todasUtf8; ++i) {
            if (linhas.Ascii(i)) continue;
            const std::string_view bruta = i == ultimo_ ? SemCtrlZ(linhas.Bruta(i)) : linhas.Bruta(i);
            if (LinhaEmBranco(bruta)) continue;
            algumaFora |= bruta.size() != largura;
            std::size_t n = 0;
            todasUtf8 = Utf8Valido(bruta, n) && n == largura;
        }
        utf8_ = algumaFora && todasUtf8;
    }
    const std::string_view ultima = utf8_ && !linhas.Ascii(ultimo_) ? linhas.Bruta(ultimo_) : linhas[ultimo_];
    ultimaLinha_ = SemCtrlZ(ultima);
}

int RegistrosRetorno::Proximo(int i) const {
    while (i <= ultimo_ && LinhaEmBranco(linhas_[i])) ++i;
    return i < ultimo_ + 1 ? i : ultimo_ + 1;
}

int RegistrosRetorno::Anterior(int i) const {
    --i;
    while (i >= primeiro_ && LinhaEmBranco(linhas_[i])) --i;
    return i >= primeiro_ ? i : -1;
}

std::string_view RegistrosRetorno::operator[](int i) const {
    if (i == ultimo_) return ultimaLinha_;
    if (utf8_ && !linhas_.Ascii(i)) return linhas_.Bruta(i);
    return linhas_[i];
}

std::size_t RegistrosRetorno::Largura(int i) const {
    const std::string_view l = (*this)[i];
    return linhas_.Ascii(i) ? l.size() : ContarCaracteres(l);
}

void RegistrosRetorno::Verificar(int i) const {
    const std::size_t n = Largura(i);
    if (n == largura_) return;
    std::string msg = "Arquivo " + cob_.NomeArquivo + ", linha " + std::to_string(i + 1) + ": " + std::to_string(n) +
                      " caracteres, onde um registro do layout CNAB" + std::to_string(largura_) + " tem " +
                      std::to_string(largura_);
    if (n > largura_ && n % largura_ == 0)
        msg += " (" + std::to_string(n / largura_) + " registros numa só linha: falta uma quebra de linha)";
    throw rtl::Exception(msg + ". A linha não é um registro: o arquivo não pode ser lido");
}

CabecalhoRetorno Cabecalho(const LinhasArquivo& linhas) {
    CabecalhoRetorno c;
    for (int i = 0; i < linhas.Count(); ++i) {
        if (LinhaEmBranco(linhas[i])) continue;
        c.linha = i;
        c.texto = linhas[i];
        c.largura = linhas.Ascii(i) ? c.texto.size() : ContarCaracteres(c.texto);
        std::size_t n = 0;
        if (c.largura != 240 && c.largura != 400 && linhas.SemMarca() && !linhas.Ascii(i) &&
            Utf8Valido(linhas.Bruta(i), n) && (n == 240 || n == 400)) {
            c.texto = linhas.Bruta(i);
            c.largura = n;
        }
        break;
    }
    return c;
}

int ContarRegistros(const LinhasArquivo& linhas, int limite) {
    int n = 0;
    for (int i = 0; i < linhas.Count() && n < limite; ++i)
        if (!FimDeArquivo(linhas[i])) ++n;
    return n;
}

}  // namespace boleto::arquivos
