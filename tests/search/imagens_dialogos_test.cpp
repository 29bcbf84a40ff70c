// Pictures of the look-up dialogs over real rows, in the three languages, for a person to look
// over (snapshots/ beside the test): the search dialog with a date, a name and a CNPJ, the
// report search with ticks and the active filter, the multi-selection dialog with marks made by
// keys. Each picture is checked for whole columns: every visible column holds its widest text;
// the operator list stays in Portuguese.
#include <filesystem>

#include "frame/forms/TF_PesquisaGlobal5.h"
#include "frame/forms/TF_PesquisaGlobal5Report.h"
#include "platform/i18n/lang.h"
#include "platform/ui/application.h"
#include "platform/ui/render.h"
#include "reports/income/TF_PesquisaMultiplaSelecao5.h"
#include "tests/search/search_fixture.h"

namespace {

namespace fs = std::filesystem;

class ImagensDialogosTest : public SearchTest {
protected:
    void TearDown() override {
        i18n::MainDispatcher().SetActiveLanguage(i18n::kPortuguese);
        SearchTest::TearDown();
    }
    // Every visible text column is at least as wide as its title and its widest cell as drawn.
    static void ColunasInteiras(ui::DBGrid& g) {
        db::Query* q = g.Query();
        ASSERT_NE(q, nullptr);
        for (ui::GridColumn* c : g.Columns()) {
            if (!c->Visible || c->CheckBox) continue;
            int largura = ui::TextWidth(c->Title.empty() ? c->FieldName : c->Title, g.Font);
            if (db::Field* f = q->FindField(c->FieldName))
                for (int r = 1; r <= q->RecordCount(); ++r) {
                    q->MoveTo(r);
                    largura = std::max(largura, ui::TextWidth(f->DisplayText(), g.Font));
                }
            EXPECT_GE(c->Width, largura + 6) << g.Name << "." << c->FieldName;
        }
    }
};

const char* kClientes =
    "SELECT C.CODIGO_CLIENTE, C.RAZAO_SOCIAL, C.CGC, C.CIDADE, C.UF, "
    "TRUNC(SYSDATE) - MOD(C.CODIGO_CLIENTE * 37, 900) DATA_CADASTRO "
    "FROM DRAVO_FIN.CLIENTE C WHERE C.CODIGO_CLIENTE < 900000";

}  // namespace

TEST_F(ImagensDialogosTest, EachDialogInEachLanguage) {
    fs::create_directories("snapshots");
    for (int lang : {i18n::kPortuguese, i18n::kSpanish, i18n::kEnglish}) {
        SCOPED_TRACE(lang);
        i18n::MainDispatcher().SetActiveLanguage(lang);
        const std::string sufixo = "_" + std::to_string(lang) + ".png";
        {
            auto* dlg = ui::CreateForm<TF_PesquisaGlobal5>(&ui::App());
            DialogUser user("snapshot snapshots/F_PesquisaGlobal5" + sufixo);
            std::vector<std::string> operadores;
            user.look = [&](ui::Form&) {
                ColunasInteiras(*dlg->DBGrid1);
                operadores = dlg->ComboBox2->Items;
            };
            dlg->Open(kClientes, 1, 2, 3, pgWordSearch, "RAZAO_SOCIAL");
            // The operators are the search's own words, the same in every language.
            EXPECT_EQ(operadores, std::vector<std::string>(std::begin(frame::pesquisa::kOperadores), std::end(frame::pesquisa::kOperadores)));
            EXPECT_TRUE(user.Finished());
            ui::Free(dlg);
        }
        {
            auto* dlg = ui::CreateForm<TF_PesquisaGlobal5Report>(&ui::App());
            DialogUser user("tick chkInativos on\nsnapshot snapshots/F_PesquisaGlobal5Report" + sufixo);
            user.look = [&](ui::Form&) { ColunasInteiras(*dlg->cxGrid1); };
            dlg->parametrosPesquisa.Sql =
                "SELECT '0' SEL, CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, CIDADE, ATIVO FROM DRAVO_FIN.CLIENTE ORDER BY CODIGO_CLIENTE";
            dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
            dlg->Open();
            EXPECT_TRUE(user.Finished());
            ui::Free(dlg);
        }
        {
            ui::Owned<TF_PesquisaMultiplaSelecao5> dlg(ui::CreateForm<TF_PesquisaMultiplaSelecao5>(nullptr));
            DialogUser user("click DBGrid1 2\nkey Shift+Down\nkey Shift+Down\nsnapshot snapshots/F_PesquisaMultiplaSelecao5" + sufixo +
                            "\nkey Enter");
            user.look = [&](ui::Form&) { ColunasInteiras(*dlg->DBGrid1); };
            auto lista = dlg->Open(kClientes, 1, 2, 3, pgWordSearchMultiplaSelecao, "CODIGO_CLIENTE");
            EXPECT_EQ(Itens(lista).size(), 3u);
            EXPECT_TRUE(user.Finished());
        }
        for (const char* nome : {"F_PesquisaGlobal5", "F_PesquisaGlobal5Report", "F_PesquisaMultiplaSelecao5"})
            EXPECT_GT(fs::file_size(fs::path("snapshots") / (std::string(nome) + sufixo)), 0u) << nome;
    }
}
