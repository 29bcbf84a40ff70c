// The record-layout engine of the remittance and return files: writes a record from its row table
// (positions, formats and sources in layouts.tsv) and reads a record into a slip by the same kind of
// table. Also the code tables (occurrences, document kinds) and the checked field conversions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "boleto/gbcobranca.h"

namespace boleto::arquivos {

// Enumeration names in order, as the tables write them.
extern const std::vector<std::string_view> kNomesEspecie;
extern const std::vector<std::string_view> kNomesOcorrencia;

// What a record being written is drawn from: the file, the slip and the record's sequence number.
struct Contexto {
    const TgbCobranca& cobranca;
    const TgbTitulo& titulo;
    long seq = 0;
    std::string_view layout;
};

// One record of `layout`, exactly as wide as its table says (ASCII).
std::string GravarRegistro(std::string_view layout, std::string_view registro, const Contexto& c);
// Width of a record of the table.
int LarguraRegistro(std::string_view layout, std::string_view registro);

// Code written for an enumeration value; nullptr when the table neither lists it nor has a default.
const std::string* CodigoRemessa(std::string_view tabela, int valor);
// Enumeration value read for a code (the table's default when not listed).
int ValorRetorno(std::string_view tabela, int codigo);

// A record being read: its slip, and where it is for the messages.
struct Leitura {
    TgbCobranca& cobranca;
    TgbTitulo& titulo;
    int linha = 0;  // 1-based
    std::string_view layout;
    bool ascii = false;  // the line has only ASCII bytes: character positions are byte offsets
};
void LerRegistro(std::string_view registro, std::string_view linha, Leitura& l);

// Positions ini..fim (1-based, in characters) of a line; a field past the end of a short line
// is cut or empty, which reads as blank.
std::string_view Campo(std::string_view linha, int ini, int fim);
// The same for a line known to be ASCII (or not): no scan of the line.
std::string_view Campo(std::string_view linha, int ini, int fim, bool ascii);
// The refusal of an unreadable field: names the file, the line and the positions.
[[noreturn]] void ErroCampo(const Leitura& l, int ini, int fim);
// A whole number (blanks at both ends removed); blank or not a number fails.
long long LerNumero(const Leitura& l, std::string_view linha, int ini, int fim);
// "ddmmyy" (two-digit years above 69 are 19yy) or "ddmmyyyy"; all zeros or all blanks give 0.
TDateTime LerData(const Leitura& l, std::string_view linha, int ini, int fim);

}  // namespace boleto::arquivos
