// Interpreter of layouts.tsv: the tables are parsed and checked once (each record's fields must
// cover its positions without gap or overlap), then every record is written or read through them.
#include "boleto/files/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

#include "boleto/despacho.h"
#include "boleto/rotinas.h"
#include "platform/rtl/exception.h"

// The layout tables as embedded tab-separated text, made of "gravar", "ler" and "codigo" lines,
// which Carregar parses once.
extern const unsigned char boleto_layouts_tsv[];
extern const unsigned long boleto_layouts_tsv_size;

namespace boleto::arquivos {
namespace {

// A value of a source: text, money or date, by the format that takes it.
struct Valor {
    // Only the member that the field's format reads has meaning; the others stay empty or zero.
    std::string texto;
    Currency moeda;
    TDateTime data = 0;
};
using Origem = Valor (*)(const Contexto&);

// Shorthands that each fill one member of Valor and leave the rest empty or zero.
Valor T(std::string s) { return Valor{std::move(s), {}, 0}; }
Valor M(Currency c) { return Valor{{}, c, 0}; }
Valor D(TDateTime d) { return Valor{{}, {}, d}; }

// Payer-kind codes in two or one digits: person 01 or 1, company 02 or 2, anything else 03 or 3.
std::string Inscricao2(TTipoInscricao t) { return t == tiPessoaFisica ? "01" : t == tiPessoaJuridica ? "02" : "03"; }
std::string Inscricao1(TTipoInscricao t) { return t == tiPessoaFisica ? "1" : t == tiPessoaJuridica ? "2" : "3"; }
std::string Endereco(const TgbPessoa& p) {
    const TgbEndereco& e = p.Endereco();
    return e.Rua + " " + e.Numero + " " + e.Complemento;
}
// A check digit by Modulo11 over the agency and the account, brought by Formatar to 5 and 12
// positions with '0' as the fill.
std::string DvConta(const TgbContaBancaria& c) {
    return Modulo11(Formatar(c.CodigoAgencia, 5, false, '0') + Formatar(c.NumeroConta, 12, false, '0'), 9, false);
}
// Code tables are named by a prefix followed by the layout's name, e.g. prefix "remessa" with
// layout "X" gives "remessaX".
std::string TabelaDe(std::string_view prefixo, const Contexto& c) { return std::string(prefixo) + std::string(c.layout); }
// A value that has no code, in a table without a default, writes an empty string, which the
// field's format then fills.
std::string Codigo(std::string_view prefixo, const Contexto& c, int valor) {
    const std::string* s = CodigoRemessa(TabelaDe(prefixo, c), valor);
    return s ? *s : std::string();
}
// Whole days from the due date to another date; 0 when that date is not after it.
long Dias(TDateTime vencimento, TDateTime data) {
    // Both dates are floored to whole days, so the time of day does not count: a due date at 100.9
    // and a protest at 103.2 give 103 - 100 = 3.
    if (!(data > vencimento)) return 0;
    return static_cast<long>(std::floor(data) - std::floor(vencimento));
}

// Every source name a "gravar" line may use, each a function from the context to a Valor. Carregar
// refuses any other name, so a misspelt source fails the first time the tables load rather than
// while a file is being written.
const std::map<std::string, Origem, std::less<>>& Origens() {
    static const std::map<std::string, Origem, std::less<>> m = {
        {"ced.agencia", [](const Contexto& c) { return T(c.titulo.Cedente().ContaBancaria().CodigoAgencia); }},
        {"ced.digitoAgencia", [](const Contexto& c) { return T(c.titulo.Cedente().ContaBancaria().DigitoAgencia); }},
        {"ced.conta", [](const Contexto& c) { return T(c.titulo.Cedente().ContaBancaria().NumeroConta); }},
        {"ced.digitoConta", [](const Contexto& c) { return T(c.titulo.Cedente().ContaBancaria().DigitoConta); }},
        {"ced.dvConta", [](const Contexto& c) { return T(DvConta(c.titulo.Cedente().ContaBancaria())); }},
        {"ced.nome", [](const Contexto& c) { return T(c.titulo.Cedente().Nome); }},
        {"ced.cpf", [](const Contexto& c) { return T(c.titulo.Cedente().NumeroCPFCGC); }},
        {"ced.codigoCedente", [](const Contexto& c) { return T(c.titulo.Cedente().CodigoCedente); }},
        {"ced.insc2", [](const Contexto& c) { return T(Inscricao2(c.titulo.Cedente().TipoInscricao)); }},
        {"ced.insc1", [](const Contexto& c) { return T(Inscricao1(c.titulo.Cedente().TipoInscricao)); }},
        {"banco.codigo", [](const Contexto& c) { return T(ChaveBancoTitulo(c.titulo)); }},
        {"banco.nome", [](const Contexto& c) { return T(DespacharGetNomeBanco(ChaveBancoTitulo(c.titulo))); }},
        {"arq.data", [](const Contexto& c) { return D(c.cobranca.DataArquivo); }},
        {"arq.numero", [](const Contexto& c) { return T(std::to_string(c.cobranca.NumeroArquivo)); }},
        {"arq.teste",
         [](const Contexto& c) { return T(c.cobranca.TipoMovimento == tmRemessaTeste ? "REMESSA-TESTE" : ""); }},
        {"seq", [](const Contexto& c) { return T(std::to_string(c.seq)); }},
        {"tit.seuNumero", [](const Contexto& c) { return T(c.titulo.SeuNumero); }},
        {"tit.nossoNumero", [](const Contexto& c) { return T(c.titulo.NossoNumero); }},
        {"tit.digitoNossoNumero", [](const Contexto& c) { return T(DespacharDigitoNossoNumero(c.titulo).Str()); }},
        {"tit.carteira", [](const Contexto& c) { return T(c.titulo.Carteira); }},
        {"tit.numeroDocumento", [](const Contexto& c) { return T(c.titulo.NumeroDocumento); }},
        {"tit.ocorrencia", [](const Contexto& c) { return T(Codigo("remessa", c, c.titulo.TipoOcorrencia)); }},
        {"tit.especie", [](const Contexto& c) { return T(Codigo("especie", c, c.titulo.EspecieDocumento)); }},
        {"tit.aceite", [](const Contexto& c) { return T(c.titulo.AceiteDocumento == adSim ? "A" : "N"); }},
        {"tit.emissao",
         [](const Contexto& c) {
             // Indexed by the EmissaoBoleto enumeration's value; there are four entries.
             static constexpr const char* k[] = {"11", "22", "41", "52"};
             return T(k[c.titulo.EmissaoBoleto]);
         }},
        {"tit.instrucoes",
         [](const Contexto& c) {
             // Each line break becomes blanks, as the bank reads the field as one text.
             std::string s;
             const rtl::TStringList& l = c.titulo.Instrucoes();
             // Two spaces follow every line, the last one included.
             for (int i = 0; i < l.Count(); ++i) s += l[i] + "  ";
             return T(s);
         }},
        {"tit.vencimento", [](const Contexto& c) { return D(c.titulo.DataVencimento); }},
        {"tit.dataDocumento", [](const Contexto& c) { return D(c.titulo.DataDocumento); }},
        {"tit.dataDesconto", [](const Contexto& c) { return D(c.titulo.DataDesconto); }},
        {"tit.valorDocumento", [](const Contexto& c) { return M(c.titulo.ValorDocumento); }},
        {"tit.valorMoraJuros", [](const Contexto& c) { return M(c.titulo.ValorMoraJuros); }},
        {"tit.valorDesconto", [](const Contexto& c) { return M(c.titulo.ValorDesconto); }},
        {"tit.valorIOF", [](const Contexto& c) { return M(c.titulo.ValorIOF); }},
        {"tit.valorAbatimento", [](const Contexto& c) { return M(c.titulo.ValorAbatimento); }},
        {"sac.insc2", [](const Contexto& c) { return T(Inscricao2(c.titulo.Sacado().TipoInscricao)); }},
        {"sac.insc240",
         [](const Contexto& c) {
             // Unlike sac.insc2, a kind that is neither person nor company writes "9" here.
             const TTipoInscricao t = c.titulo.Sacado().TipoInscricao;
             return T(t == tiPessoaFisica ? "1" : t == tiPessoaJuridica ? "2" : "9");
         }},
        {"sac.cpf", [](const Contexto& c) { return T(c.titulo.Sacado().NumeroCPFCGC); }},
        {"sac.nome", [](const Contexto& c) { return T(c.titulo.Sacado().Nome); }},
        {"sac.endereco", [](const Contexto& c) { return T(Endereco(c.titulo.Sacado())); }},
        {"sac.bairro", [](const Contexto& c) { return T(c.titulo.Sacado().Endereco().Bairro); }},
        {"sac.cep", [](const Contexto& c) { return T(c.titulo.Sacado().Endereco().CEP()); }},
        {"sac.cidade", [](const Contexto& c) { return T(c.titulo.Sacado().Endereco().Cidade); }},
        {"sac.estado", [](const Contexto& c) { return T(c.titulo.Sacado().Endereco().Estado()); }},
        {"p.codigoJuros", [](const Contexto& c) { return T(c.titulo.ValorMoraJuros.scaled > 0 ? "1" : "4"); }},
        {"p.dataJuros",
         [](const Contexto& c) { return D(c.titulo.ValorMoraJuros.scaled > 0 ? c.titulo.DataMoraJuros : 0); }},
        // Zero when there is no interest; a negative amount goes on to be refused.
        {"p.valorJuros", [](const Contexto& c) { return M(c.titulo.ValorMoraJuros); }},
        {"p.codigoDesconto", [](const Contexto& c) { return T(c.titulo.ValorDesconto.scaled > 0 ? "1" : "0"); }},
        {"p.dataDesconto",
         [](const Contexto& c) { return D(c.titulo.ValorDesconto.scaled > 0 ? c.titulo.DataDesconto : 0); }},
        {"p.valorDesconto", [](const Contexto& c) { return M(c.titulo.ValorDesconto); }},
        {"p.codigoProtesto",
         [](const Contexto& c) { return T(c.titulo.DataProtesto > c.titulo.DataVencimento ? "1" : "3"); }},
        {"p.diasProtesto",
         [](const Contexto& c) { return T(std::to_string(Dias(c.titulo.DataVencimento, c.titulo.DataProtesto))); }},
        {"p.codigoBaixa", [](const Contexto& c) { return T(c.titulo.DataBaixa > c.titulo.DataVencimento ? "1" : "2"); }},
        {"p.diasBaixa",
         [](const Contexto& c) { return T(std::to_string(Dias(c.titulo.DataVencimento, c.titulo.DataBaixa))); }},
    };
    return m;
}

// A, R, N and L0 go through FormatarEm and differ in its flag and fill character; N also checks
// the width. V is money in cents, D6 and D8 are dates, and H6 is a time. B and Z fill with blanks
// or zeros and ignore any source.
enum class Formato { A, N, R, L0, V, D6, D8, H6, B, Z };

// One field of a written record: inclusive 1-based positions, a format, and either a constant (the
// table's text after '=') or a source function. With neither, the empty constant is formatted.
struct CampoGravado {
    int ini, fim;
    Formato formato;
    std::string constante;
    Origem origem = nullptr;
    // Views the key of the Origens map, which is static and outlives every field.
    std::string_view nome;  // the source's name, for messages
};

// A destination of a field read: sets one value of the slip from the field's text.
using Destino = void (*)(Leitura&, std::string_view linha, int ini, int fim);

// One field of a read record; its destination receives the whole line and the field's positions.
struct CampoLido {
    int ini, fim;
    Destino destino;
};

// The table under one "codigo" name. In a remittance table, the default is the code written for
// unlisted values; in a return table, it is the value given to unlisted codes.
struct TabelaCodigos {
    std::unordered_map<int, std::string> codigos;  // enumeration value -> code (remittance)
    std::unordered_map<int, int> valores;          // code -> enumeration value (return)
    bool temPadrao = false;
    std::string padraoCodigo;
    // ValorDe returns this even when temPadrao is false, so an unlisted return code then reads as
    // enumeration value 0.
    int padraoValor = 0;
};

// gravar and ler are keyed by "layout/record", codigos by table name; std::less<> lets lookups
// take a string_view without building a string.
struct Tabelas {
    std::map<std::string, std::vector<CampoGravado>, std::less<>> gravar;
    std::map<std::string, std::vector<CampoLido>, std::less<>> ler;
    std::map<std::string, TabelaCodigos, std::less<>> codigos;
};

// Splits on every tab and keeps empty parts: "a\t\tb" gives "a", "", "b", and a line without tabs
// gives one part.
std::vector<std::string_view> Partes(std::string_view linha) {
    std::vector<std::string_view> r;
    std::size_t p = 0;
    while (true) {
        const std::size_t q = linha.find('\t', p);
        r.push_back(linha.substr(p, q == std::string_view::npos ? std::string_view::npos : q - p));
        if (q == std::string_view::npos) break;
        p = q + 1;
    }
    return r;
}

// A name's position in an enumeration's list of names is that enumeration's value; an unknown name
// is an error in the table.
int IndiceDe(const std::vector<std::string_view>& nomes, std::string_view n) {
    for (std::size_t i = 0; i < nomes.size(); ++i)
        if (nomes[i] == n) return static_cast<int>(i);
    throw rtl::Exception("Tabela de layouts: nome desconhecido " + std::string(n));
}

// std::stoi raises std::invalid_argument or std::out_of_range on a bad number, and these leave as
// they are rather than as rtl::Exception.
int Inteiro(std::string_view s) { return std::stoi(std::string(s)); }

Formato FormatoDe(std::string_view f) {
    static const std::map<std::string_view, Formato> m = {
        {"A", Formato::A},   {"N", Formato::N},   {"R", Formato::R},   {"L0", Formato::L0}, {"V", Formato::V},
        {"D6", Formato::D6}, {"D8", Formato::D8}, {"H6", Formato::H6}, {"B", Formato::B},   {"Z", Formato::Z}};
    const auto it = m.find(f);
    if (it == m.end()) throw rtl::Exception("Tabela de layouts: formato desconhecido " + std::string(f));
    return it->second;
}

// Declared here so Carregar can check "ler" lines against it; its lambdas use reading helpers
// defined further down.
const std::map<std::string, Destino, std::less<>>& Destinos();

// Parsed on the first call; C++ makes that initialisation run once even across threads. If a
// malformed line raises, the static stays uninitialised and the next call parses again.
const Tabelas& Carregar() {
    static const Tabelas tabelas = [] {
        Tabelas t;
        const std::string_view texto(reinterpret_cast<const char*>(boleto_layouts_tsv), boleto_layouts_tsv_size);
        std::size_t p = 0;
        while (p < texto.size()) {
            std::size_t q = texto.find('\n', p);
            if (q == std::string_view::npos) q = texto.size();
            const std::string_view linha = texto.substr(p, q - p);
            p = q + 1;
            if (linha.empty() || linha[0] == '#') continue;
            const auto c = Partes(linha);
            // A "gravar" line holds kind, layout, record, first and last position, format, and an
            // optional seventh part: a constant after '=', or a source name. A line with too few
            // parts falls through to the invalid-line error.
            if (c[0] == "gravar" && c.size() >= 6) {
                CampoGravado g{Inteiro(c[3]), Inteiro(c[4]), FormatoDe(c[5]), {}, nullptr, {}};
                const std::string_view org = c.size() > 6 ? c[6] : std::string_view();
                if (!org.empty() && org[0] == '=') {
                    g.constante = std::string(org.substr(1));
                } else if (!org.empty()) {
                    const auto it = Origens().find(org);
                    if (it == Origens().end()) throw rtl::Exception("Tabela de layouts: origem desconhecida " + std::string(org));
                    g.origem = it->second;
                    g.nome = it->first;
                }
                auto& v = t.gravar[std::string(c[1]) + "/" + std::string(c[2])];
                // Each field must start right after the previous one ends, and the first at 1.
                // Fields 1-3 then 4-10 pass; 1-3 then 5-10 (a gap) or 1-3 then 3-10 (an overlap)
                // are refused. The record's width is therefore its last field's end, and every
                // position gets written.
                const int esperado = v.empty() ? 1 : v.back().fim + 1;
                if (g.ini != esperado || g.fim < g.ini)
                    throw rtl::Exception("Tabela de layouts: posição " + std::to_string(g.ini) + " fora de ordem em " +
                                         std::string(c[1]) + "/" + std::string(c[2]));
                v.push_back(std::move(g));
            } else if (c[0] == "ler" && c.size() >= 6) {
                // "ler" lines are neither ordered nor checked for overlap, so a read record may
                // skip positions or cut the same ones twice.
                const auto it = Destinos().find(c[5]);
                if (it == Destinos().end()) throw rtl::Exception("Tabela de layouts: destino desconhecido " + std::string(c[5]));
                t.ler[std::string(c[1]) + "/" + std::string(c[2])].push_back(CampoLido{Inteiro(c[3]), Inteiro(c[4]), it->second});
            } else if (c[0] == "codigo" && c.size() >= 4) {
                TabelaCodigos& tc = t.codigos[std::string(c[1])];
                // Tables whose name starts with "retorno" map bank codes to values, the rest map
                // values to codes. A third part starting with "ed" is looked up among the document
                // kinds, otherwise among the occurrences.
                const bool retorno = c[1].substr(0, 7) == "retorno";
                const auto& nomes = c[2].substr(0, 2) == "ed" ? kNomesEspecie : kNomesOcorrencia;
                if (retorno) {
                    const int valor = IndiceDe(nomes, c[2]);
                    // In a return table, "*" in the code column makes that name the default value;
                    // in a remittance table, "*" in the name column makes the code the default.
                    if (c[3] == "*") {
                        tc.temPadrao = true;
                        tc.padraoValor = valor;
                    } else {
                        // emplace keeps the first entry for a repeated code or value, so later
                        // duplicates are ignored; a repeated "*" line does replace the default.
                        tc.valores.emplace(Inteiro(c[3]), valor);
                    }
                } else if (c[2] == "*") {
                    tc.temPadrao = true;
                    tc.padraoCodigo = std::string(c[3]);
                } else {
                    tc.codigos.emplace(IndiceDe(nomes, c[2]), std::string(c[3]));
                }
            } else {
                throw rtl::Exception("Tabela de layouts: linha inválida " + std::string(linha));
            }
        }
        return t;
    }();
    return tabelas;
}

// The "layout/record" key shared by the written and read tables.
std::string Chave(std::string_view layout, std::string_view registro) {
    std::string k(layout);
    k += '/';
    k += registro;
    return k;
}

// A zero date writes all zeros. Otherwise the output is day and month in two digits each, then the
// year reduced to year % 100 or year % 10000, in exactly 6 or 8 bytes.
void Data(TDateTime d, bool ano4, char* out) {
    if (d == 0) {
        std::memset(out, '0', ano4 ? 8 : 6);
        return;
    }
    const rtl::DateParts p = rtl::DecodeDate(d);
    // The text is built in a buffer first, because snprintf's terminating zero would overwrite the
    // first byte of the next field.
    char buf[16];
    if (ano4)
        std::snprintf(buf, sizeof buf, "%02d%02d%04d", p.day, p.month, p.year % 10000);
    else
        std::snprintf(buf, sizeof buf, "%02d%02d%02d", p.day, p.month, p.year % 100);
    std::memcpy(out, buf, ano4 ? 8 : 6);
}

// The slip's property behind a money source ("tit.valorIOF" is ValorIOF).
std::string Propriedade(std::string_view origem) {
    // These two money sources read properties with other names, so they are mapped by hand. The
    // rest take the part after the dot with its first letter raised.
    if (origem == "p.valorJuros") return "ValorMoraJuros";
    if (origem == "p.valorDesconto") return "ValorDesconto";
    std::string r(origem.substr(origem.find('.') + 1));
    if (!r.empty()) r[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(r[0])));
    return r;
}

// The name a refusal gives the value behind a numeric source: the slip's property, or the
// person's or account's one it belongs to.
std::string NomeCampo(std::string_view origem) {
    // Numeric sources whose value lives in the payee, its account, or a property named unlike the
    // source; all others fall back to Propriedade.
    static const std::map<std::string_view, std::string_view> m = {
        {"ced.agencia", "Cedente.ContaBancaria.CodigoAgencia"},
        {"ced.digitoAgencia", "Cedente.ContaBancaria.DigitoAgencia"},
        {"ced.conta", "Cedente.ContaBancaria.NumeroConta"},
        {"ced.digitoConta", "Cedente.ContaBancaria.DigitoConta"},
        {"ced.cpf", "Cedente.NumeroCPFCGC"},
        {"ced.codigoCedente", "Cedente.CodigoCedente"},
        {"sac.cpf", "Sacado.NumeroCPFCGC"},
        {"banco.codigo", "Cedente.ContaBancaria.Banco.Codigo"},
        {"tit.digitoNossoNumero", "DigitoNossoNumero"},
        {"p.diasProtesto", "DataProtesto"},
        {"p.diasBaixa", "DataBaixa"},
    };
    const auto it = m.find(origem);
    return it != m.end() ? std::string(it->second) : Propriedade(origem);
}

// A number cut on the left would be another number in the bank's file (an amount, a slip's
// number): a value with more digits than its field is refused, leading zeros aside.
void VerificarLargura(const Contexto& c, const CampoGravado& g, std::string_view texto, int n) {
    // Surrounding spaces and leading zeros are dropped before counting, keeping one zero for an
    // all-zero value: " 0042" counts 2 and "000" counts 1.
    std::string_view t = texto;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    while (t.size() > 1 && t.front() == '0') t.remove_prefix(1);
    if (ContarCaracteres(t) <= static_cast<std::size_t>(n)) return;
    // The sequence number and the file number get messages of their own; every other source's
    // message names the slip by its numbers.
    if (g.nome == "seq")
        throw rtl::Exception("Registros demais para uma remessa: o registro " + std::string(t) + " não cabe em " +
                             std::to_string(n) + " posições; a remessa não foi gerada");
    if (g.nome.substr(0, 4) == "arq.")
        throw rtl::Exception("Valor grande demais em NumeroArquivo da remessa: a remessa não foi gerada");
    throw rtl::Exception("Valor grande demais em " + NomeCampo(g.nome) + " do título (Nosso número: " +
                         c.titulo.NossoNumero + " / Seu número: " + c.titulo.SeuNumero + "): a remessa não foi gerada");
}

[[noreturn]] void RecusarNegativo(const Contexto& c, std::string_view origem) {
    throw rtl::Exception("Valor negativo em " + Propriedade(origem) + " do título (Nosso número: " +
                         c.titulo.NossoNumero + " / Seu número: " + c.titulo.SeuNumero +
                         "): a remessa não foi gerada");
}

}  // namespace

// Starts from a string of spaces as wide as the record, then formats each field straight into its
// positions, with out pointing at position ini. Carregar proved the fields cover 1 to the width
// without gaps, so every byte is replaced. A missing record raises.
std::string GravarRegistro(std::string_view layout, std::string_view registro, const Contexto& c) {
    const auto& t = Carregar().gravar;
    const auto it = t.find(Chave(layout, registro));
    if (it == t.end()) throw rtl::Exception("Registro " + std::string(registro) + " não existe no layout " + std::string(layout));
    std::string r(static_cast<std::size_t>(it->second.back().fim), ' ');
    for (const CampoGravado& g : it->second) {
        char* out = r.data() + g.ini - 1;
        const int n = g.fim - g.ini + 1;
        const Valor v = g.origem ? g.origem(c) : T(g.constante);
        switch (g.formato) {
            case Formato::A: FormatarEm(v.texto, n, true, ' ', out); break;
            case Formato::N:
                // Only values from a source are width-checked; a constant from the table is
                // written without the check.
                if (g.origem) VerificarLargura(c, g, v.texto, n);
                FormatarEm(v.texto, n, false, '0', out);
                break;
            case Formato::R: FormatarEm(v.texto, n, false, ' ', out); break;
            case Formato::L0: FormatarEm(v.texto, n, true, '0', out); break;
            case Formato::B: std::memset(out, ' ', static_cast<std::size_t>(n)); break;
            case Formato::Z: std::memset(out, '0', static_cast<std::size_t>(n)); break;
            case Formato::V: {
                const long long s = v.moeda.scaled;
                // A minus sign has no place in a numeric field: the bank would read another amount.
                if (s < 0) RecusarNegativo(c, g.nome);
                // The scaled amount carries four decimals, so it is rounded to cents half away
                // from zero: 1234567 (123.4567) plus 50 gives 1234617, divided by 100 gives 12346
                // cents.
                const long long centavos = (s >= 0 ? s + 50 : s - 50) / 100;
                const std::string digitos = std::to_string(centavos);
                VerificarLargura(c, g, digitos, n);
                FormatarEm(digitos, n, false, '0', out);
                break;
            }
            case Formato::D6: Data(v.data, false, out); break;
            case Formato::D8: Data(v.data, true, out); break;
            // Only the time-of-day part of the value is used, written as hours, minutes and
            // seconds.
            case Formato::H6: {
                const rtl::TimeParts h = rtl::DecodeTime(v.data);
                char buf[16];
                std::snprintf(buf, sizeof buf, "%02d%02d%02d", h.hour, h.minute, h.second);
                std::memcpy(out, buf, 6);
                break;
            }
        }
    }
    return r;
}

// The width of a written record, or 0 when the layout lacks it; this never raises.
int LarguraRegistro(std::string_view layout, std::string_view registro) {
    const auto& t = Carregar().gravar;
    const auto it = t.find(Chave(layout, registro));
    return it == t.end() ? 0 : it->second.back().fim;
}

// Points into the static tables, which live as long as the program. It is null when the table is
// missing, or when the value has no code and the table no default.
const std::string* CodigoRemessa(std::string_view tabela, int valor) {
    const auto& t = Carregar().codigos;
    const auto it = t.find(tabela);
    if (it == t.end()) return nullptr;
    const auto c = it->second.codigos.find(valor);
    if (c != it->second.codigos.end()) return &c->second;
    return it->second.temPadrao ? &it->second.padraoCodigo : nullptr;
}

namespace {

// The return code table of a layout ("retorno" or "retornoEspecie" and the layout's name): a
// file reads both for every record, so the last ones found are kept.
const TabelaCodigos& TabelaRetorno(bool especie, std::string_view layout) {
    // The two most recent lookups of this thread, newest first; a third distinct pair pushes out
    // the older one. The table pointers stay valid because the tables are static.
    struct Achada {
        std::string layout;
        bool especie = false;
        const TabelaCodigos* tabela = nullptr;
    };
    thread_local Achada ultimas[2];
    for (const Achada& a : ultimas)
        if (a.tabela && a.especie == especie && Iguais(a.layout, layout)) return *a.tabela;
    const std::string nome = (especie ? "retornoEspecie" : "retorno") + std::string(layout);
    const auto& t = Carregar().codigos;
    const auto it = t.find(nome);
    if (it == t.end()) throw rtl::Exception("Tabela de códigos inexistente: " + nome);
    // The newer entry moves to the second slot and the new one takes the first, so after two
    // lookups, alternating between a file's occurrence table and kind table never misses.
    ultimas[1] = std::move(ultimas[0]);
    ultimas[0] = Achada{std::string(layout), especie, &it->second};
    return it->second;
}

int ValorDe(const TabelaCodigos& t, int codigo) {
    const auto c = t.valores.find(codigo);
    return c != t.valores.end() ? c->second : t.padraoValor;
}

}  // namespace

// Looks up by full table name; unlike CodigoRemessa, it raises when the table is missing.
int ValorRetorno(std::string_view tabela, int codigo) {
    const auto& t = Carregar().codigos;
    const auto it = t.find(tabela);
    if (it == t.end()) throw rtl::Exception("Tabela de códigos inexistente: " + std::string(tabela));
    return ValorDe(it->second, codigo);
}

// Applies every "ler" field of the record to the slip in l, in table order. A destination that
// raises leaves the fields before it already set.
void LerRegistro(std::string_view registro, std::string_view linha, Leitura& l) {
    // A file reads the same one or two records over and over: the last tables found are kept.
    struct Achado {
        std::string layout, registro;
        const std::vector<CampoLido>* campos = nullptr;
    };
    // Two per thread, as in TabelaRetorno, so a file that alternates between two records looks
    // each up in the map only once.
    thread_local Achado ultimos[2];
    const std::vector<CampoLido>* campos = nullptr;
    for (const Achado& a : ultimos)
        if (a.campos && Iguais(a.layout, l.layout) && Iguais(a.registro, registro)) campos = a.campos;
    if (!campos) {
        const auto& t = Carregar().ler;
        const auto it = t.find(Chave(l.layout, registro));
        if (it == t.end())
            throw rtl::Exception("Registro " + std::string(registro) + " não existe no layout " + std::string(l.layout));
        campos = &it->second;
        ultimos[1] = std::move(ultimos[0]);
        ultimos[0] = Achado{std::string(l.layout), std::string(registro), campos};
    }
    for (const CampoLido& c : *campos) c.destino(l, linha, c.ini, c.fim);
}

// Positions are 1-based, inclusive characters. On an ASCII line they are byte offsets directly;
// otherwise the UTF-8 is walked, counting a lead byte and its 10xxxxxx continuation bytes as one
// character. A start past the end gives an empty view, and an end past it is clipped: "abc" with 2
// to 5 gives "bc".
std::string_view Campo(std::string_view linha, int ini, int fim, bool ascii) {
    auto a = static_cast<std::size_t>(ini - 1), b = static_cast<std::size_t>(fim);
    if (!ascii) {
        // Character positions to byte offsets.
        std::size_t pos = 0, byte = 0, ba = linha.size(), bb = linha.size();
        // ba is taken the first time pos reaches a, and bb when pos reaches b; if the line ends
        // first, each stays at the line's size. In "ção", positions 2 to 2 give bytes 1 to 2, the
        // two bytes of "ç".
        while (byte <= linha.size()) {
            if (pos == a && ba == linha.size()) ba = byte;
            if (pos == b) {
                bb = byte;
                break;
            }
            if (byte == linha.size()) break;
            ++byte;
            while (byte < linha.size() && (static_cast<unsigned char>(linha[byte]) & 0xC0u) == 0x80u) ++byte;
            ++pos;
        }
        a = ba;
        b = bb;
    }
    if (a >= linha.size()) return {};
    if (b > linha.size()) b = linha.size();
    return linha.substr(a, b - a);
}

// Only the bytes up to the field's end are scanned, so a non-ASCII byte after the field does not
// force the character walk.
std::string_view Campo(std::string_view linha, int ini, int fim) {
    // Byte positions are character positions while everything up to the field's end is ASCII.
    const std::size_t ate = std::min(static_cast<std::size_t>(fim), linha.size());
    bool ascii = true;
    for (std::size_t i = 0; i < ate && ascii; ++i) ascii = static_cast<unsigned char>(linha[i]) < 0x80;
    return Campo(linha, ini, fim, ascii);
}

// Raises rtl::EConvertError naming the file, the line number held in l and the field's positions.
void ErroCampo(const Leitura& l, int ini, int fim) {
    char buf[96];
    std::snprintf(buf, sizeof buf, ", linha %d, posições %d a %d: valor inválido", l.linha, ini, fim);
    throw rtl::EConvertError("Arquivo " + l.cobranca.NomeArquivo + buf);
}

namespace {

std::string_view Aparado(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

// At most 18 digits, which always fit in a long long. An empty field, a sign, an inner space or a
// longer field raises; outer spaces are trimmed first.
long long LerNumero(const Leitura& l, std::string_view linha, int ini, int fim) {
    const std::string_view s = Aparado(Campo(linha, ini, fim, l.ascii));
    if (s.empty() || s.size() > 18 || !SoDigitos(s.data(), s.size())) ErroCampo(l, ini, fim);
    return static_cast<long long>(ValorDigitos(s.data(), s.size()));
}

// An all-space or all-zero field, even an empty cut, means no date and gives 0. Otherwise the cut
// must fill the width with digits only. A two-digit year of 70 reads as 1970, while 69 reads as
// 2069; an impossible day or month raises.
TDateTime LerData(const Leitura& l, std::string_view linha, int ini, int fim) {
    const std::string_view s = Campo(linha, ini, fim, l.ascii);
    const int largura = fim - ini + 1;
    if (s.find_first_not_of(' ') == std::string_view::npos || s.find_first_not_of('0') == std::string_view::npos)
        return 0;
    if (static_cast<int>(s.size()) != largura) ErroCampo(l, ini, fim);
    for (char ch : s)
        if (ch < '0' || ch > '9') ErroCampo(l, ini, fim);
    auto num = [&](std::size_t a, std::size_t n) {
        int v = 0;
        for (std::size_t i = a; i < a + n; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    const int dia = num(0, 2), mes = num(2, 2);
    int ano = largura == 8 ? num(4, 4) : num(4, 2);
    if (largura != 8) ano += ano > 69 ? 1900 : 2000;
    if (!rtl::IsValidDate(ano, mes, dia)) ErroCampo(l, ini, fim);
    return rtl::EncodeDate(ano, mes, dia);
}

namespace {

// The field holds whole cents, and multiplying by 100 gives the four-decimal scale: "000000012345"
// becomes 1234500, that is 123.45.
Currency Centavos(const Leitura& l, std::string_view linha, int ini, int fim) {
    return Currency{LerNumero(l, linha, ini, fim) * 100};
}
std::string Texto(const Leitura& l, std::string_view linha, int ini, int fim) {
    return std::string(Campo(linha, ini, fim, l.ascii));
}
// Any other code, blank included, reads as tiOutro.
TTipoInscricao Insc2(std::string_view s) { return s == "01" ? tiPessoaFisica : s == "02" ? tiPessoaJuridica : tiOutro; }
TTipoInscricao Insc1(std::string_view s) { return s == "1" ? tiPessoaFisica : s == "2" ? tiPessoaJuridica : tiOutro; }
// Payee values are written only when they differ: the slips of a file then go on sharing one payee.
template <class C, class M>
void PorCedente(Leitura& l, M C::*m, std::string_view v) {
    // std::as_const keeps the comparison on the const accessors, so only an actual change goes
    // through the mutable ones.
    if (!Iguais(std::as_const(l.titulo).Cedente().*m, v)) l.titulo.Cedente().*m = v;
}
void PorConta(Leitura& l, std::string TgbContaBancaria::*m, std::string_view v) {
    if (!Iguais(std::as_const(l.titulo).Cedente().ContaBancaria().*m, v)) l.titulo.Cedente().ContaBancaria().*m = std::string(v);
}
void PorInscricao(Leitura& l, TTipoInscricao t) {
    if (std::as_const(l.titulo).Cedente().TipoInscricao != t) l.titulo.Cedente().TipoInscricao = t;
}

// Turns an expression into a Destino: the lambda captures nothing, so it converts to the plain
// function pointer. Inside it, l, li, a and b are the reading state, the line and the positions.
#define DESTINO(expr) [](Leitura& l, std::string_view li, int a, int b) { expr; }

// Every destination name a "ler" line may use. Text destinations keep the cut as it is, spaces
// included, except the "Aparado" ones; numbers and dates are checked and raise EConvertError. A
// blank kind field gives edOutros without consulting the table.
const std::map<std::string, Destino, std::less<>>& Destinos() {
    static const std::map<std::string, Destino, std::less<>> m = {
        {"ced.insc2", DESTINO(PorInscricao(l, Insc2(Campo(li, a, b, l.ascii))))},
        {"ced.insc1", DESTINO(PorInscricao(l, Insc1(Campo(li, a, b, l.ascii))))},
        {"ced.cpf", DESTINO(PorCedente(l, &TgbCedente::NumeroCPFCGC, Campo(li, a, b, l.ascii)))},
        {"ced.agencia", DESTINO(PorConta(l, &TgbContaBancaria::CodigoAgencia, Campo(li, a, b, l.ascii)))},
        {"ced.digitoAgencia", DESTINO(PorConta(l, &TgbContaBancaria::DigitoAgencia, Campo(li, a, b, l.ascii)))},
        {"ced.conta", DESTINO(PorConta(l, &TgbContaBancaria::NumeroConta, Campo(li, a, b, l.ascii)))},
        {"ced.digitoConta", DESTINO(PorConta(l, &TgbContaBancaria::DigitoConta, Campo(li, a, b, l.ascii)))},
        {"ced.codigoCedente", DESTINO(PorCedente(l, &TgbCedente::CodigoCedente, Campo(li, a, b, l.ascii)))},
        {"ced.digitoCodigoCedente", DESTINO(PorCedente(l, &TgbCedente::DigitoCodigoCedente, Campo(li, a, b, l.ascii)))},
        {"ced.nomeAparado", DESTINO(PorCedente(l, &TgbPessoa::Nome, Aparado(Campo(li, a, b, l.ascii))))},
        {"tit.seuNumero", DESTINO(l.titulo.SeuNumero = Campo(li, a, b, l.ascii))},
        {"tit.nossoNumero", DESTINO(l.titulo.NossoNumero = Texto(l, li, a, b))},
        {"tit.carteira", DESTINO(l.titulo.Carteira = Texto(l, li, a, b))},
        {"tit.motivo", DESTINO(l.titulo.MotivoRejeicaoComando = Texto(l, li, a, b))},
        {"tit.ocorrencia",
         DESTINO(l.titulo.TipoOcorrencia = static_cast<TTipoOcorrencia>(
                     ValorDe(TabelaRetorno(false, l.layout), static_cast<int>(LerNumero(l, li, a, b)))))},
        {"tit.especie",
         DESTINO({
             const std::string_view s = Aparado(Campo(li, a, b, l.ascii));
             l.titulo.EspecieDocumento =
                 s.empty() ? edOutros
                           : static_cast<TEspecieDocumento>(
                                 ValorDe(TabelaRetorno(true, l.layout), static_cast<int>(LerNumero(l, li, a, b))));
         })},
        {"tit.valorDocumento", DESTINO(l.titulo.ValorDocumento = Centavos(l, li, a, b))},
        {"tit.valorDespesaCobranca", DESTINO(l.titulo.ValorDespesaCobranca = Centavos(l, li, a, b))},
        {"tit.valorIOF", DESTINO(l.titulo.ValorIOF = Centavos(l, li, a, b))},
        {"tit.valorAbatimento", DESTINO(l.titulo.ValorAbatimento = Centavos(l, li, a, b))},
        {"tit.valorDesconto", DESTINO(l.titulo.ValorDesconto = Centavos(l, li, a, b))},
        {"tit.valorMoraJuros", DESTINO(l.titulo.ValorMoraJuros = Centavos(l, li, a, b))},
        {"tit.valorOutrosCreditos", DESTINO(l.titulo.ValorOutrosCreditos = Centavos(l, li, a, b))},
        {"tit.valorOutrasDespesas", DESTINO(l.titulo.ValorOutrasDespesas = Centavos(l, li, a, b))},
        {"tit.credito6", DESTINO(l.titulo.DataCredito = LerData(l, li, a, b))},
        {"tit.credito8", DESTINO(l.titulo.DataCredito = LerData(l, li, a, b))},
        {"tit.vencimento8", DESTINO(l.titulo.DataVencimento = LerData(l, li, a, b))},
        {"sac.insc1", DESTINO(l.titulo.Sacado().TipoInscricao = Insc1(Campo(li, a, b, l.ascii)))},
        {"sac.cpf", DESTINO(l.titulo.Sacado().NumeroCPFCGC = Texto(l, li, a, b))},
        {"sac.nome", DESTINO(l.titulo.Sacado().Nome = Campo(li, a, b, l.ascii))},
        {"sac.nomeAparado", DESTINO(l.titulo.Sacado().Nome = Aparado(Campo(li, a, b, l.ascii)))},
    };
    return m;
}

#undef DESTINO

}  // namespace

}  // namespace boleto::arquivos
