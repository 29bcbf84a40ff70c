// Parser and evaluator of the bank rule table. Evaluation writes into TextoBanco buffers on the
// stack, so building a free field allocates nothing for ordinary field lengths.
#include "boleto/banks/regras.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "boleto/banks/rotinas_bancos.h"
#include "boleto/rotinas.h"
#include "platform/rtl/exception.h"

namespace boleto::regras {
namespace {

// Positions here are the field ids the parser stores. `Indice` returns a name's position in
// `kCampos`, and that position is compared against these values, so both lists keep the same
// order.
enum Campo {
    cNN, cCart, cParcela, cDJul, cReg, cEspecie, cCed, cDCed, cConv, cEmp, cCed7, cAg, cDAg, cPosto, cCt, cDCt,
    cTpCt, cUso, cUsoT, cCorr, cAgCorr, cTpContr, cNContr, cDContr, cImpDig, cRegraPadrao, cDV, cY2, cVenc
};
// The field names as they are spelled in the rule table. The name at position i is field i, and
// `NomeCampo` maps an id back to its name.
constexpr std::string_view kCampos[] = {"NN", "Cart", "Parcela", "DJul", "Reg", "Especie", "Ced", "DCed", "Conv",
                                        "Emp", "Ced7", "Ag", "DAg", "Posto", "Ct", "DCt", "TpCt", "Uso", "UsoT",
                                        "Corr", "AgCorr", "TpContr", "NContr", "DContr", "ImpDig", "RegraPadrao",
                                        "DV", "Y2", "Venc"};

// Same order as `kFuncoes`: `IndiceFuncao` returns a name's position, and `AvaliarFuncao` switches
// on it as a `Funcao` value.
enum Funcao { fMod10, fMod11, fMod11Alt, fMod10P, fC10, fRuleP, fSicoob, fAsbace, fApp11, fIfZero, fFirst, fSub,
              fDropLast, fRz };
// `aridade` is the exact number of comma-separated arguments `LerItem` accepts for the function,
// so `mod11(NN)` is refused at parse time.
struct DefFuncao {
    std::string_view nome;
    int aridade;
};
// The spelling of each function in the table and how many arguments it takes. For `mod11`,
// `mod11alt`, `first`, `sub` and `droplast`, the arguments after the first are read only as plain
// number literals, through `NumeroArg`.
constexpr DefFuncao kFuncoes[] = {{"mod10", 1}, {"mod11", 2}, {"mod11alt", 2}, {"mod10p", 1}, {"c10", 1},
                                  {"ruleP", 1}, {"sicoob", 3}, {"asbace", 1}, {"app11", 1}, {"ifzero", 2},
                                  {"first", 2}, {"sub", 3}, {"droplast", 2}, {"rz", 1}};

// The rule keys a bank line may give. A key's position is the index `LerTabela` uses into the
// bank's rule lists.
constexpr std::string_view kChaves[] = {"dv", "livre", "agencia", "nosso", "carteira", "especie", "uso"};

// Indexed by the numeric value of the slip's `EspecieDocumento`. For example, value 9 gives
// "edDuplicataMercantil". A condition on `Especie` compares against these names.
constexpr std::string_view kEspecies[] = {
    "edAluguel", "edApoliceSeguro", "edCheque", "edContrato", "edContribuicaoConfederativa", "edCosseguros",
    "edDividaAtivaEstado", "edDividaAtivaMunicipio", "edDividaAtivaUniao", "edDuplicataMercantil",
    "edDuplicataMercantialIndicacao", "edDuplicataRural", "edDuplicataServico", "edDuplicataServicoIndicacao",
    "edFatura", "edLetraCambio", "edMensalidadeEscolar", "edNotaCreditoComercial", "edNotaCreditoExportacao",
    "edNotaCreditoIndustrial", "edNotaCreditoRural", "edNotaDebito", "edNotaPromissoria", "edNotaPromissoriaRural",
    "edNotaSeguro", "edOutros", "edParcelaConsorcio", "edRecibo", "edTriplicataMercantil", "edTriplicataServico",
    "edWarrant"};

// Linear, exact and case-sensitive search. Returns the position of the first equal entry, or -1
// when the name is absent.
template <std::size_t N>
int Indice(const std::string_view (&tabela)[N], std::string_view nome) {
    for (std::size_t i = 0; i < N; ++i)
        if (tabela[i] == nome) return static_cast<int>(i);
    return -1;
}

// Same search over the function names, giving the `Funcao` id or -1.
int IndiceFuncao(std::string_view nome) {
    for (std::size_t i = 0; i < std::size(kFuncoes); ++i)
        if (kFuncoes[i].nome == nome) return static_cast<int>(i);
    return -1;
}

// ---- parsing ----

class Leitor {
public:
    // Reads one physical line of the table from position 0. `linha_` is only used to place errors.
    Leitor(std::string_view s, int linha) : s_(s), linha_(linha) {}

    // Every parse failure throws, so one bad line stops the whole table from loading.
    [[noreturn]] void Erro(const std::string& o) const {
        throw rtl::Exception("Tabela de bancos, linha " + std::to_string(linha_) + ": " + o);
    }
    // Only spaces and tabs count as blanks here. Every peek and word read calls this first.
    void Espacos() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
    }
    // Trailing blanks count as the end of the line.
    bool Fim() {
        Espacos();
        return p_ >= s_.size();
    }
    // Peeks at the next non-blank character without consuming it. Returns '\0' at the end of the
    // line.
    char Ver() {
        Espacos();
        return p_ < s_.size() ? s_[p_] : '\0';
    }
    // Consumes `c` only when it is the next non-blank character. Otherwise the position stays
    // after the skipped blanks.
    bool Consumir(char c) {
        if (Ver() != c) return false;
        ++p_;
        return true;
    }
    void Esperar(char c) {
        if (!Consumir(c)) Erro(std::string("esperado '") + c + "'");
    }
    // A run of letters, digits and underscores. It is empty, without throwing, when the next
    // character is anything else. The cast to unsigned char keeps non-ASCII bytes out of
    // `isalnum`'s negative range.
    std::string_view Palavra() {
        Espacos();
        const std::size_t i = p_;
        while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_')) ++p_;
        return s_.substr(i, p_ - i);
    }
    // There are no escapes: the text ends at the next quote, and an unclosed quote throws.
    std::string Aspas() {
        Esperar('"');
        const std::size_t i = p_;
        while (p_ < s_.size() && s_[p_] != '"') ++p_;
        if (p_ >= s_.size()) Erro("texto sem aspas de fechamento");
        std::string r(s_.substr(i, p_ - i));
        ++p_;
        return r;
    }
    // Unlike the other readers, this skips no blanks. The raw text up to the first delimiter is
    // returned, so a condition value keeps any spaces written around it.
    std::string_view Ate(std::string_view delimitadores) {
        const std::size_t i = p_;
        while (p_ < s_.size() && delimitadores.find(s_[p_]) == std::string_view::npos) ++p_;
        return s_.substr(i, p_ - i);
    }
    // Only a word of plain digits is a number. `12a` is refused rather than read as 12.
    long Inteiro() {
        const std::string_view w = Palavra();
        if (w.empty()) Erro("número esperado");
        long n = 0;
        for (char c : w) {
            if (c < '0' || c > '9') Erro("número inválido: " + std::string(w));
            n = n * 10 + (c - '0');
        }
        return n;
    }

    // Reads items until the end of the line or one of the characters in `fim`. With an empty
    // `fim`, it runs to the end of the line. An empty result throws, so `()` and `f(,x)` are
    // refused.
    Sequencia LerSequencia(std::string_view fim) {
        Sequencia seq;
        while (!Fim() && fim.find(Ver()) == std::string_view::npos) seq.push_back(LerItem());
        if (seq.empty()) Erro("expressão vazia");
        return seq;
    }

    // The kind of item is chosen by its first non-blank character: a quote, a parenthesis, a
    // digit, or otherwise a word.
    No LerItem() {
        No no;
        const char c = Ver();
        if (c == '"') {
            no.tipo = No::Literal;
            no.texto = Aspas();
        } else if (c == '(') {
            ++p_;
            no.tipo = No::Grupo;
            // A group keeps its contents as the single sequence `args[0]`. `Avaliar` and
            // `NumeroDoItem` rely on that layout.
            no.args.push_back(LerSequencia(")"));
            Esperar(')');
        } else if (c >= '0' && c <= '9') {
            no.tipo = No::Numero;
            no.numero = Inteiro();
        } else {
            const std::string_view w = Palavra();
            if (w.empty()) Erro(std::string("caractere inesperado '") + c + "'");
            // `Ver` skips blanks, so any word followed by a parenthesis is read as a call. A field
            // cannot be directly followed by a group, because `NN (DV)` becomes a call to an
            // unknown function `NN`.
            if (Ver() == '(') {
                ++p_;
                const int f = IndiceFuncao(w);
                if (f < 0) Erro("função desconhecida: " + std::string(w));
                no.tipo = No::Funcao;
                no.id = f;
                // Each argument ends at a comma or at the closing parenthesis. The loop continues
                // only while a comma is consumed.
                do no.args.push_back(LerSequencia(",)"));
                while (Consumir(','));
                Esperar(')');
                if (static_cast<int>(no.args.size()) != kFuncoes[f].aridade)
                    Erro("número de argumentos de " + std::string(w));
            } else {
                const int k = Indice(kCampos, w);
                if (k < 0) Erro("campo desconhecido: " + std::string(w));
                no.tipo = No::Campo;
                no.id = k;
            }
        }
        // The width suffix is read from raw characters with no blank skipping, so `:` must touch
        // its item. In `NN :8`, the colon starts a new item and is refused.
        if (p_ < s_.size() && s_[p_] == ':') {
            ++p_;
            // `:>` makes the width a minimum. A longer value is written whole instead of being
            // cut.
            if (p_ < s_.size() && s_[p_] == '>') {
                ++p_;
                no.pelomenos = true;
            }
            long n = 0;
            std::size_t i = p_;
            while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') n = n * 10 + (s_[p_++] - '0');
            if (p_ == i) Erro("largura esperada após ':'");
            no.largura = static_cast<int>(n);
            // After the digits, an optional letter follows. `L`, `B` or `Z` sets the alignment
            // mode, as in `NN:8Z`. `C` marks a part taken on purpose, which exempts the item from
            // the width refusal and from `Larguras`. Without a letter, `modo` keeps the default
            // from `No`.
            if (p_ < s_.size() && (s_[p_] == 'L' || s_[p_] == 'B' || s_[p_] == 'Z')) no.modo = s_[p_++];
            else if (p_ < s_.size() && s_[p_] == 'C') no.parte = true, ++p_;
        }
        return no;
    }

    // Conditions are optional. In brackets, they are joined by `&` and all must hold: `[Cart=17]`,
    // `[Conv!=]`, `[#NN=11]` (character count equal) and `[#NN>7]` (character count greater).
    std::vector<Condicao> LerCondicoes() {
        std::vector<Condicao> r;
        if (!Consumir('[')) return r;
        do {
            Condicao c;
            // A leading `#` compares the field's character count instead of its text.
            const bool conta = Consumir('#');
            const std::string_view w = Palavra();
            c.campo = Indice(kCampos, w);
            if (c.campo < 0) Erro("campo desconhecido: " + std::string(w));
            // Only `!=` is an operator starting with `!`. A lone `!` fails on the expected `=`.
            if (Consumir('!')) {
                Esperar('=');
                c.op = Condicao::Diferente;
            } else if (Consumir('>')) {
                c.op = Condicao::ContaMaior;
            } else {
                Esperar('=');
                c.op = conta ? Condicao::ContaIgual : Condicao::Igual;
            }
            // A count takes a number and allows only `=` and `>`. A text comparison allows only
            // `=` and `!=`.
            if (conta) {
                if (c.op == Condicao::Diferente) Erro("'#' só aceita = e >");
                c.n = Inteiro();
            } else {
                if (c.op == Condicao::ContaMaior) Erro("'>' só vale com '#'");
                // The compared text runs to the next `&` or `]`. It may be empty, and it cannot
                // itself contain those two characters.
                c.valor = std::string(Ate("&]"));
            }
            r.push_back(std::move(c));
        } while (Consumir('&'));
        Esperar(']');
        return r;
    }

private:
    std::string_view s_;
    std::size_t p_ = 0;
    int linha_;
};

// ---- evaluation ----

struct Contexto {
    // `Contexto` holds references only. It is built on the stack for one evaluation and must not
    // outlive the bank row or the slip.
    const LinhaBanco& banco;
    const TgbTitulo& t;
    // The bank's own digit, computed once per evaluation however often a rule names it.
    mutable TextoBanco dv{};
    mutable bool temDv = false;
    // Whether what is evaluated reaches the slip's boxes or its bar code as it stands; the
    // arguments of a check digit may take part of a number on purpose.
    mutable bool impresso = false;
};

// Declared ahead because function arguments and groups evaluate sequences recursively.
void Avaliar(const Sequencia& seq, const Contexto& ctx, TextoBanco& saida);

// Strips every byte at or below the space character, control characters included, from both ends.
// The result is a view into the same storage.
std::string_view Aparado(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// The raw text of a text field (every field but the numeric and computed ones).
std::string_view CampoTexto(int campo, const Contexto& ctx) {
    // The returned views point into the slip's own strings or into string literals. They are valid
    // while the slip is unchanged, and nothing is copied.
    const TgbTitulo& t = ctx.t;
    const TgbCedente& ced = t.Cedente();
    const TgbContaBancaria& c = ced.ContaBancaria();
    switch (campo) {
        case cNN: return t.NossoNumero;
        case cCart: return t.Carteira;
        case cParcela: return t.Parcela;
        case cDJul: return t.DataJuliana;
        case cEspecie: {
            // A negative enum value becomes a huge index after the cast, so it falls into the same
            // empty result as a value past the table.
            const auto e = static_cast<std::size_t>(t.EspecieDocumento);
            return e < std::size(kEspecies) ? kEspecies[e] : std::string_view();
        }
        case cCed: return ced.CodigoCedente;
        case cDCed: return ced.DigitoCodigoCedente;
        case cConv: return ced.CodigoConvenio;
        case cEmp: return ced.CodigoEmpresaBanco;
        case cCed7: return ced.Cedente7posicoes ? "1" : "0";
        case cAg: return c.CodigoAgencia;
        case cDAg: return c.DigitoAgencia;
        case cPosto: return c.PostoAgencia;
        case cCt: return c.NumeroConta;
        case cDCt: return c.DigitoConta;
        case cTpCt: return c.TipoConta;
        case cUso: return c.UsoBanco;
        // `Uso` keeps the bank-use text as stored. `UsoT` is the same text with surrounding blanks
        // stripped.
        case cUsoT: return Aparado(c.UsoBanco);
        case cCorr: return c.BancoCorrespondente;
        case cAgCorr: return c.CodigoAgenciaCorrespondente;
        case cTpContr: return c.TipoContrato;
        case cNContr: return c.NumeroContrato;
        case cDContr: return c.DigitoContrato;
        // Numeric and computed fields give an empty view here. That is why callers route them
        // through `ValorCampo` according to `CampoDeTexto`.
        default: return {};
    }
}

// The value of any field; numeric and computed fields are written into `tmp`.
std::string_view ValorCampo(int campo, const Contexto& ctx, TextoBanco& tmp) {
    // Numbers are appended to `tmp`, and the whole of `tmp` is returned, so callers pass an empty
    // buffer. Every caller in this file creates a fresh one.
    const TgbTitulo& t = ctx.t;
    const TgbContaBancaria& c = t.Cedente().ContaBancaria();
    // `to_chars` writes base-10 digits with a leading '-' for negatives. 24 bytes hold any `long
    // long`, which needs at most 20.
    auto numero = [&tmp](long long v) {
        char b[24];
        const auto r = std::to_chars(b, b + sizeof b, v);
        tmp.Append(std::string_view(b, static_cast<std::size_t>(r.ptr - b)));
        return tmp.View();
    };
    switch (campo) {
        case cReg: return numero(t.CobrancaRegistrada);
        case cImpDig: return numero(c.ImprimirDigitoBoleto);
        case cRegraPadrao: return numero(c.NossoNumeroRegraPadrao);
        // The bank's own `dv` rule is evaluated once and cached in the mutable `ctx.dv`. The
        // returned view points there, not into `tmp`. When no `dv` rule holds, `DV` is empty, and
        // it stays empty for the rest of this evaluation.
        case cDV:
            if (!ctx.temDv) {
                // This goes through the public `Avaliar`, which builds its own context. Since
                // `kDv` is not a printed key, nothing inside the digit's rule is refused for
                // width.
                regras::Avaliar(ctx.banco, kDv, t, ctx.dv);
                ctx.temDv = true;
            }
            return ctx.dv.View();
        case cY2: {
            // The year comes from the clock, not from the slip. Only its last two digits are kept,
            // zero-padded: a year ending in 07 gives "07".
            const int ano = rtl::DecodeDate(rtl::Now()).year % 100;
            char b[3] = {static_cast<char>('0' + ano / 10), static_cast<char>('0' + ano % 10), 0};
            tmp.Append(std::string_view(b, 2));
            return tmp.View();
        }
        case cVenc: {
            const rtl::DateParts d = rtl::DecodeDate(t.DataVencimento);
            // Adding 100 before the second modulo keeps the year part between 0 and 99 even for a
            // negative year. `/10 % 10` takes the tens digit, so month 3 and day 9 end the text as
            // "0309".
            const int partes[3] = {((d.year % 100) + 100) % 100, d.month, d.day};
            char b[6];
            for (int i = 0; i < 3; ++i) {
                b[2 * i] = static_cast<char>('0' + partes[i] / 10 % 10);
                b[2 * i + 1] = static_cast<char>('0' + partes[i] % 10);
            }
            tmp.Append(std::string_view(b, 6));
            return tmp.View();
        }
        default: return CampoTexto(campo, ctx);
    }
}

// Character-wise substring (1-based start) of a text.
std::string_view SubCaracteres(std::string_view s, std::size_t inicio, std::size_t n) {
    auto avancar = [&s](std::size_t pos, std::size_t k) {
        while (pos < s.size() && k > 0) {
            ++pos;
            while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0u) == 0x80u) ++pos;
            --k;
        }
        return pos;
    };
    const std::size_t a = avancar(0, inicio > 0 ? inicio - 1 : 0);
    const std::size_t b = avancar(a, n);
    return s.substr(a, b - a);
}

// Only an argument that is exactly one number literal counts. Any other expression, such as
// `first(NN, Cart)`, is taken as 0.
long NumeroArg(const Sequencia& s) { return s.size() == 1 && s[0].tipo == No::Numero ? s[0].numero : 0; }

void Digito(TextoBanco& out, int d) { out.Append(static_cast<char>('0' + d)); }

// The functions that give a check digit: their arguments may take part of a number on purpose.
bool DigitoVerificador(int funcao) {
    switch (funcao) {
        case fMod10: case fMod11: case fMod11Alt: case fMod10P: case fC10: case fRuleP: case fSicoob: return true;
        default: return false;
    }
}

// Evaluates a function into `out`.
void AvaliarFuncao(const No& no, const Contexto& ctx, TextoBanco& out) {
    // The guard restores `impresso` on every exit, including an exception thrown by a nested width
    // refusal. Inside a check-digit function, the flag is off. Other functions inherit it from
    // their caller.
    struct Digitos {
        const Contexto& ctx;
        bool antes;
        ~Digitos() { ctx.impresso = antes; }
    } guarda{ctx, ctx.impresso};
    if (DigitoVerificador(no.id)) ctx.impresso = false;
    // Only the first argument is evaluated here. The others are either evaluated only by the
    // functions that need them (`sicoob` and `ifzero`) or read as number literals.
    TextoBanco a;
    Avaliar(no.args[0], ctx, a);
    const std::string_view x = a.View();
    switch (no.id) {
        case fMod10: Digito(out, Modulo10Valor(x)); break;
        // The second argument of `mod11` and `mod11alt` is passed on as a plain integer.
        // `app11(x)` is `x` followed by the same digit that `mod11(x, 9)` gives.
        case fMod11: Digito(out, Modulo11Digito(x, static_cast<int>(NumeroArg(no.args[1])))); break;
        case fMod11Alt: Digito(out, Modulo11AlternativoDigito(x, static_cast<int>(NumeroArg(no.args[1])))); break;
        case fMod10P: Digito(out, Modulo10PonderadoValor(x)); break;
        // An empty input counts as '0'. The final `% 10` turns a complement of 10 into 0.
        case fC10: Digito(out, (10 - DigitoDe(x.empty() ? '0' : x[0])) % 10); break;
        case fRuleP: out.Append(RegraP(x)); break;
        case fSicoob: {
            TextoBanco b, c;
            Avaliar(no.args[1], ctx, b);
            Avaliar(no.args[2], ctx, c);
            Digito(out, CalcularDigitoSicoob(x, b.View(), c.View()));
            break;
        }
        // The text is copied first and then followed by two digits. The second digit is computed
        // from the first, so the order of the two calls matters.
        case fAsbace: {
            out.Append(x);
            int d1 = Modulo10ASBACE(x);
            const int d2 = Modulo11ASBACE(x, d1);
            Digito(out, d1);
            Digito(out, d2);
            break;
        }
        case fApp11:
            out.Append(x);
            Digito(out, Modulo11Digito(x, 9));
            break;
        // When the first argument is all '0' characters, or empty, the second argument's value
        // replaces it. For example, "0000" takes the fallback, while "0010" is kept. The fallback
        // is evaluated, and width-checked, only in that case.
        case fIfZero: {
            bool zeros = true;
            for (char ch : x) zeros = zeros && ch == '0';
            if (!zeros) {
                out.Append(x);
            } else {
                TextoBanco b;
                Avaliar(no.args[1], ctx, b);
                out.Append(b.View());
            }
            break;
        }
        // `first(x, n)` keeps the first n characters. `sub(x, start, n)` keeps n characters from
        // the 1-based `start`.
        case fFirst: out.Append(SubCaracteres(x, 1, static_cast<std::size_t>(NumeroArg(no.args[1])))); break;
        case fSub:
            out.Append(SubCaracteres(x, static_cast<std::size_t>(NumeroArg(no.args[1])),
                                     static_cast<std::size_t>(NumeroArg(no.args[2]))));
            break;
        // `droplast(x, k)` removes the last k characters: "123456" with k 2 gives "1234". When k
        // is at least the length, the result is empty.
        case fDropLast: {
            const std::size_t n = ContarCaracteres(x);
            const auto k = static_cast<std::size_t>(NumeroArg(no.args[1]));
            out.Append(SubCaracteres(x, 1, n > k ? n - k : 0));
            break;
        }
        // Skips everything before the first '-' or nonzero digit, letters included. "00120" gives
        // "120", "AB12" gives "12", and "000" gives nothing.
        case fRz: {
            for (std::size_t i = 0; i < x.size(); ++i)
                if (x[i] == '-' || (x[i] >= '1' && x[i] <= '9')) {
                    out.Append(x.substr(i));
                    break;
                }
            break;
        }
    }
}

// Writes a value into `saida` with the node's width, if it has one.
void Escrever(const No& no, std::string_view valor, TextoBanco& saida) {
    // An item without a width is written as it is.
    if (no.largura < 0) {
        saida.Append(valor);
        return;
    }
    int largura = no.largura;
    // For a minimum width, a longer value widens the field to its own character count, so nothing
    // is cut.
    if (no.pelomenos) {
        const auto n = static_cast<int>(ContarCaracteres(valor));
        if (n > largura) largura = n;
    }
    const auto w = static_cast<std::size_t>(largura);
    char* out = saida.Reservar(w);
    // The fast path covers only right-aligned all-digit values. A longer value keeps its last w
    // digits, so "12345" at width 3 is "345". A shorter one is zero-padded, so "42" at width 5 is
    // "00042". Other `R` values go to `FormatarEm` below.
    if (no.modo == 'R') {
        // Digits right-aligned with zeros, the usual field: what Formatar gives, without its passes.
        if (SoDigitos(valor.data(), valor.size())) {
            const std::size_t n = valor.size();
            if (n >= w) {
                std::memcpy(out, valor.data() + (n - w), w);
            } else {
                std::memset(out, '0', w - n);
                if (n > 0) std::memcpy(out + (w - n), valor.data(), n);
            }
            return;
        }
    }
    // `L` is left-aligned and blank-filled, `Z` left-aligned and zero-filled, `R` right-aligned
    // and zero-filled, and `B` right-aligned and blank-filled.
    const bool esquerda = no.modo == 'L' || no.modo == 'Z';
    const char fill = (no.modo == 'R' || no.modo == 'Z') ? '0' : ' ';
    FormatarEm(valor, largura, esquerda, fill, out);
}

// This must name exactly the fields `ValorCampo` computes itself. Any other field is read with
// `CampoTexto`, which gives nothing for computed ones.
bool CampoDeTexto(int campo) {
    return campo != cReg && campo != cImpDig && campo != cRegraPadrao && campo != cDV && campo != cY2 && campo != cVenc;
}

// The slip's and the account's own numbers, named as the remittance names them. A number cut to
// its field's last characters would be another slip or account in the bar code and on the slip.
std::string_view NumeroDoTitulo(int campo) {
    // An empty name marks a field that is not one of these numbers. Such fields, like `Especie` or
    // `Uso`, are never refused for width and never appear in `Larguras`.
    switch (campo) {
        case cNN: return "NossoNumero";
        case cCart: return "Carteira";
        case cParcela: return "Parcela";
        case cDJul: return "DataJuliana";
        case cCed: return "Cedente.CodigoCedente";
        case cDCed: return "Cedente.DigitoCodigoCedente";
        case cConv: return "Cedente.CodigoConvenio";
        case cEmp: return "Cedente.CodigoEmpresaBanco";
        case cAg: return "Cedente.ContaBancaria.CodigoAgencia";
        case cDAg: return "Cedente.ContaBancaria.DigitoAgencia";
        case cPosto: return "Cedente.ContaBancaria.PostoAgencia";
        case cCt: return "Cedente.ContaBancaria.NumeroConta";
        case cDCt: return "Cedente.ContaBancaria.DigitoConta";
        case cAgCorr: return "Cedente.ContaBancaria.CodigoAgenciaCorrespondente";
        case cNContr: return "Cedente.ContaBancaria.NumeroContrato";
        case cDContr: return "Cedente.ContaBancaria.DigitoContrato";
        default: return {};
    }
}

// The first of the slip's or the account's numbers an item is built from, -1 when none.
int PrimeiroNumero(const Sequencia& seq) {
    // Depth-first, left to right. It descends into groups and ordinary functions, but not into
    // check-digit functions, whose arguments never reach the output as they are.
    for (const No& n : seq) {
        if (n.tipo == No::Campo && !NumeroDoTitulo(n.id).empty()) return n.id;
        if (n.tipo == No::Grupo || (n.tipo == No::Funcao && !DigitoVerificador(n.id)))
            for (const Sequencia& a : n.args)
                if (const int c = PrimeiroNumero(a); c >= 0) return c;
    }
    return -1;
}

// The field that names an item in a refusal: a group or a function by the first number it is
// built from ("(NN DV):9" and "droplast(NN, 3):13" by the nosso número).
int NumeroDoItem(const No& no) {
    // For a group or function, only the first sequence, meaning the group's contents or the
    // function's first argument, is searched. Literals and numbers name nothing.
    if (no.tipo == No::Campo) return NumeroDoTitulo(no.id).empty() ? -1 : no.id;
    if (no.tipo == No::Grupo || no.tipo == No::Funcao) return PrimeiroNumero(no.args[0]);
    return -1;
}

// Characters a width cuts from a value: right-aligned fields keep the last ones, so leading zeros
// are no width; a left-aligned field keeps the first ones, so every character counts.
std::size_t Significativos(const No& no, std::string_view valor) {
    // After trimming, `R` and `B` drop leading zeros but keep at least one character. " 000123 "
    // counts 3 in `R`, while in `L` "000123" counts 6.
    std::string_view v = Aparado(valor);
    if (no.modo == 'R' || no.modo == 'B')
        while (v.size() > 1 && v.front() == '0') v.remove_prefix(1);
    return ContarCaracteres(v);
}

}  // namespace

// Maps a remittance name back to the slip's own editable string, or returns `nullptr` for an
// unknown name. The pointer is valid as long as the slip lives.
std::string* NumeroDoTitulo(TgbTitulo& t, std::string_view nome) {
    TgbCedente& ced = t.Cedente();
    TgbContaBancaria& c = ced.ContaBancaria();
    std::string* campos[] = {&t.NossoNumero, &t.Carteira, &t.Parcela, &t.DataJuliana, &ced.CodigoCedente,
                             &ced.DigitoCodigoCedente, &ced.CodigoConvenio, &ced.CodigoEmpresaBanco, &c.CodigoAgencia,
                             &c.DigitoAgencia, &c.PostoAgencia, &c.NumeroConta, &c.DigitoConta,
                             &c.CodigoAgenciaCorrespondente, &c.NumeroContrato, &c.DigitoContrato};
    constexpr int ids[] = {cNN, cCart, cParcela, cDJul, cCed, cDCed, cConv, cEmp, cAg, cDAg, cPosto, cCt, cDCt, cAgCorr,
                           cNContr, cDContr};
    // The two arrays are read in parallel. The assertion keeps their lengths equal, but their
    // order has to be kept aligned by hand.
    static_assert(std::size(ids) == std::size(campos));
    for (std::size_t i = 0; i < std::size(ids); ++i)
        if (NumeroDoTitulo(ids[i]) == nome) return campos[i];
    return nullptr;
}

namespace {

// Refuses a number wider than its field (blanks and leading zeros aside), before any box or bar
// is drawn from it.
void VerificarLargura(const No& no, std::string_view valor, const Contexto& ctx) {
    // The byte-length test is a quick pass: a value of no more bytes than the width cannot have
    // more characters than it.
    if (!ctx.impresso || no.largura < 0 || no.pelomenos || no.parte ||
        valor.size() <= static_cast<std::size_t>(no.largura))
        return;
    const int campo = NumeroDoItem(no);
    if (campo < 0) return;
    const std::string_view nome = NumeroDoTitulo(campo);
    // NN "00012345" at `:5` passes because its significant part is "12345", and `Escrever` keeps
    // those last five digits. NN "123456" at `:5` is refused instead of being printed as "23456".
    if (Significativos(no, valor) <= static_cast<std::size_t>(no.largura)) return;
    // The message names the field, the slip's NossoNumero and its SeuNumero, so the caller can
    // find the refused slip.
    throw rtl::Exception("Valor grande demais em " + std::string(nome) + " do título (Nosso número: " +
                         ctx.t.NossoNumero + " / Seu número: " + ctx.t.SeuNumero + "): o boleto não foi gerado");
}

// Items are appended to `saida` in order. Each item's value is fully built and checked before its
// width is applied.
void Avaliar(const Sequencia& seq, const Contexto& ctx, TextoBanco& saida) {
    for (const No& no : seq) {
        // Literals and text fields are written straight from where they are.
        if (no.tipo == No::Literal) {
            Escrever(no, no.texto, saida);
            continue;
        }
        // Text fields are formatted straight from the slip's storage, without an intermediate
        // buffer.
        if (no.tipo == No::Campo && CampoDeTexto(no.id)) {
            const std::string_view valor = CampoTexto(no.id, ctx);
            VerificarLargura(no, valor, ctx);
            Escrever(no, valor, saida);
            continue;
        }
        // A fresh buffer per item, as `ValorCampo` requires.
        TextoBanco tmp;
        std::string_view valor;
        switch (no.tipo) {
            case No::Numero: {
                char b[24];
                const auto r = std::to_chars(b, b + sizeof b, no.numero);
                tmp.Append(std::string_view(b, static_cast<std::size_t>(r.ptr - b)));
                valor = tmp.View();
                break;
            }
            // Computed fields are not numbers of the slip or account, so they need no width check.
            case No::Campo: valor = ValorCampo(no.id, ctx, tmp); break;
            case No::Grupo:
                Avaliar(no.args[0], ctx, tmp);
                valor = tmp.View();
                // A group is checked on its whole value. In `(NN DV):9`, the refusal is judged on
                // NN and DV together and named after NN.
                VerificarLargura(no, valor, ctx);
                break;
            case No::Funcao:
                AvaliarFuncao(no, ctx, tmp);
                valor = tmp.View();
                VerificarLargura(no, valor, ctx);
                break;
            case No::Literal: break;
        }
        Escrever(no, valor, saida);
    }
}

// A condition reads its field exactly as evaluation does, so a condition on `DV` computes and
// caches the bank's digit.
bool Vale(const Condicao& c, const Contexto& ctx) {
    TextoBanco tmp;
    const std::string_view v = CampoDeTexto(c.campo) ? CampoTexto(c.campo, ctx) : ValorCampo(c.campo, ctx, tmp);
    switch (c.op) {
        case Condicao::Igual: return Iguais(v, c.valor);
        case Condicao::Diferente: return !Iguais(v, c.valor);
        case Condicao::ContaIgual: return static_cast<long>(ContarCaracteres(v)) == c.n;
        case Condicao::ContaMaior: return static_cast<long>(ContarCaracteres(v)) > c.n;
    }
    return false;
}

// The rule of a key that holds for the slip, or none.
const Regra* RegraQueVale(const LinhaBanco& banco, Chave chave, const Contexto& ctx) {
    // The first rule whose conditions all hold wins, so the order of rules in the table matters.
    // `&&` stops at the first failing condition. A matching `keep` rule ends the search with no
    // rule, so later rules for that key are not tried.
    for (const Regra& r : banco.regras[chave]) {
        bool ok = true;
        for (const Condicao& c : r.condicoes) ok = ok && Vale(c, ctx);
        if (ok) return r.manter ? nullptr : &r;
    }
    return nullptr;
}

// One entry per number. A number limited in several places keeps the smallest width: 8 in the free
// field and 10 in the nosso número give 8.
void Juntar(std::vector<LarguraNumero>& r, std::string_view campo, int digitos) {
    for (LarguraNumero& l : r)
        if (l.campo == campo) {
            l.digitos = std::min(l.digitos, digitos);
            return;
        }
    r.push_back({campo, digitos});
}

// The widths the items of an expression give the numbers they are built from, walked as the
// evaluation walks them (a check digit's arguments and the branch ifzero leaves aside are not).
void Limites(const Sequencia& seq, const Contexto& ctx, std::vector<LarguraNumero>& r) {
    // Check-digit functions are skipped whole. An item limits a number only when it has a fixed
    // width that is neither a minimum nor a part.
    for (const No& no : seq) {
        if (no.tipo == No::Funcao && DigitoVerificador(no.id)) continue;
        if (no.largura >= 0 && !no.pelomenos && !no.parte) {
            const int campo = NumeroDoItem(no);
            int digitos = no.largura;
            bool limita = campo >= 0;
            if (limita && no.tipo == No::Grupo) {
                // What the group's other items take from the width: "(NN DV):9" leaves 8 to NN.
                TextoBanco todo;
                Avaliar(no.args[0], ctx, todo);
                const std::size_t proprio = ContarCaracteres(CampoTexto(campo, ctx));
                // The width minus what the other items add. With NN "1234567" and a one-digit DV,
                // the group is 8 characters, NN's own part is 7, and 9 - 1 leaves 8. `min` keeps
                // the subtraction from wrapping when the field is longer than the group's text.
                digitos -= static_cast<int>(ContarCaracteres(todo.View()) - std::min(proprio, ContarCaracteres(todo.View())));
                // The limit holds only when the group starts with that very field. A group like
                // `("0" NN):9` gives no limit.
                limita = no.args[0].front().tipo == No::Campo && no.args[0].front().id == campo;
            } else if (limita && no.tipo == No::Funcao) {
                // Removing zeros keeps every digit; droplast sets its last characters aside; a part
                // taken on purpose (first, sub) never carries the whole number.
                if (no.id == fDropLast) digitos += static_cast<int>(NumeroArg(no.args[1]));
                else limita = no.id == fRz;
            }
            if (limita) Juntar(r, NumeroDoTitulo(campo), digitos);
        }
        // Mirrors `AvaliarFuncao`: the first argument is always walked, and the fallback only when
        // the first evaluates to all zeros. Evaluating here runs with `impresso` off, so it throws
        // no width refusal.
        if (no.tipo == No::Funcao && no.id == fIfZero) {
            Limites(no.args[0], ctx, r);
            TextoBanco a;
            Avaliar(no.args[0], ctx, a);
            bool zeros = true;
            for (char ch : a.View()) zeros = zeros && ch == '0';
            if (zeros) Limites(no.args[1], ctx, r);
        } else if (no.tipo == No::Funcao || no.tipo == No::Grupo) {
            for (const Sequencia& a : no.args) Limites(a, ctx, r);
        }
    }
}

}  // namespace

// Reverse of the name lookup. An id out of range gives an empty name.
std::string_view NomeCampo(int campo) {
    return campo >= 0 && static_cast<std::size_t>(campo) < std::size(kCampos) ? kCampos[campo] : std::string_view();
}

std::vector<LarguraNumero> Larguras(const LinhaBanco& banco, const TgbTitulo& titulo) {
    // Nothing is refused while the widths are read: they are what a caller checks against.
    const Contexto ctx{banco, titulo};
    std::vector<LarguraNumero> r;
    // Only the four keys whose output is printed set limits. `Juntar` keeps the minimum, so a
    // number limited in several of them gets its tightest width.
    for (const Chave chave : {kLivre, kAgencia, kNosso, kCarteira})
        if (const Regra* regra = RegraQueVale(banco, chave, ctx)) Limites(regra->expressao, ctx, r);
    return r;
}

// Appends to `saida` without clearing it. Returns false and writes nothing when no rule holds for
// the slip or a `keep` rule matched. Width refusals are armed only for the four printed keys.
bool Avaliar(const LinhaBanco& banco, Chave chave, const TgbTitulo& titulo, TextoBanco& saida) {
    const Contexto ctx{banco, titulo};
    ctx.impresso = chave == kLivre || chave == kAgencia || chave == kNosso || chave == kCarteira;
    const Regra* r = RegraQueVale(banco, chave, ctx);
    if (!r) return false;
    Avaliar(r->expressao, ctx, saida);
    return true;
}

// A line starting in column 0 opens a bank: `bank <code> "<name>"`, optionally followed by `like
// <code>` and `files=fail|false|own`. Indented lines are rules of that bank: `<key> [conditions] =
// <expression>` or `<key> = keep`. Blank lines and lines whose first non-blank character is `#`
// are skipped.
std::vector<std::unique_ptr<LinhaBanco>> LerTabela(std::string_view texto) {
    std::vector<std::unique_ptr<LinhaBanco>> bancos;
    LinhaBanco* atual = nullptr;
    std::array<bool, kNumChaves> proprias{};  // keys this bank has given (replacing inherited ones)
    int numero = 0;
    while (!texto.empty()) {
        const std::size_t fim = texto.find('\n');
        std::string_view linha = texto.substr(0, fim);
        // The last line may lack a newline. `numero` counts every physical line, comments
        // included, so errors point at the real line.
        texto = fim == std::string_view::npos ? std::string_view() : texto.substr(fim + 1);
        ++numero;
        // Accepts CRLF line ends.
        if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
        const std::string_view aparada = Aparado(linha);
        if (aparada.empty() || aparada.front() == '#') continue;
        Leitor l(linha, numero);
        if (linha.front() != ' ' && linha.front() != '\t') {
            if (l.Palavra() != "bank") l.Erro("esperado 'bank'");
            auto b = std::make_unique<LinhaBanco>();
            b->codigo = std::string(l.Palavra());
            // Only the length of three characters is checked here.
            if (b->codigo.size() != 3) l.Erro("código de banco com 3 dígitos esperado");
            b->nome = l.Aspas();
            while (!l.Fim()) {
                const std::string_view w = l.Palavra();
                // The base is searched only among banks already read, so it must be declared on an
                // earlier line. A second `like` replaces the rules the first one gave.
                if (w == "like") {
                    const std::string_view base = l.Palavra();
                    const LinhaBanco* origem = nullptr;
                    for (const auto& o : bancos)
                        if (o->codigo == base) origem = o.get();
                    if (!origem) l.Erro("banco base desconhecido: " + std::string(base));
                    b->regras = origem->regras;
                } else if (w == "files") {
                    l.Esperar('=');
                    const std::string_view v = l.Palavra();
                    if (v == "fail") b->arquivos = Arquivos::Falha;
                    else if (v == "false") b->arquivos = Arquivos::Falso;
                    else if (v == "own") b->arquivos = Arquivos::Proprios;
                    else l.Erro("valor de files desconhecido: " + std::string(v));
                } else {
                    l.Erro("atributo desconhecido: " + std::string(w));
                }
            }
            // A repeated code is refused only after the whole header line has been read.
            for (const auto& o : bancos)
                if (o->codigo == b->codigo) l.Erro("banco repetido: " + b->codigo);
            bancos.push_back(std::move(b));
            atual = bancos.back().get();
            // Each new bank starts with no keys of its own.
            proprias.fill(false);
            continue;
        }
        // A rule line before any `bank` line is refused.
        if (!atual) l.Erro("regra fora de um banco");
        const std::string_view nomeChave = l.Palavra();
        const int chave = Indice(kChaves, nomeChave);
        if (chave < 0) l.Erro("chave desconhecida: " + std::string(nomeChave));
        Regra r;
        r.condicoes = l.LerCondicoes();
        l.Esperar('=');
        // No field or function name begins with a lowercase `k`, so this peek tells `keep` apart
        // from an expression.
        if (l.Ver() == 'k') {
            if (l.Palavra() != "keep") l.Erro("esperado 'keep'");
            r.manter = true;
        } else {
            r.expressao = l.LerSequencia("");
        }
        // Mainly catches text after `keep`, since an expression already runs to the end of the
        // line.
        if (!l.Fim()) l.Erro("texto após a expressão");
        auto& lista = atual->regras[static_cast<std::size_t>(chave)];
        // The first rule a bank gives for a key discards that key's inherited rules, and later
        // rules for the key are appended. So a key is either inherited whole or replaced whole.
        if (!proprias[static_cast<std::size_t>(chave)]) {
            lista.clear();
            proprias[static_cast<std::size_t>(chave)] = true;
        }
        lista.push_back(std::move(r));
    }
    // Banks come back in table order, and each bank's rules keep their line order, which
    // `RegraQueVale` depends on.
    return bancos;
}

}  // namespace boleto::regras
