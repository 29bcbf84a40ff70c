// Calls into the per-bank classes: builds the bank key, finds "TgbBanco" + key by name, creates an
// instance for the one call, looks the operation up by its published name and calls it, raising the
// caller's message when the class or the operation is missing.
#pragma once

#include <string>
#include <string_view>

#include "boleto/classe_banco.h"

namespace boleto {

// Key of the slip's bank (its payee account's bank code).
std::string ChaveBancoTitulo(const TgbTitulo& titulo);
// The key shown in messages and written in the bar code's bank field: an account of bank 229 is
// presented as 237.
std::string ChaveExibidaTitulo(const TgbTitulo& titulo);

std::string DespacharGetNomeBanco(std::string_view codigo);
TextoBanco DespacharCampoLivre(const TgbTitulo& titulo);
// The same with the slip's key and displayed key already at hand.
TextoBanco DespacharCampoLivre(const TgbTitulo& titulo, std::string_view chave, std::string_view exibida);
TextoBanco DespacharDigitoNossoNumero(const TgbTitulo& titulo);
// Slip filling: a missing class or operation leaves the five texts as passed. True when called.
bool DespacharFormatarBoleto(const TgbTitulo& titulo, std::string& AAgenciaCodigoCedente, std::string& ANossoNumero,
                             std::string& ACarteira, std::string& AEspecieDocumento, std::string& AUsoBanco);
// Remittance: dispatched to the bank of the first slip.
bool DespacharGerarRemessa(TgbCobranca& cobranca, rtl::TStringList& remessa);
// Return: dispatched to the code read from the file, as it stands.
bool DespacharLerRetorno(std::string_view codigoLido, TgbCobranca& cobranca, const arquivos::LinhasArquivo& retorno);

// "%s" of a message replaced by a value.
std::string Mensagem(std::string_view modelo, std::string_view valor);

}  // namespace boleto
