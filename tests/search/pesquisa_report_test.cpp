// TF_PesquisaGlobal5Report through the scripted user: the active filter (only over a real flag
// column), the message with both boxes unticked, single and multiple selection with the ticks kept
// in the cache, the parameter reset, the column binding and the row colours.
#include <memory>

#include "frame/forms/TF_PesquisaGlobal5Report.h"
#include "platform/ui/render.h"
#include "platform/ui/application.h"
#include "tests/search/search_fixture.h"

namespace {

// Selects the seeded customers from 900000 with ATIVO as the last column. The tests expect the
// dialog to take that column as the flag: it is left out of the combo box and the visible columns,
// and only active rows are listed at first. The fixture's 900004 and 900007 have ATIVO 0.
const char* kComAtivo =
    "SELECT CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE, ATIVO FROM DRAVO_FIN.CLIENTE WHERE CODIGO_CLIENTE >= 900000 "
    "ORDER BY CODIGO_CLIENTE";
// The constant '0' column named SEL leads the select. The multiple-selection cases expect it as
// the visible tick column, before the code and the name, while ATIVO again stays hidden.
const char* kMultipla =
    "SELECT '0' SEL, CODIGO_CLIENTE, RAZAO_SOCIAL, ATIVO FROM DRAVO_FIN.CLIENTE WHERE CODIGO_CLIENTE >= 900000 "
    "ORDER BY CODIGO_CLIENTE";

// Each test gets a new dialog over the fixture's seeded customers. One dialog serves several Open
// calls in a test, which is how the tests see the parameter reset and the search word kept between
// look-ups.
class PesquisaReportTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        // The application is the dialog's owner, so the test keeps only a raw pointer and never
        // deletes it.
        dlg = ui::CreateForm<TF_PesquisaGlobal5Report>(&ui::App());
    }
    // Returns the FieldName of each visible grid column in grid order, so hidden columns such as
    // the flag drop out.
    std::vector<std::string> Visiveis() {
        std::vector<std::string> out;
        for (auto* c : dlg->colunas)
            if (c->Visible) out.push_back(c->FieldName);
        return out;
    }
    TF_PesquisaGlobal5Report* dlg = nullptr;
};

}  // namespace

TEST_F(PesquisaReportTest, OnlySqlOverAnAtivoColumnListsActiveRowsAtOnce) {
    std::vector<std::string> linhas, itens, colunas;
    bool painel = false;
    DialogUser user("");
    // look runs inside the modal dialog after the script has played, so the captures show what the
    // open dialog holds.
    user.look = [&](ui::Form&) {
        linhas = Column(dlg->Query->Query(), "CODIGO_CLIENTE");
        itens = dlg->ComboBox1->Items;
        colunas = Visiveis();
        painel = dlg->pnlAtivo->Visible();
    };
    dlg->parametrosPesquisa.Sql = kComAtivo;
    // The empty script leaves ModalResult at mrNone, DialogUser turns that into mrCancel, and Open
    // gives no list.
    EXPECT_EQ(dlg->Open(), nullptr);  // the user cancelled
    EXPECT_TRUE(painel);
    EXPECT_EQ(itens, (std::vector<std::string>{"CODIGO_CLIENTE", "RAZAO_SOCIAL", "CIDADE"}));
    EXPECT_EQ(colunas, (std::vector<std::string>{"CODIGO_CLIENTE", "RAZAO_SOCIAL", "CIDADE"}));
    // Five rows: the seven seeded customers less 900004 and 900007, whose ATIVO is 0, because only
    // the active box starts ticked.
    EXPECT_EQ(linhas, (std::vector<std::string>{"900001", "900002", "900003", "900005", "900006"}));
    // Cancel left the defaults for the next caller.
    EXPECT_EQ(dlg->parametrosPesquisa.Sql, "");
    // Every parameter returns to its default, not only Sql. A caller that sets only Sql on the
    // next Open does not inherit the result field, the flag name or multiple selection from this
    // one.
    EXPECT_EQ(dlg->parametrosPesquisa.ResultField.ToInt(), 1);
    EXPECT_EQ(dlg->parametrosPesquisa.DefaultField.ToInt(), 2);
    EXPECT_EQ(dlg->parametrosPesquisa.DefaultOperator.ToInt(), 3);
    EXPECT_EQ(dlg->parametrosPesquisa.nomeCampoAtivo, "");
    EXPECT_FALSE(dlg->parametrosPesquisa.utilizaMultiplasSelecao);
}

// One case per script: ticking chkInativos lists all seven rows; also unticking chkAtivos leaves
// only the inactive 900004 and 900007; unticking chkAtivos alone raises the message and keeps the
// five active rows.
TEST_F(PesquisaReportTest, ActiveAndInactiveBoxes) {
    struct Caso {
        const char* roteiro;
        std::vector<std::string> linhas;
    } casos[] = {
        {"tick chkInativos on", {"900001", "900002", "900003", "900004", "900005", "900006", "900007"}},
        {"tick chkInativos on\ntick chkAtivos off", {"900004", "900007"}},
        // Both unticked: the message, and the grid keeps the rows it had.
        {"tick chkAtivos off\nexpect message Informe uma das situações, \"Ativo\" ou \"Inativo\" !\nanswer ok",
         {"900001", "900002", "900003", "900005", "900006"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.roteiro);
        std::vector<std::string> linhas;
        ui::CellStyle inativa, atual, ativa;
        DialogUser user(c.roteiro);
        user.look = [&](ui::Form&) {
            db::Query& q = dlg->Query->Query();
            linhas = Column(q, "CODIGO_CLIENTE");
            // Visits each row by number to read its code. The style is sampled on the third
            // column: row 1 for the current-row colours, 900004 for an inactive row and 900005 for
            // an active one.
            for (int r = 1; r <= q.RecordCount(); ++r) {
                q.MoveTo(r);
                std::string codigo = q.FieldByName("CODIGO_CLIENTE").AsString();
                // Moving back to row 1 before asking the style keeps record 1 current, so only row
                // 1 takes the current-row colours and the other rows show their own.
                q.MoveTo(1);
                auto* col = dlg->colunas[2];
                if (r == 1) atual = dlg->cxGrid1->StyleOf(r, col);
                else if (codigo == "900004") inativa = dlg->cxGrid1->StyleOf(r, col);
                else if (codigo == "900005") ativa = dlg->cxGrid1->StyleOf(r, col);
            }
        };
        dlg->parametrosPesquisa.Sql = kComAtivo;
        dlg->Open();
        EXPECT_EQ(linhas, c.linhas);
        EXPECT_EQ(atual.fontColor, ui::color::White);
        EXPECT_EQ(atual.color, 0x0A246Au);
        // Only the seven-row case has both 900004 and 900005 on screen, so the inactive and active
        // font colours are checked just there.
        if (c.linhas.size() == 7) {
            EXPECT_EQ(inativa.fontColor, 0xFF0000u);
            EXPECT_EQ(ativa.fontColor, ui::color::Black);
        }
    }
    // Of the three cases, only the one with both boxes unticked shows a message, so the
    // application logged exactly one.
    EXPECT_EQ(ui::App().Messages().size(), 1u);
}

TEST_F(PesquisaReportTest, AtivoOnlyInTheTextDoesNotFilter) {
    std::vector<std::string> linhas;
    bool painel = true;
    DialogUser user("");
    user.look = [&](ui::Form&) {
        linhas = Column(dlg->Query->Query(), "CODIGO_CLIENTE");
        painel = dlg->pnlAtivo->Visible();
    };
    // ATIVO appears only in the WHERE clause, not among the selected columns. With no flag column
    // the panel stays hidden and the select's own filter passes through unchanged.
    dlg->parametrosPesquisa.Sql =
        "SELECT CODIGO_CLIENTE, RAZAO_SOCIAL FROM DRAVO_FIN.CLIENTE WHERE ATIVO = 0 AND CODIGO_CLIENTE >= 900000";
    dlg->Open();
    EXPECT_FALSE(painel);
    EXPECT_EQ(linhas, (std::vector<std::string>{"900004", "900007"}));
}

TEST_F(PesquisaReportTest, SingleSelectionAndTheSearchBoxKeepsItsText) {
    {
        DialogUser user("type padaria\nclick B_Localiza");
        dlg->parametrosPesquisa.Sql = kComAtivo;
        // "padaria" matches only 900002. The default ResultField 1 returns the first column, the
        // code.
        EXPECT_EQ(Itens(dlg->Open()), (std::vector<std::string>{"900002"}));
    }
    {  // the next look-up starts with the previous word, so it finds the same row on showing
        DialogUser user("");
        dlg->parametrosPesquisa.Sql = kComAtivo;
        // ResultField 3 picks the third selected column, CIDADE, so the same row now gives "São
        // Paulo".
        dlg->parametrosPesquisa.ResultField = rtl::Variant(3);
        EXPECT_EQ(Itens(dlg->Open()), (std::vector<std::string>{"São Paulo"}));
        // No modal ran: the kept word leaves a single row, and the dialog returns it without
        // entering the modal loop where DialogUser would count it.
        EXPECT_EQ(user.modals, 0);
        EXPECT_EQ(dlg->Word_Search->Text(), "padaria");
    }
    {  // two hits: the user picks the second row and confirms with a double click
        DialogUser user("tick chkInativos on\nfocus Word_Search\ntype loja\nclick B_Localiza\nchoose cxGrid1 2\ndblclick cxGrid1");
        // Clears the kept "padaria", which would otherwise narrow the rows before the script types
        // "loja".
        dlg->Word_Search->SetText("");
        dlg->parametrosPesquisa.Sql = kComAtivo;
        // With inactive rows shown, "loja" matches 900004 and 900005 in code order. Choosing row 2
        // and double-clicking gives 900005.
        EXPECT_EQ(Itens(dlg->Open()), (std::vector<std::string>{"900005"}));
    }
}

TEST_F(PesquisaReportTest, MultipleSelectionTicksStayInTheCache) {
    struct Caso {
        const char* roteiro;
        std::vector<std::string> codigos;
    } casos[] = {
        {"choose cxGrid1 2 SEL\ntick cxGrid1\nchoose cxGrid1 4 SEL\ntick cxGrid1\nclick B_OK", {"900002", "900005"}},
        {"click b_SelecionarTodos\nclick B_OK", {"900001", "900002", "900003", "900005", "900006"}},
        {"choose cxGrid1 1 SEL\ntick cxGrid1\nclick b_InverterSelecao\nclick B_OK", {"900002", "900003", "900005", "900006"}},
        {"click b_SelecionarTodos\nclick b_DesmarcarTodos\nclick B_OK", {}},
        {"choose cxGrid1 3\ndblclick cxGrid1", {"900003"}},
        // One row after a search: that row, ticked or not.
        {"type natural\nclick B_Localiza", {"900003"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.roteiro);
        // antes is the connection's change count before Open. Requiring it unchanged afterwards
        // shows the ticks live only in the dialog's cached rows and are never written to CLIENTE.
        int64_t antes = Changes();
        bool painel = false, caixa = false;
        std::vector<std::string> colunas;
        DialogUser user(c.roteiro);
        user.look = [&](ui::Form&) {
            painel = dlg->pnlMultiplasSelecao->Visible();
            caixa = dlg->grdColunSelecionado->Visible;
            colunas = Visiveis();
        };
        dlg->parametrosPesquisa.Sql = kMultipla;
        dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
        // The dialog keeps its search word between look-ups, so "natural" from the last case would
        // otherwise filter a following run.
        dlg->Word_Search->SetText("");
        auto r = dlg->Open();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(Itens(r), c.codigos);
        EXPECT_EQ(Changes(), antes);
        EXPECT_TRUE(painel);
        EXPECT_TRUE(caixa);
        EXPECT_EQ(colunas, (std::vector<std::string>{"SEL", "CODIGO_CLIENTE", "RAZAO_SOCIAL"}));
    }
}

TEST_F(PesquisaReportTest, SixFieldsAfterThreeShowsAllSix) {
    std::vector<std::string> colunas;
    DialogUser tres("");
    tres.look = [&](ui::Form&) { colunas = Visiveis(); };
    dlg->parametrosPesquisa.Sql = "SELECT CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE FROM DRAVO_FIN.CLIENTE WHERE CODIGO_CLIENTE >= 900000";
    dlg->Open();
    EXPECT_EQ(colunas.size(), 3u);
    // Three columns get automatic widths; the six-column look-up on the same dialog must turn that
    // off again.
    EXPECT_TRUE(dlg->ColunasLarguraAutomatica);
    // Releases this user so the next Open is played by the one created for it.
    tres.Detach();
    DialogUser seis("");
    seis.look = [&](ui::Form&) { colunas = Visiveis(); };
    dlg->parametrosPesquisa.Sql =
        "SELECT CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE, UF, TIPO_PESSOA, CGC FROM DRAVO_FIN.CLIENTE WHERE CODIGO_CLIENTE >= 900000";
    dlg->Open();
    EXPECT_EQ(colunas, (std::vector<std::string>{"CODIGO_CLIENTE", "RAZAO_SOCIAL", "CIDADE", "UF", "TIPO_PESSOA", "CGC"}));
    EXPECT_FALSE(dlg->ColunasLarguraAutomatica);
    seis.Detach();

    // Eleven fields and the flag: nine data columns at most, the flag only in the hidden grdAtivo.
    DialogUser onze("");
    bool painel = false;
    onze.look = [&](ui::Form&) {
        colunas = Visiveis();
        painel = dlg->pnlAtivo->Visible();
    };
    // Twelve fields with ATIVO last: the grid shows the first nine data fields only, so
    // SEQUENCIAL_TIPO_CLIENTE and CODIGO_REPRESENTANTE are not visible, and ATIVO binds to
    // grdAtivo.
    dlg->parametrosPesquisa.Sql =
        "SELECT CODIGO_CLIENTE, RAZAO_SOCIAL, NOME_FANTAZIA, CGC, CGC_MATRIZ, TIPO_PESSOA, ID_ENTIDADE, UF, CIDADE, "
        "SEQUENCIAL_TIPO_CLIENTE, CODIGO_REPRESENTANTE, ATIVO FROM DRAVO_FIN.CLIENTE WHERE CODIGO_CLIENTE >= 900000";
    dlg->Open();
    EXPECT_TRUE(painel);
    EXPECT_EQ(colunas, (std::vector<std::string>{"CODIGO_CLIENTE", "RAZAO_SOCIAL", "NOME_FANTAZIA", "CGC", "CGC_MATRIZ",
                                                 "TIPO_PESSOA", "ID_ENTIDADE", "UF", "CIDADE"}));
    EXPECT_EQ(dlg->grdAtivo->FieldName, "ATIVO");
}

TEST_F(PesquisaReportTest, FailuresGiveNoSelectionAndShowNothing) {
    int erros = 0;
    // Counts exceptions that reach the application. The test expects none and no message, so Open
    // must absorb these failures and answer with no list.
    ui::App().OnException = [&](ui::Component*, const std::exception&) { ++erros; };
    {
        DialogUser user("");
        // NAO_EXISTE makes the select fail. Open still returns no list and resets Sql and
        // ResultField.
        dlg->parametrosPesquisa.Sql = "SELECT NAO_EXISTE FROM DRAVO_FIN.CLIENTE";
        dlg->parametrosPesquisa.ResultField = rtl::Variant(5);
        EXPECT_EQ(dlg->Open(), nullptr);
        EXPECT_EQ(dlg->parametrosPesquisa.Sql, "");
        EXPECT_EQ(dlg->parametrosPesquisa.ResultField.ToInt(), 1);
    }
    {  // a result field past the row's last field fails while the list is built
        DialogUser user("type padaria\nclick B_Localiza");
        dlg->parametrosPesquisa.Sql = kComAtivo;
        // ResultField 9 is past kComAtivo's four fields. The single "padaria" hit makes the dialog
        // build its list at once, which fails, so Open gives no list.
        dlg->parametrosPesquisa.ResultField = rtl::Variant(9);
        EXPECT_EQ(dlg->Open(), nullptr);
        EXPECT_EQ(dlg->parametrosPesquisa.ResultField.ToInt(), 1);
    }
    EXPECT_EQ(erros, 0);
    EXPECT_TRUE(ui::App().Messages().empty());
}

// A few columns share the grid's width (less the tick column's); many take their text's width; no
// width is left over from the look-up before.
TEST_F(PesquisaReportTest, ColumnWidthsAreSetAnewOnEveryLookUp) {
    const char* seis =
        "SELECT CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE, UF, TIPO_PESSOA, CGC FROM DRAVO_FIN.CLIENTE WHERE CODIGO_CLIENTE >= 900000";
    const char* tres = "SELECT CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE FROM DRAVO_FIN.CLIENTE WHERE CODIGO_CLIENTE >= 900000";
    // Opens once and returns the widths of the visible columns, leaving out the tick column, in
    // grid order.
    auto larguras = [&](const char* sql, bool multipla) {
        std::vector<int> out;
        DialogUser user("");
        user.look = [&](ui::Form&) {
            for (auto* c : dlg->colunas)
                if (c->Visible && c != dlg->grdColunSelecionado) out.push_back(c->Width);
        };
        dlg->parametrosPesquisa.Sql = sql;
        dlg->parametrosPesquisa.utilizaMultiplasSelecao = multipla;
        dlg->Open();
        return out;
    };
    // Few columns must fill exactly this width, the grid's width less 2.
    const int grade = ui::ControlBounds(*dlg->cxGrid1).w - 2;
    // The second round opens six columns right after three, so any width left from the earlier
    // look-up would show up there.
    for (int rodada = 0; rodada < 2; ++rodada) {
        SCOPED_TRACE(rodada);
        std::vector<int> muitas = larguras(seis, false);
        ASSERT_EQ(muitas.size(), 6u);
        EXPECT_NE(muitas[1], muitas[3]) << "RAZAO_SOCIAL is as wide as its longest name, UF as its title";
        std::vector<int> poucas = larguras(tres, false);
        ASSERT_EQ(poucas.size(), 3u);
        EXPECT_EQ(poucas[0] + poucas[1] + poucas[2], grade);
        // The share is nearly even: the last and first of the three widths differ by at most 2.
        EXPECT_LE(poucas[2] - poucas[0], 2);
    }
    // With the tick column, its width plus the data columns' widths must still add up to the grid
    // width.
    std::vector<int> comMarca = larguras(kMultipla, true);  // SEL, code, name: the tick column stays narrow
    int soma = dlg->grdColunSelecionado->Width;
    for (int w : comMarca) soma += w;
    EXPECT_EQ(soma, grade);
}
