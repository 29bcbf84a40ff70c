// The 28 bank classes: each TgbBanco<code> is one row of the rule table with the six published
// operations (bank 399 adds DataJuliano). Registered by RegistrarBancos in the table's order.
#pragma once

#include <string>
#include <vector>

#include "boleto/banks/regras.h"

namespace boleto {

// Enters the 28 classes in the class registry, in the table's order.
void RegistrarBancos();
// Removes them and frees the parsed table.
void RemoverBancos();
// The bank codes in registration order (empty before RegistrarBancos).
std::vector<std::string> CodigosBancos();
// The digits each number of the slip may have in its bank's boxes and bar code (see
// regras::Larguras); empty for a bank without class.
std::vector<regras::LarguraNumero> LargurasDosNumeros(const TgbTitulo& titulo);

}  // namespace boleto
