// Check-digit routines that belong to single banks: the ASBACE double digit of bank 021, the
// digit of bank 756, Rule P of the banks that print "P", and bank 399's Julian date.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/datetime.h"

namespace boleto {

int Modulo10ASBACE(std::string_view digitos);
// May raise D1 by one (10 becomes 0) when the remainder would be 1; the caller sees the new D1.
int Modulo11ASBACE(std::string_view digitos, int& D1);
std::string DuploDigitoASBACE(std::string_view digitos);
// Branch, payee code with its digit, nosso numero: brought to 4, 10 and 7 digits, weights 3 1 9 7.
int CalcularDigitoSicoob(std::string_view agencia, std::string_view cedente, std::string_view nossoNumero);
// "P" for remainder 1, "0" for 0, else 11 - r, over Modulo11 with weights 2 to 7.
char RegraP(std::string_view digitos);
// Day of the year in three digits followed by the year's last digit, as a number (e.g. 0455).
int DataJulianoDe(rtl::TDateTime DT);

}  // namespace boleto
