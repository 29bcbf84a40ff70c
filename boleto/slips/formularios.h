// The four printable slip forms (TBoleto and its variants TBoleto104, TBoleto021 and
// TBoletoSemRegistro): each is a one-page report loaded from its layout data file, with the
// handles the fillers write through and the compensation band's before-print handler.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/report/report.h"

namespace boleto {

class TBoletoBase {
public:
    virtual ~TBoletoBase();
    TBoletoBase(const TBoletoBase&) = delete;
    TBoletoBase& operator=(const TBoletoBase&) = delete;

    virtual const char* ClassName() const = 0;
    report::Report& Relatorio() { return *relatorio_; }

    // Run-time handles by component name; a name the form lacks raises.
    report::Element& C(const std::string& nome) { return relatorio_->Component(nome); }
    report::Element* Achar(const std::string& nome) { return relatorio_->FindComponent(nome); }
    report::Band& Banda(const std::string& nome) { return relatorio_->BandByName(nome); }

    void SetCaption(const std::string& nome, std::string texto) { C(nome).caption = std::move(texto); }
    const std::string& Caption(const std::string& nome) { return C(nome).caption; }

    // The caption of the preview window and the name of the print job.
    void SetTitulo(const std::string& t) { relatorio_->settings.title = t; }
    const std::string& Titulo() const { return relatorio_->settings.title; }

    // The logo images of the form: the bank whose picture each carries, and its image on the
    // delivery receipt, the payer's receipt, the registration form and the compensation form
    // ("" where that part has none).
    struct Logo {
        const char* banco;
        const char* imagens[4];
    };
    const std::vector<Logo>& Logos() const { return *logos_; }

protected:
    TBoletoBase(const unsigned char* layout, const std::vector<Logo>& logos, bool comBeforePrint);

private:
    std::unique_ptr<report::Report> relatorio_;
    const std::vector<Logo>* logos_;
};

class TBoleto : public TBoletoBase {
public:
    TBoleto();
    const char* ClassName() const override { return "TBoleto"; }
};

class TBoleto104 : public TBoletoBase {
public:
    TBoleto104();
    const char* ClassName() const override { return "TBoleto104"; }
};

class TBoleto021 : public TBoletoBase {
public:
    TBoleto021();
    const char* ClassName() const override { return "TBoleto021"; }
};

class TBoletoSemRegistro : public TBoletoBase {
public:
    TBoletoSemRegistro();
    const char* ClassName() const override { return "TBoletoSemRegistro"; }
};

// Bound to the compensation band of TBoleto, TBoleto104 and TBoleto021: the bars are part of the
// page model, so there is nothing to repaint; the band always prints.
void bandDetalheBeforePrint(report::Band& Sender, bool& PrintBand);

// The parts of every form: band names and the suffix their components carry.
inline constexpr const char* kBandaEntrega = "QRBandComprovanteEntrega";
inline constexpr const char* kBandaRecibo = "QRSubDetail1";
inline constexpr const char* kBandaRegistro = "QRFichaRegistro";
inline constexpr const char* kBandaCompensacao = "bandDetalhe";

}  // namespace boleto
