// Code-page conversion and the file handling of the remittance and return files.
#include "boleto/files/arquivo_texto.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/rtl/temp_file.h"
#include "platform/rtl/utf8.h"

namespace boleto::arquivos {
namespace {

// Windows-1252 0x80..0x9F; 0 where the code page has no character.
constexpr char32_t kAltos[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void PorUtf8(char32_t cp, std::string& out) { out += rtl::utf8::Encode(cp); }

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

// True when no byte of the text has its high bit set; eight bytes at a time. Also tells, in the
// same pass, whether a CR is among them.
bool SoAscii(std::string_view v, bool* temCr = nullptr) {
    constexpr uint64_t kUns = 0x0101010101010101ull, kAltos = 0x8080808080808080ull, kCrs = 0x0D0D0D0D0D0D0D0Dull;
    const char* p = v.data();
    std::size_t n = v.size();
    uint64_t acc = 0, cr = 0;
    // Sixteen bytes a step where the compiler has vectors: OR of the bytes, and a lane set for each CR.
    using V16 = unsigned char __attribute__((vector_size(16)));
    V16 vAcc{}, vCr{};
    for (; n >= 16; p += 16, n -= 16) {
        V16 w;
        std::memcpy(&w, p, 16);
        vAcc |= w;
        vCr |= reinterpret_cast<V16>(w == 13);
    }
    uint64_t partes[4];
    std::memcpy(partes, &vAcc, 16);
    std::memcpy(partes + 2, &vCr, 16);
    acc = partes[0] | partes[1];
    cr = partes[2] | partes[3];
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        acc |= w;
        const uint64_t x = w ^ kCrs;  // a zero byte where w holds a CR
        cr |= (x - kUns) & ~x & kAltos;
    }
    for (; n > 0; ++p, --n) {
        acc |= static_cast<unsigned char>(*p);
        cr |= *p == '\r';
    }
    if (temCr) *temCr = cr != 0;
    return (acc & kAltos) == 0;
}

}  // namespace

void LinhasArquivo::Adicionar(std::string_view linha, bool cp1252, bool ascii) {
    if (ascii || !cp1252) {
        linhas_.push_back(Linha{linha, ascii});
        return;
    }
    brutas_.emplace_back(static_cast<int>(linhas_.size()), linha);
    convertidas_.push_back(Cp1252ParaUtf8(linha));
    linhas_.push_back(Linha{convertidas_.back(), false});
}

std::string_view LinhasArquivo::Bruta(int i) const {
    if (Ascii(i)) return (*this)[i];
    const auto it = std::lower_bound(brutas_.begin(), brutas_.end(), i,
                                     [](const std::pair<int, std::string_view>& b, int k) { return b.first < k; });
    return it != brutas_.end() && it->first == i ? it->second : (*this)[i];
}

// Lines end at LF (found with memchr), at CR LF, or at a CR alone, as the bank files come from
// every kind of system; a last line without its break still counts.
// Bank files have lines of one width: the first one tells how many a file of `total` bytes holds.
void LinhasArquivo::Reservar(std::string_view inicio, std::size_t total) {
    const auto* primeira = static_cast<const char*>(std::memchr(inicio.data(), '\n', inicio.size()));
    linhas_.reserve(primeira ? total / static_cast<std::size_t>(primeira - inicio.data() + 1) + 1 : 1);
}

void LinhasArquivo::Dividir(std::string_view texto, bool cp1252) {
    const char* p = texto.data();
    const char* const fim = p + texto.size();
    while (p < fim) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(fim - p)));
        const char* e = lf ? lf : fim;
        const char* corpo = e;
        if (corpo > p && corpo[-1] == '\r') --corpo;
        bool temCr = false;
        const std::string_view linha(p, static_cast<std::size_t>(corpo - p));
        const bool ascii = SoAscii(linha, &temCr);
        if (!temCr) {
            Adicionar(linha, cp1252, ascii);
        } else {
            // A CR alone inside the piece also ends a line.
            for (const char* cr; (cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(corpo - p))));) {
                const std::string_view parte(p, static_cast<std::size_t>(cr - p));
                Adicionar(parte, cp1252, SoAscii(parte));
                p = cr + 1;
            }
            const std::string_view resto(p, static_cast<std::size_t>(corpo - p));
            Adicionar(resto, cp1252, SoAscii(resto));
        }
        p = lf ? lf + 1 : fim;
    }
}

namespace {

// A buffer for n bytes (at least one).
char* NovasPaginas(std::size_t n) { return static_cast<char*>(reserva::PaginasProntas(std::max<std::size_t>(n, 1))); }

}  // namespace

LinhasArquivo::Paginas::~Paginas() {
    if (p) reserva::LiberarPaginas(p, std::max<std::size_t>(tamanho, 1), cedido);
}

void LinhasArquivo::Descartar(int i) const {
    if (!buffer_ || i <= 0 || i > Count()) return;
    const char* inicio = linhas_[static_cast<std::size_t>(i - 1)].texto.data();
    if (inicio < buffer_->p || inicio >= buffer_->p + buffer_->tamanho) return;  // a re-encoded line
    buffer_->cedido = reserva::CederInicio(buffer_->p, buffer_->tamanho, buffer_->cedido,
                                           static_cast<std::size_t>(inicio - buffer_->p));
}

LinhasArquivo LinhasArquivo::Ler(const std::string& caminho) {
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw rtl::EFileError("Não foi possível abrir o arquivo " + caminho);
    struct Fechar {
        int fd;
        ~Fechar() { ::close(fd); }
    } fechar{fd};
    LinhasArquivo r;
    r.buffer_ = std::make_unique<Paginas>();
    // The file is copied whole into memory of its own, sized by the file where the system tells
    // it: the lines stay as read whatever happens to the file meanwhile, and the copy costs less
    // than first touching each page of a mapping.
    struct stat st {};
    std::size_t capacidade = kBlocoLeitura, usado = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        capacidade = std::max(capacidade, static_cast<std::size_t>(st.st_size) + 1);
    r.buffer_->p = NovasPaginas(capacidade);
    r.buffer_->tamanho = capacidade;
    // How the text is encoded, known from its first bytes: a byte-order mark, else Windows-1252.
    enum { kIndefinido, kCp1252, kUtf8, kUtf16 } codificacao = kIndefinido;
    std::size_t dividido = 0;  // bytes already split into lines
    auto decidir = [&] {
        const std::string_view v(r.buffer_->p, usado);
        if (v.substr(0, 2) == "\xFF\xFE" || v.substr(0, 2) == "\xFE\xFF") {
            codificacao = kUtf16;
        } else if (v.substr(0, 3) == "\xEF\xBB\xBF") {
            codificacao = kUtf8;
            dividido = 3;
        } else {
            codificacao = kCp1252;
        }
        if (codificacao != kUtf16) r.Reservar(v.substr(dividido), static_cast<std::size_t>(st.st_size));
    };
    while (true) {
        if (usado == capacidade) {
            // The file grew while read: the lines found so far move with the bytes.
            auto maior = std::make_unique<Paginas>();
            maior->p = NovasPaginas(capacidade * 2);
            maior->tamanho = capacidade * 2;
            std::memcpy(maior->p, r.buffer_->p, usado);
            for (Linha& l : r.linhas_)
                if (l.texto.data() >= r.buffer_->p && l.texto.data() < r.buffer_->p + usado)
                    l.texto = std::string_view(maior->p + (l.texto.data() - r.buffer_->p), l.texto.size());
            for (auto& b : r.brutas_) b.second = std::string_view(maior->p + (b.second.data() - r.buffer_->p), b.second.size());
            r.buffer_ = std::move(maior);
            capacidade *= 2;
        }
        const ssize_t n = ::read(fd, r.buffer_->p + usado, std::min(capacidade - usado, kBlocoLeitura));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw rtl::EFileError("Erro ao ler o arquivo " + caminho);
        if (n == 0) break;
        usado += static_cast<std::size_t>(n);
        if (codificacao == kIndefinido && usado >= 3) decidir();
        if (codificacao == kCp1252 || codificacao == kUtf8) {
            // The whole lines read so far; the rest waits for its line break.
            const char* ultima = static_cast<const char*>(::memrchr(r.buffer_->p + dividido, '\n', usado - dividido));
            if (ultima) {
                const auto ate = static_cast<std::size_t>(ultima - r.buffer_->p) + 1;
                r.Dividir(std::string_view(r.buffer_->p + dividido, ate - dividido), codificacao == kCp1252);
                dividido = ate;
            }
        }
    }
    if (codificacao == kIndefinido) decidir();
    if (codificacao == kUtf16) {
        // Two-byte text is converted whole: it is never a bank's own format, only a re-saved file.
        const std::string_view v(r.buffer_->p, usado);
        const std::string utf8 = Utf16ParaUtf8(v.substr(2), v[0] == '\xFE');
        auto convertido = std::make_unique<Paginas>();
        convertido->p = NovasPaginas(utf8.size());
        convertido->tamanho = std::max<std::size_t>(utf8.size(), 1);
        std::memcpy(convertido->p, utf8.data(), utf8.size());
        r.buffer_ = std::move(convertido);
        const std::string_view texto(r.buffer_->p, utf8.size());
        r.Reservar(texto, texto.size());
        r.Dividir(texto, false);
        return r;
    }
    r.Dividir(std::string_view(r.buffer_->p + dividido, usado - dividido), codificacao == kCp1252);
    r.semMarca_ = codificacao == kCp1252;
    return r;
}

LinhasArquivo LinhasArquivo::De(const rtl::TStringList& linhas) {
    LinhasArquivo r;
    std::size_t total = 0;
    for (int i = 0; i < linhas.Count(); ++i) total += linhas[i].size() + 1;
    r.buffer_ = std::make_unique<Paginas>();
    r.buffer_->p = NovasPaginas(total);
    r.buffer_->tamanho = total;
    std::size_t p = 0;
    for (int i = 0; i < linhas.Count(); ++i) {
        std::memcpy(r.buffer_->p + p, linhas[i].data(), linhas[i].size());
        const std::string_view l(r.buffer_->p + p, linhas[i].size());
        r.linhas_.push_back(Linha{l, SoAscii(l)});
        p += linhas[i].size();
        r.buffer_->p[p++] = '\n';
    }
    return r;
}

void LerLinhas(const std::string& caminho, rtl::TStringList& linhas) {
    const LinhasArquivo l = LinhasArquivo::Ler(caminho);
    linhas.Clear();
    for (int i = 0; i < l.Count(); ++i) linhas.Add(std::string(l[i]));
}

void GravarLinhas(const std::string& caminho, const rtl::TStringList& linhas) {
    std::string texto;
    for (int i = 0; i < linhas.Count(); ++i) {
        texto += Utf8ParaCp1252(linhas[i]);
        texto += "\r\n";
    }
    // Written beside the target (owner only: the file holds payers' documents and addresses), synced
    // and renamed over it once complete; a failure leaves the earlier file as it was.
    rtl::FileBeside arquivo(caminho);
    arquivo.WriteAll(texto.data(), texto.size());
    arquivo.Commit();
}

}  // namespace boleto::arquivos
