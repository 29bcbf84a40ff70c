// Test helpers written apart from the library: zero padding and the modulo-10/11 digits, so that
// expected bar codes and digitable lines are built here from the field layouts, not by the code
// under test. Also a slip with every field of the rules filled, and the library's load/unload.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "boleto/gbcobranca.h"
#include "boleto/registro.h"
#include "platform/rtl/datetime.h"

namespace teste {

// Right-aligned in n positions, zero-filled on the left, cut to its last n characters.
inline std::string Z(const std::string& s, std::size_t n) {
    if (s.size() >= n) return s.substr(s.size() - n);
    return std::string(n - s.size(), '0') + s;
}

// Sum of weighted digits, weights repeating from the right.
inline int SomaDireita(const std::string& s, const std::vector<int>& pesos, bool somarAlgarismos) {
    int soma = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const int d = s[s.size() - 1 - i] - '0';
        const int p = d * pesos[i % pesos.size()];
        soma += somarAlgarismos ? (p % 10 + p / 10) : p;
    }
    return soma;
}

inline int M10(const std::string& s) { return (10 - SomaDireita(s, {2, 1}, true) % 10) % 10; }

inline std::vector<int> Pesos11(int base) {
    std::vector<int> p;
    for (int w = 2; w <= base; ++w) p.push_back(w);
    return p;
}
inline int M11Resto(const std::string& s, int base) { return SomaDireita(s, Pesos11(base), false) % 11; }
inline int M11(const std::string& s, int base) {
    const int r = M11Resto(s, base);
    return r < 2 ? 0 : 11 - r;
}
inline std::string D(int d) { return std::to_string(d); }

// The 44-digit code from its parts, with the general check digit (0 and 1 remainders give 1).
inline std::string Barra(const std::string& banco, const std::string& fator, const std::string& valor,
                         const std::string& livre) {
    const std::string sem = banco + "9" + fator + valor + livre;
    int dv = M11(sem, 9);
    if (dv == 0) dv = 1;
    return sem.substr(0, 4) + D(dv) + sem.substr(4);
}

inline std::string Linha(const std::string& c) {
    const std::string c1 = c.substr(0, 4) + c.substr(19, 5);
    const std::string c2 = c.substr(24, 10);
    const std::string c3 = c.substr(34, 10);
    const std::string f1 = c1 + D(M10(c1)), f2 = c2 + D(M10(c2)), f3 = c3 + D(M10(c3));
    return f1.substr(0, 5) + "." + f1.substr(5) + " " + f2.substr(0, 5) + "." + f2.substr(5) + " " + f3.substr(0, 5) +
           "." + f3.substr(5) + " " + c.substr(4, 1) + " " + c.substr(5, 14);
}

// A slip of the given bank with every value that some bank rule reads.
inline void Preencher(boleto::TgbTitulo& t, const std::string& banco) {
    auto& ced = t.Cedente();
    auto& conta = ced.ContaBancaria();
    conta.Banco().SetCodigo(banco);
    conta.CodigoAgencia = "1234";
    conta.DigitoAgencia = "5";
    conta.PostoAgencia = "07";
    conta.NumeroConta = "67890";
    conta.DigitoConta = "1";
    conta.TipoConta = "02";
    conta.TipoContrato = "12";
    conta.NumeroContrato = "3456789";
    conta.DigitoContrato = "4";
    conta.CodigoAgenciaCorrespondente = "45";
    ced.CodigoCedente = "7654321";
    ced.DigitoCodigoCedente = "3";
    ced.CodigoConvenio = "123456";
    ced.CodigoEmpresaBanco = "11223344";
    t.NossoNumero = "12345678";
    t.Carteira = "09";
    t.Parcela = "1";
    t.DataJuliana = "1234";
    t.DataVencimento = rtl::EncodeDate(2024, 5, 10);
    t.ValorDocumento.scaled = 12345600;  // 1.234,56
}

// Registers the library once for the whole test program, as the plug-in's initialiser does.
class Ambiente : public ::testing::Environment {
public:
    void SetUp() override { boleto::RegisterAll(); }
    void TearDown() override { boleto::UnregisterAll(); }
};

}  // namespace teste
