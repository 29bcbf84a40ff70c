// Bank files on disk: lines in the single-byte code page (Windows-1252) ended by CR LF, written
// through a temporary name in the target's folder; read with a byte-order mark honoured.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "boleto/reserva.h"
#include "platform/rtl/string_list.h"

namespace boleto::arquivos {

// Files are read in pieces of this size into one buffer, each split into lines as it arrives.
inline constexpr std::size_t kBlocoLeitura = 1u << 18;

// A return file held whole in one buffer, its lines (UTF-8, line ends excluded) as views into it.
// Each line knows whether it is plain ASCII, so its fields are cut by byte offsets without a scan.
class LinhasArquivo {
public:
    LinhasArquivo() = default;
    LinhasArquivo(LinhasArquivo&&) noexcept = default;
    LinhasArquivo& operator=(LinhasArquivo&&) noexcept = default;

    // CR, LF or CR LF end a line; a byte-order mark selects its encoding, else Windows-1252.
    // Raises rtl::EFileError.
    static LinhasArquivo Ler(const std::string& caminho);
    // Lines already in UTF-8 (callers that hold a string list).
    static LinhasArquivo De(const rtl::TStringList& linhas);

    int Count() const { return static_cast<int>(linhas_.size()); }
    std::string_view operator[](int i) const { return linhas_[static_cast<std::size_t>(i)].texto; }
    bool Ascii(int i) const { return linhas_[static_cast<std::size_t>(i)].ascii; }
    // The caller is done with the lines before `i`: the whole pages of the file that hold only
    // them go to the slips' reserve, so a reader walking a large file never holds it twice (as
    // bytes and as slips). Those lines must not be read again.
    void Descartar(int i) const;
    // The file had no byte-order mark and was read as Windows-1252.
    bool SemMarca() const { return semMarca_; }
    // Line `i` as its bytes stand in the file, before any re-encoding (the same as the line where
    // it was not re-encoded). For a file without a mark that is really UTF-8.
    std::string_view Bruta(int i) const;

private:
    // The file's bytes in pages of their own, so the read part can be handed back.
    struct Paginas {
        char* p = nullptr;
        std::size_t tamanho = 0;
        std::size_t cedido = 0;  // bytes from the start handed over to the slips' reserve
        ~Paginas();
    };
    struct Linha {
        std::string_view texto;
        bool ascii;
    };
    void Reservar(std::string_view inicio, std::size_t total);
    void Dividir(std::string_view texto, bool cp1252);
    void Adicionar(std::string_view linha, bool cp1252, bool ascii);

    std::unique_ptr<Paginas> buffer_;       // a move keeps the bytes in place
    std::deque<std::string> convertidas_;   // lines that had to be re-encoded (deque: never relocated)
    // The file's own bytes of each re-encoded line, by line index (in order).
    std::vector<std::pair<int, std::string_view>> brutas_;
    bool semMarca_ = false;
    std::vector<Linha, reserva::AlocadorPaginas<Linha>> linhas_;
};

// The file's lines as UTF-8 into a string list. Raises rtl::EFileError.
void LerLinhas(const std::string& caminho, rtl::TStringList& linhas);
// Each line in Windows-1252 followed by CR LF; a failure leaves no file under the final name.
void GravarLinhas(const std::string& caminho, const rtl::TStringList& linhas);

// Conversions used by both (characters outside the code page become "?").
std::string Utf8ParaCp1252(std::string_view s);
std::string Cp1252ParaUtf8(std::string_view s);

}  // namespace boleto::arquivos
