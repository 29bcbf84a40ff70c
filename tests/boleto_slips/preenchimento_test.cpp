// The fillers' rules as the forms show them: which parts print, the nosso-número check, the
// slip texts per bank, the generated instruction lines, headings, logos and blank boxes, and the
// differences of the Caixa, Banestes and unregistered HSBC forms.
#include <gtest/gtest.h>

#include "platform/rtl/exception.h"
#include "tests/boleto_slips/apoio.h"

namespace {

using boleto::TgbTitulo;

// The caption the filler left on the form element named n; every caption check below reads the
// form through it.
std::string Cap(boleto::TBoletoBase& f, const std::string& n) { return f.C(n).caption; }

// The visible logo images of the parts that print.
std::vector<std::string> LogosVisiveis(boleto::TBoletoBase& f) {
    // The four parts in the order each logo entry lists its images, so index p names the same part
    // in bandas and in l.imagens.
    static const char* const bandas[4] = {boleto::kBandaEntrega, boleto::kBandaRecibo, boleto::kBandaRegistro,
                                          boleto::kBandaCompensacao};
    std::vector<std::string> r;
    for (int p = 0; p < 4; ++p) {
        // Parts whose band is hidden do not print, so their logos are not counted even when the
        // element itself is visible.
        if (!f.Banda(bandas[p]).visible) continue;
        for (const auto& l : f.Logos()) {
            const char* n = l.imagens[p];
            // An empty name means the logo has no image for that part; a name counts only when its
            // element is visible and actually holds a picture.
            if (*n && f.C(n).visible && f.C(n).picture) r.push_back(n);
        }
    }
    return r;
}

// Always fills the generic TBoleto whatever the bank, unlike CriarBoletoPreenchido, which picks a
// bank-specific form class, so these checks see the generic filler's rules alone.
std::unique_ptr<boleto::TBoletoBase> Generico(TgbTitulo& t) {
    auto f = std::make_unique<boleto::TBoleto>();
    boleto::PrepararBoleto(t, *f);
    return f;
}

TEST(PreenchimentoTest, PartesImpressasEPaginas) {
    struct Caso {
        boleto::TImprimeComprovanteEntrega entrega;
        boleto::TImprimeFichaRegistro registro;
        int paginas;
    } casos[] = {{boleto::aNao, boleto::tNao, 1}, {boleto::aSim, boleto::tNao, 1}, {boleto::aNao, boleto::tSim, 1},
                 {boleto::aSim, boleto::tSim, 2}};
    for (const Caso& c : casos) {
        auto t = teste::Titulo("341");
        t->ImprimeComprovanteEntrega = c.entrega;
        t->ImprimeFichaRegistro = c.registro;
        auto f = boleto::CriarBoletoPreenchido(*t);
        const std::string textos = teste::Textos(*f);
        EXPECT_EQ(f->Relatorio().PreparedPageCount(), c.paginas);
        EXPECT_EQ(textos.find("Comprovante de Entrega") != std::string::npos, c.entrega == boleto::aSim);
        EXPECT_EQ(textos.find("Ficha de Registro") != std::string::npos, c.registro == boleto::tSim);
        // The compensation form prints in every case.
        EXPECT_NE(textos.find("Autenticação mecânica - Ficha de Compensação"), std::string::npos);
    }
}

TEST(PreenchimentoTest, NossoNumeroVazioZeroOuNaoNumerico) {
    // Empty, short all-zero and seventeen-digit all-zero numbers all fail the same way, with the
    // message quoting the number as given.
    for (const char* nn : {"", "000", "00000000000000000"}) {
        auto t = teste::Titulo("341");
        t->NossoNumero = nn;
        boleto::TBoleto f;
        try {
            boleto::PrepararBoleto(*t, f);
            ADD_FAILURE() << nn;
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Nosso Número em branco ou Inválido (" + std::string(nn) + ")!");
        }
        // The check runs before anything is written, so a refused number leaves the title and the
        // nosso-número caption empty.
        EXPECT_TRUE(f.Titulo().empty());  // nothing was written into the form
        EXPECT_TRUE(Cap(f, "txtNossoNumero").empty());
    }
    auto t = teste::Titulo("341");
    t->NossoNumero = "12A4";
    boleto::TBoleto f;
    // A non-digit is a conversion error from the digit routines, not the blank-number message.
    EXPECT_THROW(boleto::PrepararBoleto(*t, f), rtl::EConvertError);
    // A seventeen-digit number that is not zero is accepted.
    auto bb = teste::Titulo("104");
    bb->NossoNumero = "14000000000000017";
    EXPECT_NO_THROW(boleto::CriarBoletoPreenchido(*bb));
}

TEST(PreenchimentoTest, TextosDoTituloPorBanco) {
    // 399: the beneficiary code alone, REAL, PD and the HSBC heading in every part.
    auto hsbc = teste::Titulo("399");
    hsbc->ImprimeComprovanteEntrega = boleto::aSim;
    auto f = Generico(*hsbc);
    // The same field on the delivery receipt, the receipt and the compensation form, told apart by
    // the suffix.
    for (const char* s : {"Entrega", "", "3"}) {
        EXPECT_EQ(Cap(*f, std::string("txtEspecieMoeda") + s), "REAL");
        EXPECT_EQ(Cap(*f, std::string("lblLocalPagamento") + s), "Local de Pagamento (Pagar preferencialmente em agência do HSBC)");
    }
    EXPECT_EQ(Cap(*f, "txtEspecieDocumento"), "PD");
    // On a registered slip the write-off code repeats the nosso número.
    EXPECT_EQ(Cap(*f, "txtCodigoBaixa3"), Cap(*f, "txtNossoNumero3"));  // registered: the write-off code shows
    // The registered title starts with a space and has two spaces before the bank; compare the
    // unregistered title below, which uses " - ".
    EXPECT_EQ(f->Titulo(), " Cobrança - NF4471/1  HSBC - Sacado: José da Conceição");

    // A payer of kind tiOutro keeps the number as stored; CPF and CNPJ get their masks.
    struct Doc {
        boleto::TTipoInscricao tipo;
        const char* numero;
        const char* esperado;
    } docs[] = {{boleto::tiPessoaFisica, "12345678909", "CPF: 123.456.789-09"},
                {boleto::tiPessoaJuridica, "12345678000195", "CNPJ: 12.345.678/0001-95"},
                {boleto::tiOutro, "EX-99/1", "EX-99/1"}};
    // The inscription kind alone picks the mask: tiOutro prints the number unchanged, with no
    // prefix.
    for (const Doc& d : docs) {
        auto t = teste::Titulo("341");
        t->Sacado().TipoInscricao = d.tipo;
        t->Sacado().NumeroCPFCGC = d.numero;
        EXPECT_EQ(Cap(*Generico(*t), "txtSacadoCPFCGC"), d.esperado);
    }
}

TEST(PreenchimentoTest, InstrucoesGeradasEOrdem) {
    // Sets one value of each kind: protest date, rebate and discount without dates, and interest
    // with a start date; gera switches the generated lines on or off.
    auto preparar = [](const std::string& banco, int gera) {
        auto t = teste::Titulo(banco);
        t->Instrucoes().Add("Linha própria");
        t->GeraObsevacaoPadraoVariaveis = gera;
        t->DataProtesto = rtl::EncodeDate(2024, 6, 1);
        t->ValorAbatimento.scaled = 100000;  // 10,00, without its date
        t->ValorDesconto.scaled = 50000;     // 5,00, without its date
        t->ValorMoraJuros.scaled = 2500;
        t->DataMoraJuros = rtl::EncodeDate(2024, 5, 11);
        return Generico(*t)->C("txtInstrucoes").lines;
    };
    // Scaled values are ten-thousandths: 100000 prints as 10,00, 50000 as 5,00 and 2500 as 0,25.
    // The rebate without its own date takes the due date, 10/05/2024, while the discount gets no
    // date.
    const std::vector<std::string> gerais = {
        "Protestar em 01/06/2024", "Conceder abatimento de R$ 10,00 para pagamento até 10/05/2024",
        "Conceder desconto de R$ 5,00",
        "Cobrar juros de R$ 0,25 por dia de atraso para pagamento a partir de 11/05/2024"};
    std::vector<std::string> esperado = gerais;
    esperado.push_back("Linha própria");
    // For bank 341 the generated lines come first and the slip's own line last.
    EXPECT_EQ(preparar("341", 1), esperado);
    esperado = gerais;
    esperado.insert(esperado.begin(), "Linha própria");
    EXPECT_EQ(preparar("329", 1), esperado);  // bank 329 lists its own lines first
    // With gera at 0 only the slip's own instruction remains.
    EXPECT_EQ(preparar("341", 0), std::vector<std::string>{"Linha própria"});

    // The correspondent 320 adds the fiduciary lines.
    auto t = teste::Titulo("341");
    t->Cedente().ContaBancaria().BancoCorrespondente = "320";
    t->Cedente().RazaoSocial = "Ribeira Comércio SA";
    t->Cedente().Endereco().SetCEP("29000000");
    auto f = Generico(*t);
    // The correspondent's lines land on the compensation form's memo, exactly three of them: the
    // fiduciary notice, the company name with its CNPJ unmasked, and street, number and CEP with
    // three trailing spaces.
    const auto& linhas = f->C("txtInstrucoes3").lines;
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[0], "Titulo cedido fiduciariamente, não pagar diretamente a Ribeira Comércio SA");
    EXPECT_EQ(linhas[1], "Ribeira Comércio SA CNPJ: 12345678000195");
    EXPECT_EQ(linhas[2], "Rua das Acácias, 120 - 29000000   ");
}

TEST(PreenchimentoTest, CaixaDoBancoELocalDePagamento) {
    struct Caso {
        const char* banco;
        const char* logo;  // "" none
        bool nome;         // the name label keeps the bank's name
        // Font size the name label must have when it keeps the bank's name.
        double tamanho;
    } casos[] = {{"748", "imgNomeBancoSicredi", false, 10}, {"341", "imgNomeBancoItau", false, 10},
                 {"399", "imgNomeBanco", true, 10},         {"004", "", true, 8},
                 {"237", "", true, 10}};
    for (const Caso& c : casos) {
        auto t = teste::Titulo(c.banco);
        auto f = Generico(*t);
        std::vector<std::string> logos = LogosVisiveis(*f);
        std::vector<std::string> recibo;
        for (const auto& n : logos)
            if (n.find("Entrega") == std::string::npos && !std::isdigit(static_cast<unsigned char>(n.back()))) recibo.push_back(n);
        if (*c.logo) {
            EXPECT_EQ(recibo, std::vector<std::string>{c.logo}) << c.banco;
            // Exactly two logos print here: one on the receipt and one on the compensation form.
            EXPECT_EQ(logos.size(), 2u) << c.banco;  // the receipt's and the compensation form's
        } else {
            EXPECT_TRUE(logos.empty()) << c.banco;
        }
        const std::string nome = Cap(*f, "txtNomeBanco");
        EXPECT_EQ(!nome.empty(), c.nome) << c.banco;
        if (c.nome) {
            // Bank 004 is the only case whose name label is set at 8 points.
            EXPECT_EQ(f->C("txtNomeBanco").font.size, c.tamanho) << c.banco;
        }
    }
    // Sicredi's name label is empty, so the heading has nothing between "Agência " and ")".
    auto sicredi = teste::Titulo("748");
    auto f = Generico(*sicredi);
    // With the name label empty, the heading keeps the space after "Agência" and closes right
    // after it.
    EXPECT_EQ(Cap(*f, "lblLocalPagamento"), "Local de Pagamento (Pagável preferencialmente em qualquer Agência )");
    // Bank 748 prints its code with the check "X" on the compensation form.
    EXPECT_EQ(Cap(*f, "txtCodigoBanco3"), "748-X");
    auto bradesco = teste::Titulo("237");
    auto g = Generico(*bradesco);
    EXPECT_EQ(Cap(*g, "lblLocalPagamento"), "Local de Pagamento (Pagável preferencialmente em qualquer Agência " +
                                                 bradesco->Cedente().ContaBancaria().Banco().Nome() + ")");
    // A form that showed one bank's logo shows only the new bank's logo on a new form.
    auto t = teste::Titulo("033");
    // A first form is filled for bank 033 and discarded; the next form, after the bank changes,
    // must show none of that bank's logos.
    Generico(*t);
    t->Cedente().ContaBancaria().Banco().SetCodigo("341");
    t->Cedente().CodigoCedente = "54321";  // bank 341 shows five digits of it
    EXPECT_EQ(LogosVisiveis(*Generico(*t)), (std::vector<std::string>{"imgNomeBancoItau", "imgNomeBancoItau3"}));
}

TEST(PreenchimentoTest, ValoresRegistradosEItauSemRegistro) {
    auto t = teste::Titulo("341");
    // 150000 prints as 15,00 and 12195600 as 1.219,56, the same ten-thousandths scale.
    t->DescontoAbatimento.scaled = 150000;
    t->ValorCobrado.scaled = 12195600;
    t->ValorOutrosCreditos.scaled = 0;
    auto f = Generico(*t);
    EXPECT_EQ(Cap(*f, "txtValorDescontoAbatimento"), "15,00");
    EXPECT_EQ(Cap(*f, "txtValorCobrado"), "1.219,56");
    EXPECT_EQ(Cap(*f, "txtValorMoraMultaB"), "");
    EXPECT_EQ(Cap(*f, "lblOutrasDeducoes"), "(-) Outras Deduções");
    // The same title unregistered: carteira, deduction and charged-value captions and their labels
    // all go blank.
    t->CobrancaRegistrada = 0;
    auto g = Generico(*t);
    for (const char* n : {"txtCarteira", "txtValorDescontoAbatimento", "txtValorCobrado", "lblOutrasDeducoes",
                          "lblOutrosAcrescimos", "txtCarteira3", "lblOutrosAcrescimos3"})
        EXPECT_EQ(Cap(*g, n), "") << n;
    // Santander's carteira 101 prints as RCR.
    auto s = teste::Titulo("033");
    s->Carteira = "101";
    EXPECT_EQ(Cap(*Generico(*s), "txtCarteira"), "RCR");
}

TEST(PreenchimentoTest, EnderecoDoBeneficiarioEAvalista) {
    // Millimetres per pixel at 96 dpi, the unit the form positions are compared in.
    constexpr double px = 25.4 / 96;
    auto t = teste::Titulo("341");
    auto sem = Generico(*t);
    EXPECT_FALSE(sem->C("txtEnderecoCedente").visible);
    // With no beneficiary address the name sits at 71 px from the top and 8 px from the left of
    // its band.
    EXPECT_NEAR(sem->C("txtNomeCedente").top, 71 * px, 1e-9);
    EXPECT_NEAR(sem->C("txtNomeCedente").left, 8 * px, 1e-9);
    EXPECT_EQ(Cap(*sem, "lblSacadoAvalista"), "");
    t->Cedente().EnderecoCedente = "Rua das Acácias, 120";
    t->SacadoAvalista().Nome = "Garantias Sul Ltda";
    t->SacadoAvalista().TipoInscricao = boleto::tiPessoaFisica;
    t->SacadoAvalista().NumeroCPFCGC = "11222333000181";
    auto com = Generico(*t);
    EXPECT_TRUE(com->C("txtEnderecoCedente3").visible);
    EXPECT_EQ(Cap(*com, "txtEnderecoCedente3"), "Rua das Acácias, 120");
    // With an address shown the name moves up to 63 px and its label to 65 px, making room for the
    // address line.
    EXPECT_NEAR(com->C("txtNomeCedente3").top, 63 * px, 1e-9);
    EXPECT_NEAR(com->C("lblNomeCedente3").top, 65 * px, 1e-9);
    // The guarantor's name is upper-cased.
    EXPECT_EQ(Cap(*com, "txtSacadoAvalistaNome"), "GARANTIAS SUL LTDA");
    // The guarantor's number gets the CNPJ mask even though its kind is tiPessoaFisica.
    EXPECT_EQ(Cap(*com, "txtSacadoAvalistaCPFCGC3"), "CNPJ: 11.222.333/0001-81");  // CNPJ whatever its kind
    // Daycoval as correspondent, and 637 with the beneficiary's CNPJ outside the delivery receipt.
    t->Cedente().ContaBancaria().BancoCorrespondente = "637";
    t->ImprimeComprovanteEntrega = boleto::aSim;
    auto c637 = Generico(*t);
    // Correspondent 637 appends six spaces and the beneficiary's CNPJ to the receipt's name, but
    // the delivery receipt keeps the name alone.
    EXPECT_EQ(Cap(*c637, "txtNomeCedente"), "COMÉRCIO DE PEÇAS RIBEIRA LTDA      CNPJ: 12345678000195");
    EXPECT_EQ(Cap(*c637, "txtNomeCedenteEntrega"), "COMÉRCIO DE PEÇAS RIBEIRA LTDA");
    t->Cedente().ContaBancaria().BancoCorrespondente = "707";
    // Correspondent 707 appends its bank's name to the delivery receipt's beneficiary name.
    EXPECT_EQ(Cap(*Generico(*t), "txtNomeCedenteEntrega"), "COMÉRCIO DE PEÇAS RIBEIRA LTDA / BANCO DAYCOVAL S.A");
}

TEST(PreenchimentoTest, LinhaDigitavelDoRecibo) {
    for (const char* opcao : {"1", "0"}) {
        auto t = teste::Titulo("341");
        t->Cedente().LinhaDigitavelRecibPagador = opcao;
        const std::string linha = t->CodigoBarra()->LinhaDigitavel();
        auto f = Generico(*t);
        const bool mostra = std::string(opcao) == "1";
        // Option "1" shows the digitable line on the receipt and hides lblReciboSacado; "0" does
        // the opposite. The compensation form shows the line either way.
        EXPECT_EQ(f->C("txtLinhaDigitavel").visible, mostra);
        EXPECT_EQ(Cap(*f, "txtLinhaDigitavel"), mostra ? linha : "");
        EXPECT_EQ(f->C("lblReciboSacado").visible, !mostra);
        EXPECT_EQ(Cap(*f, "lblReciboPagador"), mostra ? "Recibo Pagador" : "");
        EXPECT_EQ(Cap(*f, "txtLinhaDigitavel3"), linha);
        // The shown one is drawn last in its band.
        const auto& els = f->Banda(boleto::kBandaRecibo).elements;
        // Whichever element is shown is the last element of the receipt band, so it is drawn over
        // the rest.
        EXPECT_EQ(els.back()->name, mostra ? "txtLinhaDigitavel" : "lblReciboSacado");
    }
}

TEST(PreenchimentoTest, Caixa) {
    auto t = teste::Titulo("104");
    t->ImprimeComprovanteEntrega = boleto::aSim;
    t->ImprimeFichaRegistro = boleto::tSim;
    t->Cedente().ContaBancaria().ImprimirDigitoBoleto = 1;
    t->Cedente().ContaBancaria().BoletoResponsabilidade = "S";
    auto f = boleto::CriarBoletoPreenchido(*t);
    ASSERT_STREQ(f->ClassName(), "TBoleto104");
    // Both optional parts print, so the bank-104 form shows one logo on each of its four parts,
    // and every name label stays empty.
    EXPECT_EQ(LogosVisiveis(*f).size(), 4u);
    for (const char* s : {"Entrega", "", "2", "3"}) EXPECT_EQ(Cap(*f, std::string("txtNomeBanco") + s), "") << s;
    const std::string linha = t->CodigoBarra()->LinhaDigitavel();
    EXPECT_EQ(Cap(*f, "txtLinhaDigitavel4"), linha);
    EXPECT_EQ(Cap(*f, "txtLinhaDigitavel3"), linha);
    const std::string nn = Cap(*f, "txtNossoNumero");
    // The nosso número ends in a dash and one check digit, and the write-off code repeats it on
    // each part.
    EXPECT_EQ(nn.substr(nn.size() - 2, 1), "-");
    for (const char* s : {"", "2", "3"}) {
        EXPECT_EQ(Cap(*f, std::string("txtNossoNumero") + s), nn);
        EXPECT_EQ(Cap(*f, std::string("txtCodigoBaixa") + s), nn);
        EXPECT_EQ(Cap(*f, std::string("lblLocalPagamento") + s), "Local de Pagamento");
    }
    EXPECT_EQ(Cap(*f, "lblInstrucoes"), "Instruções (Texto de Responsabilidade do Sacador/Avalista)");
    EXPECT_EQ(Cap(*f, "lblInstrucoes2"), "Instruções (Texto de Responsabilidade do Sacador/Avalista.)");
    EXPECT_EQ(Cap(*f, "txtAgenciaCodigoCedente").substr(0, 5), "1234/");
    // The bank-104 form has no CIP element at all.
    EXPECT_EQ(f->Achar("txtCIP"), nullptr);
    // Receipt band height in millimetres, compared to 0.01.
    EXPECT_NEAR(f->Relatorio().BandByName(boleto::kBandaRecibo).height, 103.2, 0.01);
}

TEST(PreenchimentoTest, BanestesChaveEEndereco) {
    for (const char* opcao : {"0", "1"}) {
        // A new slip whose bar code was never read still prints its key on the three parts.
        boleto::TgbTitulo t;
        teste::Preencher(t, "021");
        t.Cedente().LinhaDigitavelRecibPagador = opcao;
        t.ImprimeFichaRegistro = boleto::tSim;
        t.Cedente().EnderecoCedente = "Rua das Acácias, 120";
        // The interbank key starts empty; CriarBoletoPreenchido computes it and writes it back
        // into the title, 25 characters long.
        ASSERT_TRUE(t.ChaveASBACE.empty());
        auto f = boleto::CriarBoletoPreenchido(t);
        ASSERT_STREQ(f->ClassName(), "TBoleto021");
        ASSERT_EQ(t.ChaveASBACE.size(), 25u);
        for (const char* n : {"txtChaveASBACE1", "txtChaveASBACE2", "txtChaveASBACE3"})
            EXPECT_EQ(Cap(*f, n), "CHAVE ASBACE: " + t.ChaveASBACE) << n;
        EXPECT_EQ(Cap(*f, "txtEnderecoCedente"), "Rua das Acácias, 120");
        EXPECT_EQ(Cap(*f, "txtEnderecoCedente2"), "Rua das Acácias, 120");
        // The beneficiary address prints on the receipt and the registration form but is hidden
        // and blank on the compensation form.
        EXPECT_FALSE(f->C("txtEnderecoCedente3").visible);
        EXPECT_EQ(Cap(*f, "txtEnderecoCedente3"), "");
        // Three logos, since the delivery receipt is not asked for here.
        EXPECT_EQ(LogosVisiveis(*f).size(), 3u);
        EXPECT_EQ(Cap(*f, "lblLocalPagamento3"),
                  "Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)");
    }
}

TEST(PreenchimentoTest, HsbcSemRegistro) {
    auto t = teste::Titulo("399");
    t->CobrancaRegistrada = 0;
    t->ImprimeFichaRegistro = boleto::tSim;
    t->Cedente().ContaBancaria().ImprimirDigitoBoleto = 1;
    t->Cedente().Endereco().Complemento = "Sala 3";
    auto f = boleto::CriarBoletoPreenchido(*t);
    ASSERT_STREQ(f->ClassName(), "TBoletoSemRegistro");
    // The unregistered title has no leading space and separates the bank with " - ".
    EXPECT_EQ(f->Titulo(), "Cobrança - NF4471/1 - HSBC - Sacado: José da Conceição");
    for (const char* s : {"", "2", "3"}) {
        const std::string sf = s;
        EXPECT_EQ(Cap(*f, "txtNossoNumero" + sf), "12345678");
        EXPECT_EQ(Cap(*f, "txtCodigoBaixa" + sf), "");
        EXPECT_EQ(Cap(*f, "txtEspecieDocumento" + sf), "");
        EXPECT_EQ(Cap(*f, "txtAceite" + sf), "");
        EXPECT_EQ(Cap(*f, "txtDataProcessamento" + sf), "");
        EXPECT_EQ(Cap(*f, "txtEspecieMoeda" + sf), "REAL");
        // The agency field shows the payee code alone, with neither agency nor check digit.
        EXPECT_EQ(Cap(*f, "txtAgenciaCodigoCedente" + sf), "7654321");
        EXPECT_EQ(Cap(*f, "txtNomeCedente" + sf), "COMÉRCIO DE PEÇAS RIBEIRA LTDA      CNPJ: 12345678000195");
    }
    EXPECT_EQ(Cap(*f, "txtParcela3"), "1/3");
    // The street alone fills the street field, and the complement lands in the CEP and state
    // field.
    EXPECT_EQ(Cap(*f, "txtCedenteRuaNumeroComplementoBairro"), "Rua das Acácias");
    EXPECT_EQ(Cap(*f, "txtCedenteCEPEstado"), "Sala 3");
    EXPECT_EQ(Cap(*f, "txtNomeBanco"), "HSBC");  // the logo sits on the name, which stays
    // With no CNPJ the beneficiary name loses its six-space CNPJ suffix.
    t->Cedente().NumeroCPFCGC.clear();
    EXPECT_EQ(Cap(*boleto::CriarBoletoPreenchido(*t), "txtNomeCedente3"), "COMÉRCIO DE PEÇAS RIBEIRA LTDA");
}

}  // namespace
