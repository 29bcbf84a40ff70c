// The bank classes as rows of the rule engine: each class's factory creates an instance that
// points at its row, and the published operations read that row. Remittance and return of banks
// without file formats are the stubs here.
#include "boleto/banks/gbcob.h"

#include <memory>
#include <new>

#include "boleto/banks/arquivos_proprios.h"
#include "boleto/banks/regras.h"
#include "boleto/banks/rotinas_bancos.h"
#include "boleto/classe_banco.h"
#include "boleto/despacho.h"
#include "platform/rtl/exception.h"

extern const unsigned char boleto_bancos_txt[];
extern const unsigned long boleto_bancos_txt_size;

namespace boleto {
namespace {

using regras::LinhaBanco;

std::vector<std::unique_ptr<LinhaBanco>>& Tabela() {
    static std::vector<std::unique_ptr<LinhaBanco>> tabela;
    return tabela;
}

// Freed instance blocks kept for the next call, so a dispatched call costs no heap allocation
// once the first instance has been made. Trivially destructible on purpose: a thread-local with a
// destructor would keep the plug-in from being unloaded; RemoverBancos returns the blocks.
struct Reserva {
    static constexpr int kMax = 4;
    void* blocos[kMax];
    int n;
};
thread_local Reserva tReserva{};

void EsvaziarReserva() {
    while (tReserva.n > 0) ::operator delete(tReserva.blocos[--tReserva.n]);
}

// An instance of TgbBanco<code>: it knows only its row.
class TgbBancoRegras : public rtl::TObject {
public:
    explicit TgbBancoRegras(const LinhaBanco& linha) : linha_(linha) {}
    const LinhaBanco& Linha() const { return linha_; }

    static void* operator new(std::size_t n) {
        if (n == sizeof(TgbBancoRegras) && tReserva.n > 0) return tReserva.blocos[--tReserva.n];
        return ::operator new(n);
    }
    static void operator delete(void* p, std::size_t n) {
        if (n == sizeof(TgbBancoRegras) && tReserva.n < Reserva::kMax) {
            tReserva.blocos[tReserva.n++] = p;
            return;
        }
        ::operator delete(p);
    }

private:
    const LinhaBanco& linha_;
};

const LinhaBanco& Linha(rtl::TObject& self) { return static_cast<TgbBancoRegras&>(self).Linha(); }

std::string GetNomeBanco(rtl::TObject& self) { return Linha(self).nome; }

TextoBanco GetCampoLivreCodigoBarra(rtl::TObject& self, const TgbTitulo& ATitulo) {
    TextoBanco r;
    regras::Avaliar(Linha(self), regras::kLivre, ATitulo, r);
    return r;
}

TextoBanco CalcularDigitoNossoNumero(rtl::TObject& self, const TgbTitulo& ATitulo) {
    TextoBanco r;
    regras::Avaliar(Linha(self), regras::kDv, ATitulo, r);
    return r;
}

void FormatarBoleto(rtl::TObject& self, const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                    std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                    std::string& AUsoBanco) {
    const LinhaBanco& b = Linha(self);
    // Every box is computed before any is replaced, so an error leaves all five as passed.
    struct Caixa {
        regras::Chave chave;
        std::string* alvo;
        TextoBanco valor;
        bool muda;
    } caixas[] = {{regras::kAgencia, &AAgenciaCodigoCedente, {}, false},
                  {regras::kNosso, &ANossoNumero, {}, false},
                  {regras::kCarteira, &ACarteira, {}, false},
                  {regras::kEspecie, &AEspecieDocumento, {}, false},
                  {regras::kUso, &AUsoBanco, {}, false}};
    for (Caixa& c : caixas) c.muda = regras::Avaliar(b, c.chave, ATitulo, c.valor);
    for (Caixa& c : caixas)
        if (c.muda) c.alvo->assign(c.valor.View());
}

std::string MensagemArquivo(rtl::TObject& self, std::string_view modelo) {
    const LinhaBanco& b = Linha(self);
    std::string r(modelo);
    r.replace(r.find("%s"), 2, b.codigo);
    r.replace(r.find("%s"), 2, b.nome);
    return r;
}

bool GerarRemessaIndisponivel(rtl::TObject& self, TgbCobranca&, rtl::TStringList&) {
    throw rtl::Exception(MensagemArquivo(self, "Geração de arquivo remessa não está disponível para o banco %s - %s"));
}

bool LerRetornoIndisponivel(rtl::TObject& self, TgbCobranca&, const arquivos::LinhasArquivo&) {
    throw rtl::Exception(
        MensagemArquivo(self, "Processamento de arquivo retorno não está disponível para o banco %s - %s"));
}

bool GerarRemessaFalso(rtl::TObject&, TgbCobranca&, rtl::TStringList&) { return false; }
bool LerRetornoFalso(rtl::TObject&, TgbCobranca&, const arquivos::LinhasArquivo&) { return false; }

int DataJuliano(rtl::TObject&, TDateTime DT) { return DataJulianoDe(DT); }

// Enters one bank's class with its published operations.
void RegistrarBanco(const LinhaBanco& linha) {
    const LinhaBanco* row = &linha;
    rtl::TClass& classe = rtl::RegisterClass("TgbBanco" + row->codigo, [row]() -> std::unique_ptr<rtl::TObject> {
        return std::make_unique<TgbBancoRegras>(*row);
    });
    classe.PublishFn<SigGetNomeBanco>("GetNomeBanco", &GetNomeBanco);
    classe.PublishFn<SigTitulo>("GetCampoLivreCodigoBarra", &GetCampoLivreCodigoBarra);
    classe.PublishFn<SigTitulo>("CalcularDigitoNossoNumero", &CalcularDigitoNossoNumero);
    classe.PublishFn<SigFormatarBoleto>("FormatarBoleto", &FormatarBoleto);
    // Banks with file formats of their own publish these from their file modules.
    if (row->arquivos == regras::Arquivos::Falha) {
        classe.PublishFn<SigLerRetorno>("LerRetorno", &LerRetornoIndisponivel);
        classe.PublishFn<SigGerarRemessa>("GerarRemessa", &GerarRemessaIndisponivel);
    } else if (row->arquivos == regras::Arquivos::Falso) {
        classe.PublishFn<SigLerRetorno>("LerRetorno", &LerRetornoFalso);
        classe.PublishFn<SigGerarRemessa>("GerarRemessa", &GerarRemessaFalso);
    }
    if (row->codigo == "399") classe.PublishFn<SigDataJuliano>("DataJuliano", &DataJuliano);
    if (row->arquivos == regras::Arquivos::Proprios) PublicarArquivosProprios(row->codigo, classe);
}

}  // namespace

void RegistrarBancos() {
    auto& tabela = Tabela();
    if (!tabela.empty()) return;
    tabela = regras::LerTabela(
        std::string_view(reinterpret_cast<const char*>(boleto_bancos_txt), boleto_bancos_txt_size));
    std::size_t registradas = 0;
    try {
        for (const auto& linha : tabela) {
            RegistrarBanco(*linha);
            ++registradas;
        }
    } catch (...) {
        // A name already taken: leave the registry as it was, without half of the banks.
        for (std::size_t i = 0; i < registradas; ++i) rtl::UnRegisterClass("TgbBanco" + tabela[i]->codigo);
        tabela.clear();
        throw;
    }
}

void RemoverBancos() {
    EsvaziarReserva();
    auto& tabela = Tabela();
    for (auto it = tabela.rbegin(); it != tabela.rend(); ++it) rtl::UnRegisterClass("TgbBanco" + (*it)->codigo);
    tabela.clear();
}

std::vector<regras::LarguraNumero> LargurasDosNumeros(const TgbTitulo& titulo) {
    const std::string codigo = ChaveBancoTitulo(titulo);
    for (const auto& l : Tabela())
        if (l->codigo == codigo) return regras::Larguras(*l, titulo);
    return {};
}

std::vector<std::string> CodigosBancos() {
    std::vector<std::string> r;
    for (const auto& l : Tabela()) r.push_back(l->codigo);
    return r;
}

}  // namespace boleto
