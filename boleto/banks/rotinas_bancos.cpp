// Bank-specific check digits used by the rule table.
#include "boleto/banks/rotinas_bancos.h"

#include <cmath>

#include "boleto/rotinas.h"

namespace boleto {

// Weights alternate 2 and 1 from the rightmost digit, and a product above 9 loses 9. For "5" that
// gives 5*2=10, then 1, and the result is 10-1=9.
int Modulo10ASBACE(std::string_view s) {
    int soma = 0, peso = 2;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        int p = DigitoDe(*it) * peso;
        if (p > 9) p -= 9;
        soma += p;
        peso = peso == 2 ? 1 : 2;
    }
    return soma % 10 == 0 ? 0 : 10 - soma % 10;
}

int Modulo11ASBACE(std::string_view s, int& D1) {
    // Texts under 128 characters get D1 appended in this stack buffer; longer ones go to the
    // string below.
    char buf[128];
    const bool cabe = s.size() < sizeof buf;
    std::string grande;
    // Ten values of D1 give ten different remainders, so at most one increment ever happens.
    for (int tentativa = 0; tentativa < 10; ++tentativa) {
        std::string_view texto;
        if (cabe) {
            s.copy(buf, s.size());
            buf[s.size()] = static_cast<char>('0' + D1);
            texto = std::string_view(buf, s.size() + 1);
        } else {
            grande.assign(s);
            grande.push_back(static_cast<char>('0' + D1));
            texto = grande;
        }
        const int r = Modulo11Resto(texto, 7);
        // Only remainder 1 falls through. D1 is then raised and the digit is recomputed over the
        // new D1.
        if (r != 1) return r == 0 ? 0 : 11 - r;
        D1 = (D1 + 1) % 10;
    }
    return 0;
}

std::string DuploDigitoASBACE(std::string_view s) {
    int d1 = Modulo10ASBACE(s);
    const int d2 = Modulo11ASBACE(s, d1);
    return {static_cast<char>('0' + d1), static_cast<char>('0' + d2)};
}

int CalcularDigitoSicoob(std::string_view agencia, std::string_view cedente, std::string_view nossoNumero) {
    // The three parts come to 4+10+7=21 digits, weighted 3,1,9,7 from the left.
    char s[21];
    FormatarEm(agencia, 4, false, '0', s);
    FormatarEm(cedente, 10, false, '0', s + 4);
    FormatarEm(nossoNumero, 7, false, '0', s + 14);
    static constexpr int kPesos[4] = {3, 1, 9, 7};
    int soma = 0;
    for (int i = 0; i < 21; ++i) soma += DigitoDe(s[i]) * kPesos[i % 4];
    const int r = soma % 11;
    return r <= 1 ? 0 : 11 - r;
}

char RegraP(std::string_view digitos) {
    const int r = Modulo11Resto(digitos, 7);
    if (r == 1) return 'P';
    if (r == 0) return '0';
    return static_cast<char>('0' + 11 - r);
}

int DataJulianoDe(rtl::TDateTime DT) {
    const rtl::DateParts d = rtl::DecodeDate(DT);
    // Day of the year is the whole-day difference from January 1 plus one. For 14 February 2025
    // that is 45, giving 45*10+5=455.
    const int dia = static_cast<int>(std::floor(DT) - std::floor(rtl::EncodeDate(d.year, 1, 1))) + 1;
    // The extra +10 and %10 keep the last digit from going negative for a negative year.
    return dia * 10 + ((d.year % 10) + 10) % 10;
}

}  // namespace boleto
