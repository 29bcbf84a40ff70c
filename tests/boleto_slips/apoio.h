// Shared pieces of the slip tests: a complete slip of a given bank, a private temporary folder
// that TMPDIR points at, the library's load/unload, and the page dump of a filled form.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/stand_ins.h"

#include "boleto/gbcobranca.h"
#include "boleto/registro.h"
#include "boleto/slips/boleto_impresso.h"
#include "platform/rtl/datetime.h"

namespace teste {

inline void Preencher(boleto::TgbTitulo& t, const std::string& banco) {
    auto& ced = t.Cedente();
    auto& conta = ced.ContaBancaria();
    conta.Banco().SetCodigo(banco);
    conta.CodigoAgencia = "1234";
    conta.DigitoAgencia = "5";
    conta.NumeroConta = "67890";
    conta.DigitoConta = "1";
    conta.CIP = "865";
    ced.CodigoCedente = "7654321";
    ced.DigitoCodigoCedente = "3";
    ced.CodigoConvenio = "123456";
    ced.Nome = "Comércio de Peças Ribeira Ltda";
    ced.NumeroCPFCGC = "12345678000195";
    ced.Endereco().Rua = "Rua das Acácias";
    ced.Endereco().Numero = "120";
    auto& sac = t.Sacado();
    sac.Nome = "José da Conceição";
    sac.TipoInscricao = boleto::tiPessoaFisica;
    sac.NumeroCPFCGC = "12345678909";
    sac.Endereco().Rua = "Avenida Brasil";
    sac.Endereco().Numero = "1500";
    sac.Endereco().Complemento = "apto 12";
    sac.Endereco().Bairro = "Centro";
    sac.Endereco().Cidade = "Vitória";
    sac.Endereco().SetEstado("ES");
    sac.Endereco().SetCEP("29010120");
    t.NossoNumero = "12345678";
    t.NumeroDocumento = "NF4471/1";
    t.Carteira = "109";
    t.Parcela = "1/3";
    t.DataDocumento = rtl::EncodeDate(2024, 4, 20);
    t.DataVencimento = rtl::EncodeDate(2024, 5, 10);
    t.ValorDocumento.scaled = 12345600;  // 1.234,56
    // The payee code and carteira as wide as the bank's slip shows them: a wider number is refused.
    if (banco == "341" || banco == "748") ced.CodigoCedente = "54321";
    if (banco == "104" || banco == "409") ced.CodigoCedente = "654321";
    if (banco != "341" && banco != "033") t.Carteira = "09";
    if (banco == "004" || banco == "356" || banco == "453" || banco == "756") t.NossoNumero = "2345678";
    if (banco == "453") conta.CodigoAgencia = "234";  // its free field holds a 3-digit agency
    if (banco == "756") ced.CodigoCedente = "654321";
}

inline std::unique_ptr<boleto::TgbTitulo> Titulo(const std::string& banco) {
    auto t = std::make_unique<boleto::TgbTitulo>();
    Preencher(*t, banco);
    return t;
}

// The texts of every prepared page of a filled form.
inline std::string Textos(boleto::TBoletoBase& f) {
    f.Relatorio().Prepare();
    const auto& doc = f.Relatorio().PreparedPages();
    std::string r;
    for (int p = 0; p < static_cast<int>(doc.pages.size()); ++p) r += doc.Texts(p);
    return r;
}

// A fresh folder that TMPDIR names for the test's lifetime; removed afterwards.
class PastaTemporaria {
public:
    PastaTemporaria() : caminho_(Nova()), tmpdir_("TMPDIR", caminho_) {}
    ~PastaTemporaria() {
        std::error_code ec;
        std::filesystem::remove_all(caminho_, ec);
    }
    const std::string& Caminho() const { return caminho_; }
    std::string Privada() const { return caminho_ + "/relp-boletos-" + std::to_string(geteuid()); }

private:
    static std::string Nova() {
        char modelo[] = "/tmp/relp-slips-XXXXXX";
        return mkdtemp(modelo);
    }
    std::string caminho_;
    standin::ScopedEnv tmpdir_;
};

class Ambiente : public ::testing::Environment {
public:
    void SetUp() override { boleto::RegisterAll(); }
    void TearDown() override { boleto::UnregisterAll(); }
};

}  // namespace teste
