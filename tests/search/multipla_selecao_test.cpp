// TF_PesquisaMultiplaSelecao5 through the scripted user: marked rows in mark order, one marked row
// (not the current one), the single hit confirmed by the search, "Selecionar Tudo", cancel, a
// caller text that leaves out codes already in the IN-list, and the dialog freed on failure.
#include "platform/ui/application.h"
#include "reports/income/TF_PesquisaMultiplaSelecao5.h"
#include "tests/search/search_fixture.h"

namespace {

const char* kOrdenado = "CODIGO_CLIENTE";

class MultiplaSelecaoTest : public SearchTest {};

}  // namespace

TEST_F(MultiplaSelecaoTest, MarkedRowsMakeTheList) {
    struct Caso {
        const char* roteiro;
        std::vector<std::string> codigos;
    } casos[] = {
        {"mark DBGrid1 5\nmark DBGrid1 2\nmark DBGrid1 7\nclick B_OK",
         {"900005", "900002", "900007"}},
        // one marked row, another current: the marked one
        {"mark DBGrid1 3\nchoose DBGrid1 6\nclick B_OK", {"900003"}},
        // with every mark taken back, OK confirms the current row rather than nothing
        {"mark DBGrid1 3\nmark DBGrid1 3\nclick B_OK", {"900003"}},
        // a plain click leaves only the clicked row marked; Ctrl+click (mark) adds to it
        {"click DBGrid1 5\nclick B_OK", {"900005"}},
        {"mark DBGrid1 2\nmark DBGrid1 4\nclick DBGrid1 6\nclick B_OK", {"900006"}},
        {"click DBGrid1 2\nmark DBGrid1 5\nclick B_OK", {"900002", "900005"}},
        // a double click marks the row and confirms it
        {"mark DBGrid1 1\ndblclick DBGrid1 4", {"900004"}},
        // Enter confirms the marked rows, or the current row when none is marked
        {"mark DBGrid1 1\nmark DBGrid1 3\nkey Enter", {"900001", "900003"}},
        {"choose DBGrid1 4\nkey Enter", {"900004"}},
        // by keys: an arrow moves the current row and the single mark, Shift+arrow extends the
        // marks from the anchor row, Ctrl+arrow moves the current row only
        {"click DBGrid1 2\nkey Down\nkey Down\nkey Enter", {"900004"}},
        {"click DBGrid1 2\nkey Shift+Down\nkey Shift+Down\nkey Enter", {"900002", "900003", "900004"}},
        {"click DBGrid1 5\nkey Shift+Up\nkey Shift+Up\nkey Shift+Down\nkey Enter", {"900004", "900005"}},
        {"click DBGrid1 2\nkey Down\nkey Shift+Down\nkey Enter", {"900003", "900004"}},
        {"click DBGrid1 2\nkey Ctrl+Down\nkey Ctrl+Down\nkey Enter", {"900002"}},
        {"click DBGrid1 2\nkey Ctrl+Down\nkey Ctrl+Down\nkey Shift+Down\nkey Enter", {"900002", "900003", "900004", "900005"}},
        {"click DBGrid1 3\nkey Ctrl+Shift+End\nkey Enter", {"900003", "900004", "900005", "900006", "900007"}},
        {"click DBGrid1 1\nkey Up\nkey Enter", {"900001"}},
        {"click DBGrid1 2\nmark DBGrid1 6\nkey Shift+Down\nkey Enter", {"900006", "900007"}},
        {"click B_SelecionarTudo\nclick B_OK",
         {"900001", "900002", "900003", "900004", "900005", "900006", "900007"}},
        // "Selecionar Tudo" over a filtered result, and a new search forgets earlier marks
        {"mark DBGrid1 1\nfocus Word_Search\ntype loja\nclick B_Localiza\nclick B_SelecionarTudo\nclick B_OK", {"900004", "900005"}},
        // a single hit confirmed by the search itself
        {"type são\nclick B_Localiza", {"900002"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.roteiro);
        DialogUser user(c.roteiro);
        auto r = PesquisaMultiplaSelecao5(kClientesTeste, 1, 2, 3, pgWordSearchMultiplaSelecao, kOrdenado);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(Itens(r), c.codigos);
        EXPECT_TRUE(user.Finished());
    }
}

TEST_F(MultiplaSelecaoTest, SelecionarTudoSitsBetweenCancelaAndTheSearchButton) {
    ui::Owned<TF_PesquisaMultiplaSelecao5> dlg(ui::CreateForm<TF_PesquisaMultiplaSelecao5>(nullptr));
    std::vector<std::string> ordem;
    for (ui::Control* c : dlg->ToolBar1->Children())
        if (c->Visible()) ordem.push_back(c->Name);
    EXPECT_EQ(ordem, (std::vector<std::string>{"Panel_Separator_1", "B_OK", "B_Cancela", "B_SelecionarTudo", "B_Localiza"}));
    EXPECT_EQ(dlg->QueryConsulta->Name, "QueryConsulta");
    EXPECT_TRUE(dlg->DBGrid1->MultiSelect);
}

TEST_F(MultiplaSelecaoTest, CancelGivesNoListAndNothingStaysBehind) {
    for (const char* fim : {"click B_Cancela", "key Escape", "close"}) {
        SCOPED_TRACE(fim);
        int formsBefore = ui::App().ComponentCount();
        DialogUser user(std::string("click B_SelecionarTudo\n") + fim);
        EXPECT_EQ(PesquisaMultiplaSelecao5(kClientesTeste, 1, 2, 3, pgWordSearchMultiplaSelecao, kOrdenado), nullptr);
        EXPECT_EQ(ui::App().ComponentCount(), formsBefore);
    }
    // A failing caller text reaches the caller, and the dialog is freed all the same.
    DialogUser user("");
    int before = ui::App().ComponentCount();
    EXPECT_THROW(PesquisaMultiplaSelecao5("SELECT NAO_EXISTE FROM DRAVO_FIN.CLIENTE", 1, 1, 1, pgWordSearchMultiplaSelecao, ""),
                 std::exception);
    EXPECT_EQ(ui::App().ComponentCount(), before);
    EXPECT_EQ(user.modals, 0);
}

TEST_F(MultiplaSelecaoTest, CodesAlreadyListedAreLeftOutByTheCallersText) {
    conn->Execute("DELETE FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 1");
    for (int c : {900002, 900005}) conn->Execute("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, :n)", {{"n", rtl::Variant(c)}});
    std::string sql = std::string(kClientesTeste) +
                      " AND NOT EXISTS (SELECT 1 FROM DRAVO.CLAUSULA_IN C WHERE C.CHAVE = 1 AND C.NUMERO = CODIGO_CLIENTE)";
    DialogUser user("click B_SelecionarTudo\nclick B_OK");
    auto r = PesquisaMultiplaSelecao5(sql, 1, 2, 3, pgWordSearchMultiplaSelecao, kOrdenado);
    EXPECT_EQ(Itens(r), (std::vector<std::string>{"900001", "900003", "900004", "900006", "900007"}));
}
