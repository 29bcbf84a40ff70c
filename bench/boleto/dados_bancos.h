// Bench slips that every bank accepts: the numbers of one common slip brought within the digits
// its bank's rules give each of them, so a bench measures slips, never a refusal.
#pragma once

#include <string>

#include "boleto/banks/gbcob.h"
#include "boleto/classe_banco.h"

namespace bench_boleto {

// Keeps each number's last digits that its bank's fields hold. A shorter number can make another
// rule hold (bank 033's nosso número), so the widths are read again until nothing changes.
inline void CaberNoBanco(boleto::TgbTitulo& t) {
    for (int passo = 0; passo < 4; ++passo) {
        bool mudou = false;
        for (const boleto::regras::LarguraNumero& l : boleto::LargurasDosNumeros(t)) {
            std::string* v = boleto::regras::NumeroDoTitulo(t, l.campo);
            if (!v) continue;
            const std::size_t inicio = v->find_first_not_of("0 ");
            const std::string digitos = inicio == std::string::npos ? std::string() : v->substr(inicio);
            if (digitos.size() <= static_cast<std::size_t>(l.digitos)) continue;
            *v = digitos.substr(digitos.size() - static_cast<std::size_t>(l.digitos));
            mudou = true;
        }
        if (!mudou) return;
    }
}

}  // namespace bench_boleto
