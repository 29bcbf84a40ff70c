// The bank rule engine: the rule table (bancos.txt) parsed into one row per bank, and the
// evaluation of a row's rules for a slip. Banks that share a rule share its text, not its code.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "boleto/classe_banco.h"

namespace boleto::regras {

enum Chave { kDv, kLivre, kAgencia, kNosso, kCarteira, kEspecie, kUso, kNumChaves };

struct No;
using Sequencia = std::vector<No>;

struct No {
    enum Tipo { Literal, Campo, Funcao, Grupo, Numero } tipo = Literal;
    std::string texto;   // Literal
    int id = 0;          // Campo or Funcao
    long numero = 0;     // Numero
    std::vector<Sequencia> args;  // Funcao arguments; Grupo has one
    int largura = -1;    // -1: no width
    char modo = 'R';     // R right/zero, L left/blank, B right/blank, Z left/zero
    bool pelomenos = false;
    bool parte = false;  // ":nC": the last n characters on purpose, another item shows the rest
};

struct Condicao {
    enum Op { Igual, Diferente, ContaIgual, ContaMaior } op = Igual;
    int campo = 0;
    std::string valor;
    long n = 0;
};

struct Regra {
    std::vector<Condicao> condicoes;
    Sequencia expressao;
    bool manter = false;  // "keep": the caller's text stays
};

enum class Arquivos { Falha, Falso, Proprios };

struct LinhaBanco {
    std::string codigo, nome;
    Arquivos arquivos = Arquivos::Falha;
    std::array<std::vector<Regra>, kNumChaves> regras;
};

// The table's name of a condition's or an item's field ("NN", "Corr").
std::string_view NomeCampo(int campo);

// Parses the rule table; a malformed line raises an error naming its line number.
std::vector<std::unique_ptr<LinhaBanco>> LerTabela(std::string_view texto);

// How many digits (leading zeros aside) one of the slip's or the account's numbers may have in
// the boxes and the free field, by the rules that hold for this slip; `campo` names it as a
// refusal does ("NossoNumero", "Cedente.ContaBancaria.NumeroConta"). Numbers no width holds
// (text fields, parts a rule takes on purpose) are not listed.
struct LarguraNumero {
    std::string_view campo;
    int digitos = 0;
};
std::vector<LarguraNumero> Larguras(const LinhaBanco& banco, const TgbTitulo& titulo);
// The slip's or the account's number that a width or a refusal names; nullptr for another name.
std::string* NumeroDoTitulo(TgbTitulo& titulo, std::string_view campo);

// Evaluates the first rule of `chave` whose conditions hold. False when none holds or it says keep.
bool Avaliar(const LinhaBanco& banco, Chave chave, const TgbTitulo& titulo, TextoBanco& saida);

}  // namespace boleto::regras
