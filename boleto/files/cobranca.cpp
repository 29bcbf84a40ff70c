// TgbCobranca's file operations: the remittance and return dispatch around the bank classes, the
// recognition of a return file's layout and bank, and the plain-text report of a file.
#include <sys/stat.h>

#include <map>

#include "boleto/despacho.h"
#include "boleto/files/arquivo_texto.h"
#include "boleto/files/layout.h"
#include "boleto/files/registros_retorno.h"
#include "boleto/gbcobranca.h"
#include "boleto/rotinas.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formats.h"

extern const unsigned char boleto_textos_relatorio_tsv[];
extern const unsigned long boleto_textos_relatorio_tsv_size;

namespace boleto {
namespace {

bool Existe(const std::string& caminho) {
    struct stat st {};
    return ::stat(caminho.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Refuses an empty collection before any work. The file is written only when the bank writer
// answers true, and GravarLinhas goes through a temporary name, so a failed run leaves nothing
// under NomeArquivo.
bool TgbCobranca::GerarRemessa() {
    if (Titulos().Count() == 0)
        throw rtl::Exception("Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
    rtl::TStringList remessa;
    // Any movement type other than the two remittance ones becomes plain remittance. For example,
    // a collection last used for a return (tmRetorno) turns into tmRemessa, while tmRemessaTeste
    // is kept so the layout source "arq.teste" can write its test marker.
    if (TipoMovimento != tmRemessa && TipoMovimento != tmRemessaTeste) TipoMovimento = tmRemessa;
    const bool ok = DespacharGerarRemessa(*this, remessa);
    if (ok) arquivos::GravarLinhas(NomeArquivo, remessa);
    return ok;
}

// The slips are cleared first, so a refused or failing read leaves the collection empty rather
// than holding an earlier file's slips.
bool TgbCobranca::LerRetorno() {
    Titulos().Clear();
    // Existe answers true only for a regular file, so a directory or a missing path both raise
    // this message.
    if (!Existe(NomeArquivo)) throw rtl::Exception(Mensagem("O arquivo %s não foi localizado", NomeArquivo));
    // The whole file is read into one buffer, with its encoding chosen by the byte-order mark; a
    // read error leaves this method as rtl::EFileError.
    const arquivos::LinhasArquivo retorno = arquivos::LinhasArquivo::Ler(NomeArquivo);
    // Blank lines and a final end-of-file mark are not records, wherever they stand.
    if (arquivos::ContarRegistros(retorno, 3) < 3) return false;
    // The header record decides the layout: its line width picks CNAB240 or CNAB400, and each
    // branch checks its own marker before it takes the bank code.
    const arquivos::CabecalhoRetorno cab = arquivos::Cabecalho(retorno);
    const std::string_view h = cab.texto;
    std::string codigo;
    switch (cab.largura) {
        case 240:
            LayoutArquivo = laCNAB240;
            // Positions are 1-based and inclusive, as Campo takes them: on a 240 line, position
            // 143 must hold "2" and the bank code sits at 1 to 3.
            if (arquivos::Campo(h, 143, 143) != "2")
                throw rtl::Exception(NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240");
            codigo = std::string(arquivos::Campo(h, 1, 3));
            break;
        case 400:
            LayoutArquivo = laCNAB400;
            // On a 400 line, positions 1 to 19 must read exactly this text, and the bank code sits
            // at 77 to 79.
            if (arquivos::Campo(h, 1, 19) != "02RETORNO01COBRANCA")
                throw rtl::Exception(NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB400");
            codigo = std::string(arquivos::Campo(h, 77, 79));
            break;
        default:
            // laOutro is stored before raising, so LayoutArquivo already shows what was found when
            // the exception reaches the caller.
            LayoutArquivo = laOutro;
            throw rtl::Exception(NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400");
    }
    // Set only once the header has passed, so a refused file leaves TipoMovimento as it was.
    TipoMovimento = tmRetorno;
    // The bank reader's own answer: a reader that could not read says so.
    return DespacharLerRetorno(codigo, *this, retorno);
}

namespace {

// Built once on first use from the embedded table. Each kept line is a name, a tab and the text; a
// name found in kNomesOcorrencia becomes its index as the key, unknown names are skipped, and a
// repeated name replaces the earlier text.
const std::map<int, std::string>& TextosOcorrencia() {
    static const std::map<int, std::string> m = [] {
        std::map<int, std::string> r;
        const std::string_view t(reinterpret_cast<const char*>(boleto_textos_relatorio_tsv),
                                 boleto_textos_relatorio_tsv_size);
        std::size_t p = 0;
        while (p < t.size()) {
            std::size_t q = t.find('\n', p);
            // The last line may lack a newline: q is then the end, and p moves past it to end the
            // loop.
            if (q == std::string_view::npos) q = t.size();
            const std::string_view linha = t.substr(p, q - p);
            p = q + 1;
            if (linha.empty() || linha[0] == '#') continue;
            const std::size_t tab = linha.find('\t');
            const std::string_view nome = linha.substr(0, tab);
            for (std::size_t i = 0; i < arquivos::kNomesOcorrencia.size(); ++i)
                if (arquivos::kNomesOcorrencia[i] == nome) r[static_cast<int>(i)] = std::string(linha.substr(tab + 1));
        }
        return r;
    }();
    return m;
}

// Empty or whitespace-only text counts as blank, and the report leaves such fields out.
bool EmBranco(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }
// Trims spaces only, not tabs; an empty or all-space input gives an empty string, e.g. "  12 "
// gives "12".
std::string Aparar(std::string_view s) {
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    const std::size_t b = s.find_last_not_of(' ');
    return std::string(s.substr(a, b - a + 1));
}
std::string Dinheiro(Currency c) { return rtl::FormatFloat("#,##0.00", c.ToDouble()); }
std::string DataCurta(TDateTime d) { return rtl::FormatDateTime("ddddd", d); }

// One line holds the name and document number, masked as CPF or CNPJ by the person's kind, or
// shown bare otherwise. The address line appears only when its parts, joined, are not all blank.
void Pessoa(rtl::TStringList& r, const TgbPessoa& p) {
    switch (p.TipoInscricao) {
        case tiPessoaFisica:
            r.Add(" Nome / CPF      : " + p.Nome + " / " + FormatarMascara("!000\\.000\\.000\\-00;0; ", p.NumeroCPFCGC));
            break;
        case tiPessoaJuridica:
            r.Add(" Nome / CNPJ     : " + p.Nome + " / " + FormatarMascara("!##\\.###\\.###\\/####\\-##;0; ", p.NumeroCPFCGC));
            break;
        default: r.Add(" Nome / Inscrição: " + p.Nome + " / " + p.NumeroCPFCGC);
    }
    const TgbEndereco& e = p.Endereco();
    if (!EmBranco(e.Rua + e.Numero + e.Complemento + e.Bairro + e.Cidade + e.Estado() + e.CEP()))
        r.Add(" Endereço        : " + e.Rua + " " + e.Numero + " " + e.Complemento + " - " + e.Bairro + " - " + e.Cidade +
              " - " + e.Estado() + " - " + FormatarMascara("#####\\-##;0; ", e.CEP()));
    const TgbContaBancaria& c = p.ContaBancaria();
    // The bank line depends on the bank code alone: a blank code hides the agency and account even
    // when they are filled.
    if (!EmBranco(c.Banco().Codigo()))
        r.Add(" Banco/Ag./Conta : " + c.Banco().Codigo() + "-" + c.Banco().Digito() + " - " + c.Banco().Nome() + " / " +
              Aparar(c.CodigoAgencia) + " / " + Aparar(c.NumeroConta) + "-" + Aparar(c.DigitoConta));
}

}  // namespace

// The caller owns the returned list. A header block with the file's data comes first, then one
// block per slip in which most fields appear only when non-blank, non-zero or positive; Valor
// documento always appears.
std::unique_ptr<rtl::TStringList> TgbCobranca::GerarRelatorio() const {
    auto r = std::make_unique<rtl::TStringList>();
    const std::string igual(80, '='), traco(80, '-');
    r->Add(igual);
    r->Add("");
    r->Add("Nome do arquivo  : " + NomeArquivo);
    r->Add("Número do arquivo: " + std::to_string(NumeroArquivo));
    r->Add("Data do arquivo  : " + rtl::FormatDateTime("c", DataArquivo));
    // The texts are picked by the enumeration's numeric value, so their order must match the
    // enumeration's declaration order.
    static constexpr const char* kLayouts[] = {"CNAB240", "CNAB400", "Outro"};
    r->Add(std::string("Layout do arquivo: ") + kLayouts[LayoutArquivo]);
    static constexpr const char* kMovimentos[] = {"Remessa", "Retorno", "Remessa - Teste", "Retorno - Teste", "Outro"};
    r->Add(std::string("Tipo de movimento: ") + kMovimentos[TipoMovimento]);
    r->Add("");
    r->Add(igual);
    for (std::size_t i = 0; i < Titulos().Count(); ++i) {
        const TgbTitulo& t = Titulos().Items(static_cast<int>(i));
        r->Add("");
        // An occurrence missing from the embedded table gets a generic text rather than an empty
        // line.
        const auto it = TextosOcorrencia().find(t.TipoOcorrencia);
        r->Add("Tipo ocorrência  : " + (it != TextosOcorrencia().end() ? it->second
                                                                      : std::string("Outra ocorrência não identificada")));
        // Adds the labelled line only when the condition holds; the value is still built before
        // the call, so DataCurta runs even for a zero date.
        auto se = [&](bool cond, const char* rotulo, const std::string& valor) {
            if (cond) r->Add(rotulo + valor);
        };
        se(!EmBranco(t.MotivoRejeicaoComando), "Motivo rejeição  : ", t.MotivoRejeicaoComando);
        se(!EmBranco(t.SeuNumero), "Seu número       : ", t.SeuNumero);
        if (!EmBranco(t.NossoNumero)) {
            std::string n = t.NossoNumero;
            // The check digit comes from the bank's own routine through the dispatcher, and is
            // appended only when the payee's account sets ImprimirDigitoBoleto to 1.
            if (t.Cedente().ContaBancaria().ImprimirDigitoBoleto == 1) n += "-" + DespacharDigitoNossoNumero(t).Str();
            r->Add("Nosso número     : " + n);
        }
        se(!EmBranco(t.Carteira), "Carteira         : ", t.Carteira);
        se(!EmBranco(t.NumeroDocumento), "Número documento : ", t.NumeroDocumento);
        se(t.DataDocumento != 0, "Data documento   : ", DataCurta(t.DataDocumento));
        se(t.DataVencimento != 0, "Data vencimento  : ", DataCurta(t.DataVencimento));
        se(t.DataOcorrencia != 0, "Data ocorrência  : ", DataCurta(t.DataOcorrencia));
        se(t.DataCredito != 0, "Data crédito     : ", DataCurta(t.DataCredito));
        r->Add("Valor documento  : " + Dinheiro(t.ValorDocumento));
        se(t.ValorDespesaCobranca.scaled > 0, "Despesa cobrança : ", Dinheiro(t.ValorDespesaCobranca));
        se(t.DataAbatimento != 0, "Abatimento até   : ", DataCurta(t.DataAbatimento));
        se(t.ValorAbatimento.scaled > 0, "Valor abatimento : ", Dinheiro(t.ValorAbatimento));
        // With a date, the discount takes two lines, the limit date and the amount labelled per
        // day; without a date, it takes one amount line. Interest below follows the same rule.
        if (t.ValorDesconto.scaled > 0) {
            if (t.DataDesconto != 0) {
                r->Add("Desconto até     : " + DataCurta(t.DataDesconto));
                r->Add("Vr. desconto/dia : " + Dinheiro(t.ValorDesconto));
            } else {
                r->Add("Valor desconto   : " + Dinheiro(t.ValorDesconto));
            }
        }
        if (t.ValorMoraJuros.scaled > 0) {
            if (t.DataMoraJuros != 0) {
                r->Add("Juros a partir de: " + DataCurta(t.DataMoraJuros));
                r->Add("Valor juros/dia  : " + Dinheiro(t.ValorMoraJuros));
            } else {
                r->Add("Valor mora/juros : " + Dinheiro(t.ValorMoraJuros));
            }
        }
        se(t.ValorOutrosCreditos.scaled > 0, "Outros acréscimos: ", Dinheiro(t.ValorOutrosCreditos));
        se(t.ValorIOF.scaled > 0, "Valor IOF        : ", Dinheiro(t.ValorIOF));
        // Shown only for slips with a credit date. The scaled values are added as integers, so no
        // rounding enters: a document of 100.00 with a 2.50 fee and 1.20 interest, and nothing
        // else, gives 98.70.
        if (t.DataCredito != 0) {
            const Currency credito{t.ValorDocumento.scaled - t.ValorDespesaCobranca.scaled - t.ValorAbatimento.scaled -
                                   t.ValorDesconto.scaled + t.ValorMoraJuros.scaled + t.ValorOutrosCreditos.scaled -
                                   t.ValorOutrasDespesas.scaled};
            r->Add("Valor do crédito : " + Dinheiro(credito));
        }
        se(t.DataProtesto != 0, "Protestar em     : ", DataCurta(t.DataProtesto));
        se(t.DataBaixa != 0, "Baixar em        : ", DataCurta(t.DataBaixa));
        r->Add("CEDENTE");
        Pessoa(*r, t.Cedente());
        // The payee code line is left out only when both the code and its digit trim to empty; a
        // code with a blank digit prints as "123-".
        if (!(Aparar(t.Cedente().CodigoCedente) + Aparar(t.Cedente().DigitoCodigoCedente)).empty())
            r->Add(" Código cedente  : " + Aparar(t.Cedente().CodigoCedente) + "-" + Aparar(t.Cedente().DigitoCodigoCedente));
        r->Add("SACADO");
        Pessoa(*r, t.Sacado());
        if (!EmBranco(t.Instrucoes().Text())) {
            r->Add("<INSTRUÇÕES>     :");
            r->Add(t.Instrucoes().Text());
        }
        r->Add("");
        r->Add(traco);
    }
    return r;
}

}  // namespace boleto
