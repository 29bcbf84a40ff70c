// The widths of the banks' table against what a slip accepts: for every bank, and every set of
// values a rule of its boxes or free field holds for, each number at the width the rules give it
// is accepted and one digit more is refused naming it. The cases come from the table itself.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "apoio.h"
#include "boleto/banks/gbcob.h"
#include "boleto/banks/regras.h"
#include "boleto/codbar.h"
#include "boleto/despacho.h"
#include "platform/rtl/exception.h"

namespace {

using boleto::TgbTitulo;
namespace regras = boleto::regras;

::testing::Environment* const kAmbiente = ::testing::AddGlobalTestEnvironment(new teste::Ambiente);

std::vector<std::unique_ptr<regras::LinhaBanco>> Tabela() {
    std::ifstream in(std::string(RELP_TEST_DATA) + "/../../boleto/banks/bancos.txt");
    std::stringstream s;
    s << in.rdbuf();
    return regras::LerTabela(s.str());
}

// n digits, the first not a zero, so that all n count.
std::string Digitos(int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += static_cast<char>('1' + (i * 7) % 9);
    return r;
}

// The fields a rule's conditions test, set so that the condition holds.
void Satisfazer(TgbTitulo& t, const regras::Condicao& c) {
    const std::string_view nome = regras::NomeCampo(c.campo);
    auto& ced = t.Cedente();
    auto& conta = ced.ContaBancaria();
    std::string valor = c.valor;
    if (c.op == regras::Condicao::Diferente) valor = c.valor.empty() || c.valor == "0" ? "1" : "";
    if (c.op == regras::Condicao::ContaIgual) valor = Digitos(static_cast<int>(c.n));
    if (c.op == regras::Condicao::ContaMaior) valor = Digitos(static_cast<int>(c.n) + 1);
    const std::map<std::string_view, std::function<void()>> campos = {
        {"NN", [&] { t.NossoNumero = valor; }},
        {"Cart", [&] { t.Carteira = valor; }},
        {"Conv", [&] { ced.CodigoConvenio = valor; }},
        {"Ced", [&] { ced.CodigoCedente = valor; }},
        {"DCt", [&] { conta.DigitoConta = valor; }},
        {"Corr", [&] { conta.BancoCorrespondente = valor; }},
        {"UsoT", [&] { conta.UsoBanco = valor; }},
        {"Reg", [&] { t.CobrancaRegistrada = valor.empty() ? 0 : std::stoi(valor); }},
        {"Ced7", [&] { ced.Cedente7posicoes = valor == "1"; }},
        {"ImpDig", [&] { conta.ImprimirDigitoBoleto = valor.empty() ? 0 : std::stoi(valor); }},
        {"RegraPadrao", [&] { conta.NossoNumeroRegraPadrao = valor.empty() ? 0 : std::stoi(valor); }},
    };
    const auto it = campos.find(nome);
    if (it != campos.end()) it->second();
}

// A condition that holds exactly where `c` does not.
regras::Condicao Negada(regras::Condicao c) {
    switch (c.op) {
        case regras::Condicao::Igual: c.op = regras::Condicao::Diferente; break;
        case regras::Condicao::Diferente: c.op = regras::Condicao::Igual; break;
        case regras::Condicao::ContaIgual: c.op = regras::Condicao::ContaMaior; break;
        case regras::Condicao::ContaMaior: c.op = regras::Condicao::ContaIgual; break;
    }
    return c;
}

int Largura(const TgbTitulo& t, std::string_view campo) {
    for (const auto& l : boleto::LargurasDosNumeros(t))
        if (l.campo == campo) return l.digitos;
    return -1;
}

// Every number the rules hold, at its width; a number's width can make another rule hold, so
// until the widths stand.
void NoLimite(TgbTitulo& t) {
    for (int passo = 0; passo < 5; ++passo) {
        bool mudou = false;
        for (const auto& l : boleto::LargurasDosNumeros(t)) {
            std::string* v = regras::NumeroDoTitulo(t, l.campo);
            if (!v || *v == Digitos(l.digitos)) continue;
            *v = Digitos(l.digitos);
            mudou = true;
        }
        if (!mudou) return;
    }
}

// The slip's bar code and its five boxes, or its refusal. (Making the bar code stores it on the
// slip.)
struct Saida {
    std::string recusa, codigo, caixas;  // the boxes without their zeros: the digits they show
};
Saida Imprimir(TgbTitulo& t) {
    Saida s;
    try {
        const auto cb = t.CodigoBarra();
        EXPECT_EQ(cb->Codigo.size(), 44u);
        std::string caixas[5];
        boleto::DespacharFormatarBoleto(t, caixas[0], caixas[1], caixas[2], caixas[3], caixas[4]);
        s.codigo = cb->Codigo;
        for (const std::string& c : caixas) s.caixas += " | " + c;
        std::erase(s.caixas, '0');
    } catch (const rtl::Exception& e) {
        s.recusa = e.what();
    }
    return s;
}
// The refusal of the slip (its bar code or its boxes), empty when both are made.
std::string Recusa(TgbTitulo& t) { return Imprimir(t).recusa; }

std::string Esperada(const TgbTitulo& t, std::string_view campo) {
    return "Valor grande demais em " + std::string(campo) + " do título (Nosso número: " + t.NossoNumero +
           " / Seu número: " + t.SeuNumero + "): o boleto não foi gerado";
}

TEST(LargurasDosBancos, CadaNumeroNoLimiteEAceitoEUmDigitoAMaisERecusado) {
    rtl::SetLocalClock([] { return rtl::EncodeDate(2026, 3, 4); });
    const auto tabela = Tabela();
    ASSERT_EQ(tabela.size(), 28u);
    std::set<std::string> vistos;  // bank, values and number: each checked once
    for (const auto& banco : tabela) {
        // The values each rule of a printed key holds for, those that fail each of its conditions
        // (so that the rules after it are reached), and none in particular.
        std::vector<std::vector<regras::Condicao>> conjuntos{{}};
        for (const regras::Chave chave : {regras::kLivre, regras::kAgencia, regras::kNosso, regras::kCarteira})
            for (const regras::Regra& r : banco->regras[chave]) {
                if (!r.condicoes.empty()) conjuntos.push_back(r.condicoes);
                for (const regras::Condicao& c : r.condicoes) conjuntos.push_back({Negada(c)});
            }
        for (const auto& conjunto : conjuntos) {
            // Made anew for each number (Assign keeps a slip's correspondent bank).
            auto montar = [&](TgbTitulo& t) {
                teste::Preencher(t, banco->codigo);
                for (const regras::Condicao& c : conjunto) Satisfazer(t, c);
                NoLimite(t);
            };
            std::string rotulo = banco->codigo;
            for (const regras::Condicao& c : conjunto) {
                const bool texto = c.op == regras::Condicao::Igual || c.op == regras::Condicao::Diferente;
                rotulo += std::string(" ") + (texto ? "" : "#") + std::string(regras::NomeCampo(c.campo)) +
                          (c.op == regras::Condicao::Diferente ? "!=" : c.op == regras::Condicao::ContaMaior ? ">" : "=") +
                          (texto ? c.valor : std::to_string(c.n));
            }
            SCOPED_TRACE(rotulo);
            TgbTitulo base;
            montar(base);
            ASSERT_EQ(Recusa(base), "") << "every number at its width";
            const auto larguras = boleto::LargurasDosNumeros(base);
            ASSERT_FALSE(larguras.empty());
            for (const auto& l : larguras) {
                std::string chave = banco->codigo + " " + std::to_string(base.CobrancaRegistrada) + " " +
                                    base.Cedente().ContaBancaria().BancoCorrespondente + " " + std::string(l.campo);
                SCOPED_TRACE(std::string(l.campo) + " of " + std::to_string(l.digitos) + " digits");
                TgbTitulo t;
                montar(t);
                int n = l.digitos;
                // A wider number can make a rule for wider ones hold (bank 033): its width then.
                for (int passo = 0; passo < 3; ++passo) {
                    *regras::NumeroDoTitulo(t, l.campo) = Digitos(n + 1);
                    const int outra = Largura(t, l.campo);
                    if (outra <= n) break;
                    *regras::NumeroDoTitulo(t, l.campo) = Digitos(outra);
                    EXPECT_EQ(Recusa(t), "") << "at the width of the rule it makes hold, " << outra;
                    n = outra;
                }
                *regras::NumeroDoTitulo(t, l.campo) = Digitos(n + 1);
                EXPECT_EQ(Recusa(t), Esperada(t, l.campo));
                // Leading zeros are no width, and change nothing the slip codes nor any digit it
                // prints: a box that shows a number in parts takes them from the same digits as the
                // bar code. (A box aligned to the left keeps the zeros, and counts them.)
                *regras::NumeroDoTitulo(t, l.campo) = Digitos(n);
                const Saida sem = Imprimir(t);
                *regras::NumeroDoTitulo(t, l.campo) = "000" + Digitos(n);
                const Saida com = Imprimir(t);
                if (com.recusa != Esperada(t, l.campo)) {
                    EXPECT_EQ(com.recusa, "");
                    EXPECT_EQ(com.codigo, sem.codigo);
                    EXPECT_EQ(com.caixas, sem.caixas);
                }
                vistos.insert(chave);
            }
        }
    }
    // Each bank has numbers held by its rules; the nosso número of all 28 among them.
    std::set<std::string> bancos;
    for (const std::string& v : vistos)
        if (v.ends_with(" NossoNumero")) bancos.insert(v.substr(0, 3));
    EXPECT_EQ(bancos.size(), 28u);
    rtl::SetLocalClock(nullptr);
}

// The unregistered slip of bank 399 takes its nosso número without the three check characters at
// its end: 16 digits fill the 13 of the bar code, a 17th would be cut off the front.
TEST(LargurasDosBancos, NossoNumeroSemRegistroDo399NaoPerdeDigitos) {
    TgbTitulo t;
    teste::Preencher(t, "399");
    t.CobrancaRegistrada = 0;
    t.NossoNumero = "6173478542818270";
    const auto cb = t.CodigoBarra();
    EXPECT_EQ(cb->Codigo.substr(19 + 7, 13), "6173478542818");
    t.NossoNumero = "61734785428182704";
    EXPECT_EQ(Recusa(t), Esperada(t, "NossoNumero"));
    t.NossoNumero = "00061734785428182";  // leading zeros only
    EXPECT_EQ(t.CodigoBarra()->Codigo.substr(19 + 7, 13), "0061734785428");
}

}  // namespace
