// The form's searches as a person runs them: F3 or the search button opens the dialog over the
// fixture company's rows, the pick lands in the field and runs its exit; the multi-value searches
// rewrite their IN-list key from the memo first (a bad line stops them before any row is
// written), offer only codes not yet listed, and append the chosen codes to the memo.
#include <gtest/gtest.h>

#include <functional>

#include "reports/income/TF_PesquisaMultiplaSelecao5.h"
#include "tests/income/income_fixture.h"

namespace {

// Plays its script; on each dialog it first notes the codes (first column) the dialog offers.
class SearchUser : public ui::ScriptedUser {
public:
    explicit SearchUser(const std::string& script) : ui::ScriptedUser(script) { Attach(); }
    void RunModal(ui::Form& form) override {
        if (auto* d = dynamic_cast<TF_PesquisaGlobal5*>(&form)) {
            db::Query& q = d->Query->Query();
            offered.emplace_back();
            dialogs.push_back(form.ClassName());
            for (q.First(); !q.Eof(); q.Next()) offered.back().push_back(q.Fields(0).AsString());
            q.First();
        }
        ui::ScriptedUser::RunModal(form);
    }
    std::vector<std::vector<std::string>> offered;
    std::vector<std::string> dialogs;
};

using Codes = std::vector<std::string>;

class PesquisaFormTest : public IncomeTest {
protected:
    // Plays a script against the form; every step must be played.
    std::unique_ptr<SearchUser> Joga(const std::string& script) {
        auto u = std::make_unique<SearchUser>(script);
        u->RunAll();
        EXPECT_TRUE(u->Finished()) << script;
        return u;
    }
};

}  // namespace

TEST_F(PesquisaFormTest, SingleValueSearchesFillTheFieldAndRunItsExit) {
    // F3 in the account field: analytic, active accounts of the company by classification; a
    // single hit confirms itself and the exit names the account.
    auto u = Joga("focus Edt_ContaContabil\nkey F3\ntype 7702\nclick B_Localiza\nexpect text lbNomeEmpenho FRETES");
    ASSERT_EQ(u->offered.size(), 1u);
    EXPECT_EQ(u->dialogs[0], "TF_PesquisaGlobal5");
    EXPECT_EQ(u->offered[0], (Codes{"7701", "7702", "7710"}));
    EXPECT_EQ(form->Edt_ContaContabil->Value(), 7702);

    // The family search offers "<Todas>" first; picking a family enables the group field, whose
    // search offers "<Todos>" first and only the active groups of that family with products.
    u = Joga("click Btn_PesquisaFamilia\nfocus Word_Search\ntype FAMILIA TESTE\nclick B_Localiza\n"
             "expect text Label11 FAMILIA TESTE\n"
             "key F3\nchoose DBGrid1 3\nclick B_OK\nexpect text Label8 GRUPO B");
    ASSERT_EQ(u->offered.size(), 2u);
    EXPECT_EQ(u->offered[0].front(), "0");
    EXPECT_EQ(u->offered[0].back(), "7701");  // 7702 has no product
    EXPECT_EQ(std::count(u->offered[0].begin(), u->offered[0].end(), "7702"), 0);
    EXPECT_EQ(u->offered[1], (Codes{"0", "7711", "7712", "7714"}));
    EXPECT_TRUE(form->Edt_Grupo->Enabled());
    EXPECT_EQ(form->Edt_Grupo->Value(), 7712);

    // "Todos" offers every family, 7702 too, which has no material at all; "Materiais e Serviços"
    // offers only families with some material that is no product: none of the fixture's.
    form->RdG_GrupoTipo->SetItemIndex(2);
    u = Joga("click Btn_PesquisaFamilia\nclick B_Cancela");
    ASSERT_EQ(u->offered.size(), 1u);
    EXPECT_EQ(std::count(u->offered[0].begin(), u->offered[0].end(), "7701"), 1);
    EXPECT_EQ(std::count(u->offered[0].begin(), u->offered[0].end(), "7702"), 1);
    form->RdG_GrupoTipo->SetItemIndex(1);
    u = Joga("click Btn_PesquisaFamilia\nclick B_Cancela");
    ASSERT_EQ(u->offered.size(), 1u);
    EXPECT_EQ(std::count(u->offered[0].begin(), u->offered[0].end(), "7701"), 0);
    EXPECT_EQ(std::count(u->offered[0].begin(), u->offered[0].end(), "7702"), 0);
    EXPECT_EQ(u->offered[0].front(), "0");
    form->RdG_GrupoTipo->SetItemIndex(0);

    // A cancelled search changes nothing.
    u = Joga("click Btn_PesquisaEmpenho\nchoose DBGrid1 1\nclick B_Cancela");
    EXPECT_EQ(form->Edt_ContaContabil->Value(), 7702);
    EXPECT_EQ(form->lbNomeEmpenho->Caption(), "FRETES");
    EXPECT_EQ(form->ActiveControl(), form->Edt_ContaContabil);  // the button focused its field first
}

TEST_F(PesquisaFormTest, MultiValueSearchesRewriteTheirKeyAndAppendTheChosenCodes) {
    conn->Execute("INSERT INTO DRAVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA, ATIVO) "
                  "VALUES (7703, 'ALMOXARIFADO NOVO', 77, 1)");
    conn->Execute("INSERT INTO DRAVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA, ATIVO) "
                  "VALUES (7704, 'ALMOXARIFADO TERCEIRO', 77, 1)");
    form->Edt_Familia->SetValue(7701);
    form->Edt_FamiliaExit(nullptr);
    form->Edt_ContaContabil->SetValue(7701);
    form->Edt_ContaContabilExit(nullptr);
    struct Caso {
        const char* nome;
        ui::Memo* memo;
        int chave;
        std::string antes;  // the memo's text before the click
        std::string roteiro;
        Codes oferecidos;
        std::string depois;
        std::vector<int> chaveDepois;
    };
    const std::vector<Caso> casos = {
        // Trimmed lines; the listed 7701 is not offered; two rows marked in the order marked.
        {"almoxarifados", form->MAlmoxarifado, 1, " 7701 ", "click Btn_PesquisaAlmoxarifado\nmark DBGrid1 2\nmark DBGrid1 1\nclick B_OK",
         {"7703", "7704"}, " 7701 \n7704\n7703", {7701}},
        // Not the chosen account 7701, not the listed 7702; every row selected.
        {"contas", form->MDesconsideraContas, 2, "7702", "click Btn_PesquisaDesconsiderarConta\nclick B_SelecionarTudo\nclick B_OK",
         {"7710"}, "7702\n7710", {7702}},
        {"grupos", form->MDesconsideraGrupo, 3, "", "click Btn_PesquisaDesconsiderarGrupo\nclick B_SelecionarTudo\nclick B_OK",
         {"7711", "7712", "7714"}, "7711\n7712\n7714", {}},
        // A single hit of the search confirms itself with that code.
        {"categorias", form->MCategoriaCompra, 4, "7701",
         "click Btn_CategoriaCompra\nchoose ComboBox1 Descrição\nfocus Word_Search\ntype OUTRA\nclick B_Localiza", {}, "7701\n7702",
         {7701}},
        {"cancelada", form->MCategoriaCompra, 4, "7702", "click Btn_CategoriaCompra\nmark DBGrid1 1\nclick B_Cancela", {}, "7702",
         {7702}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.memo->SetText(c.antes);
        auto u = Joga(c.roteiro);
        ASSERT_EQ(u->offered.size(), 1u);
        EXPECT_EQ(u->dialogs[0], "TF_PesquisaMultiplaSelecao5");
        if (!c.oferecidos.empty()) {
            EXPECT_EQ(u->offered[0], c.oferecidos);
        }
        // What the memo listed before is never offered again.
        for (int v : c.chaveDepois)
            EXPECT_EQ(std::count(u->offered[0].begin(), u->offered[0].end(), std::to_string(v)), 0) << v;
        EXPECT_EQ(c.memo->Text(), c.depois);
        EXPECT_EQ(Chave(c.chave), c.chaveDepois);
    }
    // Each search made its own dialog and freed it.
    EXPECT_EQ(ui::App().FindComponent("F_PesquisaMultiplaSelecao5"), nullptr);
}

TEST_F(PesquisaFormTest, AMemoLineThatIsNoWholeNumberStopsTheSearchBeforeTheKeyIsTouched) {
    // Key 1 holds what the show wrote; the bad line is named and the memo focused, no dialog opens.
    form->MAlmoxarifado->SetText("7701\n77O2");
    auto u = Joga("click Btn_PesquisaAlmoxarifado\n"
                  "expect message Atenção! O campo Almoxarifado Estoque deve conter somente códigos numéricos, um por linha (\"77O2\").\n"
                  "answer ok\nexpect focus MAlmoxarifado");
    EXPECT_TRUE(u->offered.empty());
    EXPECT_EQ(Chave(1), std::vector<int>{7701});
    EXPECT_EQ(form->MAlmoxarifado->Text(), "7701\n77O2");

    form->MDesconsideraContas->SetText("7702");
    Joga("click Btn_PesquisaDesconsiderarConta\nclick B_Cancela");  // writes key 2 = {7702}
    form->MDesconsideraContas->SetText("7702\n3.5");
    u = Joga("click Btn_PesquisaDesconsiderarConta\n"
             "expect message Atenção! O campo Desconsidera Contas deve conter somente códigos numéricos, um por linha (\"3.5\").\n"
             "answer ok");
    EXPECT_TRUE(u->offered.empty());
    EXPECT_EQ(Chave(2), std::vector<int>{7702});
}
