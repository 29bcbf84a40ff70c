// One slip of each form, with every part printed, passes the page-text check: no two texts of a
// slip run into each other, and no right-aligned value starts left of its box.
#include <gtest/gtest.h>

#include "tests/boleto_slips/apoio.h"
#include "tests/support/page_text_check.h"

namespace {

TEST(PaginaTest, CadaFormularioSemTextosQueSeEncontram) {
    struct Caso {
        const char* banco;
        const char* formulario;
        bool registrada;
    } casos[] = {{"341", "TBoleto", true}, {"021", "TBoleto021", true}, {"104", "TBoleto104", true},
                 {"399", "TBoletoSemRegistro", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.formulario);
        auto t = teste::Titulo(c.banco);
        t->ImprimeComprovanteEntrega = boleto::aSim;
        t->ImprimeFichaRegistro = boleto::tSim;
        if (!c.registrada) t->CobrancaRegistrada = 0;
        auto f = boleto::CriarBoletoPreenchido(*t);
        ASSERT_STREQ(f->ClassName(), c.formulario);
        f->Relatorio().Prepare();
        ASSERT_GT(report::InkBoxes(f->Relatorio().PreparedPages(), 0).size(), 40u);  // the slip's texts are seen
        std::vector<std::string> faults = pagecheck::Faults(f->Relatorio().PreparedPages(), 40);
        EXPECT_TRUE(faults.empty()) << pagecheck::Report(faults);
    }
}

}  // namespace
