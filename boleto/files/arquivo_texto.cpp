// Code-page conversion and the file handling of the remittance and return files.
#include "boleto/files/arquivo_texto.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

namespace boleto::arquivos {
namespace {

// Windows-1252 0x80..0x9F; 0 where the code page has no character.
constexpr char32_t kAltos[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void PorUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Utf16ParaUtf8(std::string_view s, bool bigEndian) {
    std::string r;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        const auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
        char32_t u = bigEndian ? (a << 8 | b) : (b << 8 | a);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < s.size()) {
            const auto c = static_cast<unsigned char>(s[i + 2]), d = static_cast<unsigned char>(s[i + 3]);
            const char32_t lo = bigEndian ? (c << 8 | d) : (d << 8 | c);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        PorUtf8(u, r);
    }
    return r;
}

}  // namespace

std::string Cp1252ParaUtf8(std::string_view s) {
    bool ascii = true;
    for (char ch : s) ascii &= static_cast<unsigned char>(ch) < 0x80;
    if (ascii) return std::string(s);
    std::string r;
    r.reserve(s.size());
    for (char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) r += ch;
        else if (b < 0xA0) PorUtf8(kAltos[b - 0x80] ? kAltos[b - 0x80] : U'?', r);
        else PorUtf8(b, r);
    }
    return r;
}

std::string Utf8ParaCp1252(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            r += s[i++];
            continue;
        }
        int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
        char32_t cp = extra == 3 ? b0 & 0x07 : extra == 2 ? b0 & 0x0F : b0 & 0x1F;
        std::size_t j = i + 1;
        for (int k = 0; k < extra && j < s.size(); ++k, ++j) cp = (cp << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
        i = extra == 0 ? i + 1 : j;
        char out = '?';
        if (extra > 0 && cp >= 0xA0 && cp <= 0xFF) out = static_cast<char>(cp);
        else
            for (int k = 0; k < 32; ++k)
                if (kAltos[k] && kAltos[k] == cp) out = static_cast<char>(0x80 + k);
        r += out;
    }
    return r;
}

namespace {

// Splits on CR, LF or CR LF as TStringList::SetText does, over a file read in pieces, so a large
// return file is never held whole beside its lines.
class Divisor {
public:
    Divisor(rtl::TStringList& linhas, bool cp1252) : linhas_(linhas), cp1252_(cp1252) {}

    void Parte(std::string_view v) {
        std::size_t i = 0;
        if (crPendente_ && !v.empty() && v[0] == '\n') i = 1;
        crPendente_ = false;
        while (i < v.size()) {
            const std::size_t e = v.find_first_of("\r\n", i);
            if (e == std::string_view::npos) {
                resto_.append(v.substr(i));
                return;
            }
            Linha(v.substr(i, e - i));
            i = e + 1;
            if (v[e] == '\r') {
                if (i < v.size()) {
                    if (v[i] == '\n') ++i;
                } else {
                    crPendente_ = true;
                }
            }
        }
    }
    void Fim() {
        if (!resto_.empty()) Linha({});
    }

private:
    void Linha(std::string_view v) {
        std::string linha;
        if (resto_.empty()) {
            linha = cp1252_ ? Cp1252ParaUtf8(v) : std::string(v);
        } else {
            resto_.append(v);
            linha = cp1252_ ? Cp1252ParaUtf8(resto_) : resto_;
            resto_.clear();
        }
        linhas_.Add(std::move(linha));
    }

    rtl::TStringList& linhas_;
    bool cp1252_;
    bool crPendente_ = false;
    std::string resto_;
};

}  // namespace

void LerLinhas(const std::string& caminho, rtl::TStringList& linhas) {
    std::ifstream in(caminho, std::ios::binary);
    if (!in) throw rtl::EFileError("Não foi possível abrir o arquivo " + caminho);
    linhas.Clear();
    std::string bloco(kBlocoLeitura, '\0');
    auto ler = [&]() -> std::string_view {
        in.read(bloco.data(), static_cast<std::streamsize>(bloco.size()));
        if (in.bad()) throw rtl::EFileError("Erro ao ler o arquivo " + caminho);
        return std::string_view(bloco.data(), static_cast<std::size_t>(in.gcount()));
    };
    std::string_view v = ler();
    if (v.substr(0, 2) == "\xFF\xFE" || v.substr(0, 2) == "\xFE\xFF") {
        // Two-byte text is converted whole: it is never a bank's own format, only a re-saved file.
        const bool be = v[0] == '\xFE';
        std::string bruto(v.substr(2));
        for (v = ler(); !v.empty(); v = ler()) bruto.append(v);
        linhas.SetText(Utf16ParaUtf8(bruto, be));
        return;
    }
    const bool utf8 = v.substr(0, 3) == "\xEF\xBB\xBF";
    if (utf8) v.remove_prefix(3);
    Divisor d(linhas, !utf8);
    for (; !v.empty(); v = ler()) d.Parte(v);
    d.Fim();
}

void GravarLinhas(const std::string& caminho, const rtl::TStringList& linhas) {
    std::string texto;
    for (int i = 0; i < linhas.Count(); ++i) {
        texto += Utf8ParaCp1252(linhas[i]);
        texto += "\r\n";
    }
    // An exclusively created name beside the target, renamed over it once complete.
    std::string modelo = caminho + ".XXXXXX";
    const int fd = ::mkstemp(modelo.data());
    if (fd < 0) throw rtl::EFileError("Não foi possível criar o arquivo " + caminho);
    std::size_t feito = 0;
    bool ok = true;
    while (feito < texto.size()) {
        const ssize_t n = ::write(fd, texto.data() + feito, texto.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        feito += static_cast<std::size_t>(n);
    }
    ::fchmod(fd, 0644);
    if (::close(fd) != 0) ok = false;
    if (!ok || std::rename(modelo.c_str(), caminho.c_str()) != 0) {
        ::unlink(modelo.c_str());
        throw rtl::EFileError("Erro ao gravar o arquivo " + caminho);
    }
}

}  // namespace boleto::arquivos
