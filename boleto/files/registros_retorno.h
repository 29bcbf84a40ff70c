// The records of a return file as its reader walks them: blank lines skipped wherever they stand,
// a run of Ctrl-Z at the end dropped, each record checked against its layout's width, and a file
// without a byte-order mark that is really UTF-8 read as UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "boleto/files/arquivo_texto.h"

namespace boleto {
class TgbCobranca;
}

namespace boleto::arquivos {

// Empty, or only blanks, tabs and NUL bytes: not a record, wherever it stands.
bool LinhaEmBranco(std::string_view linha);

// The record lines of a file: `Primeiro`..`Ultimo` are its first and last records, blank lines
// between them are passed over by `Proximo`.
class RegistrosRetorno {
public:
    // `largura` is the layout's record width in characters (240 or 400).
    RegistrosRetorno(const TgbCobranca& cob, const LinhasArquivo& linhas, std::size_t largura);

    bool Vazio() const { return ultimo_ < 0; }
    int Primeiro() const { return primeiro_; }
    int Ultimo() const { return ultimo_; }
    // The first record at or after line i; Ultimo() + 1 when there is none.
    int Proximo(int i) const;
    // The last record before line i; -1 when there is none.
    int Anterior(int i) const;
    // The record of line i (UTF-8), without the end-of-file marks of the last one.
    std::string_view operator[](int i) const;
    bool Ascii(int i) const { return linhas_.Ascii(i); }
    // The record's width in characters.
    std::size_t Largura(int i) const;
    // Refuses line i when it is not one record of the layout's width: names the file, the line and
    // what it holds.
    void Verificar(int i) const;
    // The lines before i will not be read again (see LinhasArquivo::Descartar).
    void Descartar(int i) const { linhas_.Descartar(i); }

private:
    const TgbCobranca& cob_;
    const LinhasArquivo& linhas_;
    std::size_t largura_;
    int primeiro_ = 0, ultimo_ = -1;
    std::string_view ultimaLinha_;  // the last record without its Ctrl-Z marks
    bool utf8_ = false;             // a file without a mark read as the UTF-8 it is
};

// Width of a return file's first record, in characters, and that record's line: what tells the
// layout. A file without a mark whose header is UTF-8 counts its characters as UTF-8.
struct CabecalhoRetorno {
    int linha = -1;  // -1: no record at all
    std::size_t largura = 0;
    std::string_view texto;
};
CabecalhoRetorno Cabecalho(const LinhasArquivo& linhas);
// Lines holding records, counted up to `limite`.
int ContarRegistros(const LinhasArquivo& linhas, int limite);

}  // namespace boleto::arquivos
