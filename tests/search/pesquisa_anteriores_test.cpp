// The earlier dialogs and the grid column sort: TF_PesquisaGlobal2's own operator order with no
// single-hit shortcut; TF_PesquisaGlobal's bound WordSearch ("%%" on show), GetResults and its
// ascending/descending sort by a text, a number and a date column; a sort the database rejects.
#include <algorithm>

#include "frame/forms/OrdenaGridPorColuna.h"
#include "frame/forms/TF_PesquisaGlobal.h"
#include "frame/forms/TF_PesquisaGlobal2.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "tests/search/search_fixture.h"

namespace {
class AnterioresTest : public SearchTest {};
}  // namespace

TEST_F(AnterioresTest, Global2OperatorOrderAndNoSingleHitShortcut) {
    // Created with the application as owner, so this one dialog is reopened by each of the three
    // Open calls below.
    auto* dlg = ui::CreateForm<TF_PesquisaGlobal2>(&ui::App());
    std::vector<std::string> linhas;
    std::string operador;
    bool habilitado = false;
    DialogUser user("focus Word_Search\ntype padaria\nkey Enter");
    // Runs while the dialog is up: it records the rows and the operator, then empties the search
    // box to check that B_Pesquisa stays enabled with no text.
    user.look = [&](ui::Form&) {
        linhas = Column(dlg->Query->Query(), "CODIGO_CLIENTE");
        operador = dlg->ComboBox2->Text();
        dlg->Word_Search->SetText("");
        habilitado = dlg->B_Pesquisa->Enabled();
    };
    EXPECT_TRUE(dlg->Open(kClientesTeste, 1, 2, 1, pgWordSearch).IsNull());  // one row, still waiting: cancelled
    EXPECT_EQ(operador, "Contendo");
    EXPECT_EQ(linhas, (std::vector<std::string>{"900002"}));
    EXPECT_TRUE(habilitado);

    // The first number is now 2, so the value returned for the row chosen by Enter in the grid is
    // the text "água viva me" rather than a code.
    DialogUser ok("choose ComboBox2 Finalizado\nfocus Word_Search\ntype me\nclick B_Pesquisa\nfocus DBGrid1\nkey Enter");
    EXPECT_EQ(dlg->Open(kClientesTeste, 2, 2, 1, pgWordSearch).ToString(), "água viva me");
    // The change count is taken before a search word shaped like an SQL statement; it must not
    // move, so the word only ever reaches the query as data.
    int64_t antes = Changes();
    DialogUser frag("focus Word_Search\ntype \"'; DELETE FROM DRAVO.CLAUSULA_IN; --\"\nkey F3\ndblclick DBGrid1");
    EXPECT_TRUE(dlg->Open(kClientesTeste, 1, 2, 1, pgWordSearch).IsNull());
    EXPECT_EQ(Changes(), antes);
}

namespace {
// A TF_PesquisaGlobal over our customers, as its caller prepares it.
TF_PesquisaGlobal* Prepara(const std::string& extra = "") {
    auto* dlg = ui::CreateForm<TF_PesquisaGlobal>(&ui::App());
    // DATA_CADASTRO is derived per row: for 900001, 900001 * 7 = 6300007 and MOD 11 gives 10, so
    // 45668; for 900002 it gives 6, so 45664. Its order therefore differs from the code order, and
    // a sort on it is visible.
    dlg->Query->Query().SQL().SetText(
        "select CODIGO_CLIENTE, RAZAO_SOCIAL, DATA_CADASTRO from (select CODIGO_CLIENTE, RAZAO_SOCIAL, "
        "45658 + MOD(CODIGO_CLIENTE * 7, 11) DATA_CADASTRO from DRAVO_FIN.CLIENTE) C\n"
        "where CODIGO_CLIENTE >= 900000 and UPPER(RAZAO_SOCIAL) like :WordSearch" + extra);
    // Open returns the second column, the name, as the GetResults(2) check below confirms.
    dlg->ResultField = 2;
    dlg->WordSearch = true;
    return dlg;
}
}  // namespace

TEST_F(AnterioresTest, GlobalBindsWordSearchAndKeepsTheRowForGetResults) {
    auto* dlg = Prepara();
    std::string ligado;
    int linhasNoShow = 0;
    // With RadioButton2 ticked, the typed "loja " is bound as "LOJA%": upper-cased, the trailing
    // space dropped and a wildcard appended.
    DialogUser user("tick RadioButton2\nfocus Word_Search\ntype \"loja \"\nclick B_Pesquisa\nchoose DBGrid1 2\nclick B_OK");
    // Calls FormShow itself first so the dialog's own show handling still runs, then records what
    // it bound and how many rows it opened with.
    dlg->OnShow = [&](ui::Component* s) {
        dlg->FormShow(s);
        ligado = dlg->Query->Query().ParamByName("WordSearch").Value().ToString();
        linhasNoShow = dlg->Query->Query().RecordCount();
    };
    std::string depois;
    user.look = [&](ui::Form&) { depois = dlg->Query->Query().ParamByName("WordSearch").Value().ToString(); };
    rtl::Variant r = dlg->Open();
    EXPECT_EQ(ligado, "%%");
    EXPECT_EQ(linhasNoShow, 7);
    EXPECT_EQ(depois, "LOJA%");
    // Both stores match "LOJA%" and which one is row 2 is left open, so either name passes and
    // GetResults(1) is checked against the matching code.
    ASSERT_TRUE(r.ToString() == "LOJA_CENTRAL" || r.ToString() == "LOJA CENTRAL");
    EXPECT_EQ(dlg->GetResults(1).ToString(), r.ToString() == "LOJA_CENTRAL" ? "900004" : "900005");
    EXPECT_EQ(dlg->GetResults(2).ToString(), r.ToString());
    // A field number past the three columns gives Null, and after Open the query is closed.
    EXPECT_TRUE(dlg->GetResults(4).IsNull());
    EXPECT_FALSE(dlg->Query->Query().Active());

    DialogUser cancela("key Escape");
    EXPECT_TRUE(dlg->Open().IsNull());
}

TEST_F(AnterioresTest, SortByTextNumberAndDateBothWays) {
    // The caller's own "order by" must be replaced by the sort, not kept beside it.
    auto* dlg = Prepara("\norder by CODIGO_CLIENTE");
    struct Caso {
        const char* coluna;
    } casos[] = {{"RAZAO_SOCIAL"}, {"CODIGO_CLIENTE"}, {"DATA_CADASTRO"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.coluna);
        std::vector<std::string> subida, descida, terceira;
        std::vector<double> numSubida, numDescida;
        std::string ligado;
        // Two title clicks on the same column: the first sorts ascending, the second descending.
        DialogUser user(std::string("title DBGrid1 ") + c.coluna + "\ntitle DBGrid1 " + c.coluna);
        bool texto = std::string(c.coluna) == "RAZAO_SOCIAL";
        // Number and date columns are compared as doubles, since their text need not sort in
        // numeric order; the text column is checked as strings.
        auto valores = [&](std::vector<double>& nums) {
            if (texto) return;
            db::Query& q = dlg->Query->Query();
            for (q.First(); !q.Eof(); q.Next()) nums.push_back(q.FieldByName(c.coluna).AsFloat());
        };
        // Stands in for the grid's handler: it sorts, then keeps the first click's column in
        // subida and the second's in descida.
        dlg->DBGrid1->OnTitleClick = [&](ui::GridColumn* col) {
            frame::OrdenaGridPorColuna(dlg->DBGrid1, col);
            if (subida.empty()) {
                subida = Column(dlg->Query->Query(), c.coluna);
                valores(numSubida);
            } else {
                descida = Column(dlg->Query->Query(), c.coluna);
                valores(numDescida);
            }
        };
        user.look = [&](ui::Form&) { ligado = dlg->Query->Query().ParamByName("WordSearch").Value().ToString(); };
        dlg->Open();
        ASSERT_EQ(subida.size(), 7u);
        EXPECT_EQ(ligado, "%%");  // the parameter survived both rewrites
        if (texto) {
            EXPECT_TRUE(std::is_sorted(subida.begin(), subida.end()));
            EXPECT_TRUE(std::is_sorted(descida.rbegin(), descida.rend()));
        } else {
            EXPECT_TRUE(std::is_sorted(numSubida.begin(), numSubida.end()));
            EXPECT_TRUE(std::is_sorted(numDescida.rbegin(), numDescida.rend()));
            // Proves the second click really reversed the rows rather than leaving them as they
            // were.
            EXPECT_NE(numSubida, numDescida);
        }
        std::string sql = dlg->Query->Query().SQL().Text();
        EXPECT_NE(sql.find(std::string(" order by \"") + c.coluna + "\" DESC /* ORDER DESC */"), std::string::npos);
        EXPECT_EQ(sql.find("order by CODIGO_CLIENTE"), std::string::npos);
    }
    // A third click goes back to ascending.
    dlg->Query->Open();
    auto* col = dlg->DBGrid1->Columns()[1];
    frame::OrdenaGridPorColuna(dlg->DBGrid1, col);
    frame::OrdenaGridPorColuna(dlg->DBGrid1, col);
    frame::OrdenaGridPorColuna(dlg->DBGrid1, col);
    EXPECT_NE(dlg->Query->Query().SQL().Text().find("\"RAZAO_SOCIAL\" ASC /* ORDER ASC */"), std::string::npos);
}

TEST_F(AnterioresTest, RejectedSortShowsErroNoFiltroAndKeepsTheGrid) {
    // "order by" inside a literal: the rewritten text cuts the literal and the database refuses it.
    auto* dlg = Prepara(" and RAZAO_SOCIAL <> 'order by nada'");
    // Binding "%" and opening gives seven rows to compare against once the rejected sort has been
    // undone.
    dlg->Query->Query().ParamByName("WordSearch").SetAsString("%");
    dlg->Query->Open();
    std::string antes = dlg->Query->Query().SQL().Text();
    ASSERT_EQ(dlg->Query->Query().RecordCount(), 7);
    // The scripted user expects the error box and answers it; the sort then ends in EAbort.
    ui::ScriptedUser user("expect message Erro no filtro!\nanswer ok");
    user.Attach();
    EXPECT_THROW(frame::OrdenaGridPorColuna(dlg->DBGrid1, dlg->DBGrid1->Columns()[1]), rtl::EAbort);
    EXPECT_TRUE(user.Finished());
    // Text, open state, row count and the bound parameter are all as before the rejected sort.
    EXPECT_EQ(dlg->Query->Query().SQL().Text(), antes);
    EXPECT_TRUE(dlg->Query->Query().Active());
    EXPECT_EQ(dlg->Query->Query().RecordCount(), 7);
    EXPECT_EQ(dlg->Query->Query().ParamByName("WordSearch").Value().ToString(), "%");

    // A column that is not the query's own is refused before any text changes.
    ui::GridColumn forjada(nullptr);
    forjada.FieldName = "1; DROP TABLE X";
    EXPECT_THROW(frame::OrdenaGridPorColuna(dlg->DBGrid1, &forjada), rtl::Exception);
    EXPECT_EQ(dlg->Query->Query().SQL().Text(), antes);
}
