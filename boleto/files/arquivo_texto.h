// Bank files on disk: lines in the single-byte code page (Windows-1252) ended by CR LF, written
// through a temporary name in the target's folder; read with a byte-order mark honoured.
#pragma once

#include <string>

#include "platform/rtl/string_list.h"

namespace boleto::arquivos {

// Files are read in pieces of this size (lines are joined across them).
inline constexpr std::size_t kBlocoLeitura = 1u << 16;

// The file's lines as UTF-8; CR, LF or CR LF end a line. Raises rtl::EFileError.
void LerLinhas(const std::string& caminho, rtl::TStringList& linhas);
// Each line in Windows-1252 followed by CR LF; a failure leaves no file under the final name.
void GravarLinhas(const std::string& caminho, const rtl::TStringList& linhas);

// Conversions used by both (characters outside the code page become "?").
std::string Utf8ParaCp1252(std::string_view s);
std::string Cp1252ParaUtf8(std::string_view s);

}  // namespace boleto::arquivos
