// The slip forms: layouts from their data files, the logo pictures each image carries from the
// start, and the compensation band's handler.
#include "boleto/slips/formularios.h"

#include "boleto/slips/logotipos.h"

// Layout data of the four forms, defined elsewhere; the constructor hands each one to
// report::Report::FromJson as the text of its report.
extern const unsigned char boleto_slip_TBoleto[];
extern const unsigned char boleto_slip_TBoleto104[];
extern const unsigned char boleto_slip_TBoleto021[];
extern const unsigned char boleto_slip_TBoletoSemRegistro[];

namespace boleto {

namespace {

}  // namespace

using Logos = std::vector<TBoletoBase::Logo>;

namespace {

// Per bank key, the four image names in Parte order: delivery receipt, payer's receipt,
// registration form, compensation form. An empty name marks a part without that bank's image, as
// keys "707" and "224" have on the delivery receipt.
const Logos kLogosGenericos = {
    {"033", {"imgNomeBancoEntregaSantander", "imgNomeBancoSantander", "imgNomeBancoSantander2", "imgNomeBancoSantander3"}},
    {"246", {"imgNomeBancoEntregaABC", "imgNomeBancoABC", "imgNomeBancoABC2", "imgNomeBancoABC3"}},
    {"212", {"imgNomeBancoEntregaOriginal", "imgNomeBancoOriginal", "imgNomeBancoOriginal2", "imgNomeBancoOriginal3"}},
    {"399", {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco03"}},
    {"356", {"imgNomeBancoEntregaReal", "imgNomeBancoReal", "imgNomeBancoReal2", "imgNomeBancoReal3"}},
    {"748", {"imgNomeBancoEntregaSicredi", "imgNomeBancoSicredi", "imgNomeBancoSicredi2", "imgNomeBancoSicredi3"}},
    {"341", {"imgNomeBancoEntregaItau", "imgNomeBancoItau", "imgNomeBancoItau2", "imgNomeBancoItau3"}},
    {"653", {"imgNomeBancoEntregaVoiter", "imgNomeBancoVoiter", "imgNomeBancoVoiter2", "imgNomeBancoVoiter3"}},
    {"707", {"", "imgNomeBancoDaycoval1", "imgNomeBancoDaycoval2", "imgNomeBancoDaycoval3"}},
    {"224", {"", "imgNomeBancoFibra1", "imgNomebancoFibra2", "imgNomeBancoFibra3"}},
    {"756", {"imgNomeBancoEntregaSicoob", "imgNomeBancoSicoob", "imgNomeBancoSicoob2", "imgNomeBancoSicoob3"}},
    {"643", {"imgNomeBancoEntregaPine", "imgNomeBancoPine1", "imgNomeBancoPine2", "imgNomeBancoPine3"}},
    {"329", {"imgNomeBancoEntregaQI", "imgNomeBancoQI", "imgNomeBancoQI2", "imgNomeBancoQI3"}},
    {"604", {"imgNomeBancoEntregaIndustrial", "imgNomeBancoIndustrial", "imgNomeBancoIndustrial2", "imgNomeBancoIndustrial3"}},
    {"457", {"imgNomeBancoEntregaUY3", "imgNomeBancoUY3", "imgNomeBancoUY32", "imgNomeBancoUY33"}},
    {"094", {"imgNomeBancoEntregaFinaxis", "imgNomeBancoFinaxis", "imgNomeBancoFinaxis2", "imgNomeBancoFinaxis3"}},
};
const Logos kLogos104 = {{"104", {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco3"}}};
const Logos kLogos021 = {
    {"021", {"imgNomeBancoEntregaBanestes", "imgNomeBancoBanestes1", "imgNomeBancoBanestes2", "imgNomeBancoBanestes3"}}};
// The unregistered form carries only the images of keys "399" and "356", so CaixaDoBanco can show
// no other logo on it.
const Logos kLogosSemRegistro = {
    {"399", {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco03"}},
    {"356", {"imgNomeBancoEntregaReal", "imgNomeBancoReal", "imgNomeBancoReal2", "imgNomeBancoReal3"}}};

}  // namespace

// Only the address of the list is kept, so the list must outlive the form; the namespace-scope
// lists above do. Every named image gets its bank's picture here, shown or not. A name missing
// from the layout makes C raise, so each non-empty name must exist in its layout.
TBoletoBase::TBoletoBase(const unsigned char* layout, const std::vector<Logo>& logos, bool comBeforePrint) :
    relatorio_(report::Report::FromJson(reinterpret_cast<const char*>(layout))), logos_(&logos) {
    for (const Logo& l : logos)
        for (const char* nome : l.imagens)
            if (*nome) C(nome).picture = LogotipoBanco(l.banco);
    // TBoletoSemRegistro passes false, so its compensation band keeps whatever handler its layout
    // gives it.
    if (comBeforePrint) Banda(kBandaCompensacao).BeforePrint = bandDetalheBeforePrint;
}

TBoletoBase::~TBoletoBase() = default;

// Each form loads its own layout and takes its own logo list; the three registered forms bind the
// band handler.
TBoleto::TBoleto() : TBoletoBase(boleto_slip_TBoleto, kLogosGenericos, true) {}
TBoleto104::TBoleto104() : TBoletoBase(boleto_slip_TBoleto104, kLogos104, true) {}
TBoleto021::TBoleto021() : TBoletoBase(boleto_slip_TBoleto021, kLogos021, true) {}
TBoletoSemRegistro::TBoletoSemRegistro() : TBoletoBase(boleto_slip_TBoletoSemRegistro, kLogosSemRegistro, false) {}

void bandDetalheBeforePrint(report::Band& Sender, bool& PrintBand) {
    (void)Sender;
    // The band prints whatever it is; Sender is not looked at.
    PrintBand = true;
}

}  // namespace boleto
