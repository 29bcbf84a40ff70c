// The look-up dialogs worked with the mouse on a seeded demo database: a row chosen by a double
// click after the wheel and the bar scrolled the grid, ticks in the SEL column by press and double
// press, the multi-selection dialog's press, Ctrl+press and Shift+press, and a title pressed twice
// sorting up and then down.
#include <algorithm>
#include <functional>

#include "frame/forms/OrdenaGridPorColuna.h"
#include "frame/forms/TF_PesquisaGlobal.h"
#include "frame/forms/TF_PesquisaGlobal5.h"
#include "frame/forms/TF_PesquisaGlobal5Report.h"
#include "platform/ui/application.h"
#include "reports/income/TF_PesquisaMultiplaSelecao5.h"
#include "tests/search/search_fixture.h"

namespace {

class DialogosMouseTest : public SearchTest {};

// The middle of a cell in the grid's own pixels, as it is laid out now (hidden columns skipped).
std::pair<int, int> Cell(ui::DBGrid& g, int recNo, ui::GridColumn* column) {
    // The x walk starts one pixel in, for the grid's border, and moves left by the horizontal
    // scroll, then adds the width of each visible column before the target; for example, with no
    // scroll and visible widths 40 and 100, the second column's middle is 1 + 40 + 50 = 91.
    int x = 1 - g.LeftOffset();
    for (ui::GridColumn* c : g.Columns()) {
        if (!c->Visible) continue;
        if (c == column) break;
        x += c->Width;
    }
    // Rows are counted from TopRow, with one extra row height for the title band; with TopRow 1
    // and recNo 3, y = 1 + 3·h + h/2, the middle of the third data row.
    return {x + column->Width / 2, 1 + ui::DBGrid::kRowHeight * (1 + recNo - g.TopRow()) + ui::DBGrid::kRowHeight / 2};
}

ui::GridColumn* ColumnOf(ui::DBGrid& g, const std::string& field) {
    for (ui::GridColumn* c : g.Columns())
        if (c->Visible && c->FieldName == field) return c;
    // The failure is recorded, but a column is still returned so the caller's arithmetic goes on
    // without a null.
    ADD_FAILURE() << "no visible column " << field;
    return g.Columns().front();
}

void Press(ui::DBGrid& g, std::pair<int, int> at, unsigned shift = 0) {
    g.MouseDown(ui::MouseButton::Left, shift, at.first, at.second);
    // The release never carries the double flag, so a double press is a marked press followed by a
    // plain release.
    g.MouseUp(ui::MouseButton::Left, shift & ~unsigned(ui::ssDouble), at.first, at.second);
}

// A double click as the window system reports it: a press, then a second press marked double.
void DoublePress(ui::DBGrid& g, std::pair<int, int> at) {
    Press(g, at);
    Press(g, at, ui::ssDouble);
}

}  // namespace

TEST_F(DialogosMouseTest, ADoubleClickAfterScrollingChoosesTheRowUnderThePointer) {
    auto* dlg = ui::CreateForm<TF_PesquisaGlobal5>(&ui::App());
    const char* sql = "SELECT CODIGO_CLIENTE, RAZAO_SOCIAL FROM DRAVO_FIN.CLIENTE";
    struct Caso {
        const char* como;
        std::function<void(ui::DBGrid&)> rola;
    } casos[] = {
        {"wheel", [](ui::DBGrid& g) { g.MouseWheel(0, -2, 10, 40); }},
        {"bar", [](ui::DBGrid& g) {
             const ui::Rect r = ui::ControlBounds(g);
             Press(g, {r.w - 9, r.h - 50});  // the track below the thumb: a page down
         }},
        {"keys", [](ui::DBGrid& g) {
             for (int i = 0; i < g.VisibleRows() + 2; ++i) g.OwnerForm()->KeyDown(ui::vk::Down);
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.como);
        std::string esperado;
        int topo = 0;
        DialogUser user("");
        user.look = [&](ui::Form&) {
            ui::DBGrid& g = *dlg->DBGrid1;
            db::Query& q = *g.Query();
            // Scrolling by a page needs more rows than fit on screen, or TopRow could not move
            // past the first rows.
            ASSERT_GT(q.RecordCount(), g.VisibleRows() + 6) << "the seeded customers fill more than a page";
            g.SetFocus();
            c.rola(g);
            // TopRow is kept so the test can check that each way of scrolling really moved the
            // grid.
            topo = g.TopRow();
            // The third row on screen, whatever record that is now.
            const int alvo = g.TopRow() + 2;
            auto cols = g.Columns();
            // CellText takes a column index, so the code column's position in the column list is
            // found.
            const auto codigo = std::find(cols.begin(), cols.end(), ColumnOf(g, "CODIGO_CLIENTE"));
            esperado = g.CellText(alvo, static_cast<int>(codigo - cols.begin()));
            // The code column is read, but the double click lands on the name column, so the
            // result proves the whole row was chosen and not only the cell.
            DoublePress(g, Cell(g, alvo, ColumnOf(g, "RAZAO_SOCIAL")));
        };
        rtl::Variant r = dlg->Open(sql, 1, 2, 3, pgSingle, "CODIGO_CLIENTE");
        // A TopRow above 1 shows that the scroll took effect before the click.
        EXPECT_GT(topo, 1);
        EXPECT_EQ(r.ToString(), esperado);
    }
}

TEST_F(DialogosMouseTest, TicksInTheSelColumnByPressAndDoublePress) {
    auto* dlg = ui::CreateForm<TF_PesquisaGlobal5Report>(&ui::App());
    const char* sql =
        "SELECT '0' SEL, CODIGO_CLIENTE, RAZAO_SOCIAL, ATIVO FROM DRAVO_FIN.CLIENTE WHERE CODIGO_CLIENTE >= 900000 "
        "ORDER BY CODIGO_CLIENTE";
    // The active customers: 900001, 900002, 900003, 900005, 900006.
    struct Caso {
        const char* como;
        std::function<void(ui::DBGrid&, ui::GridColumn* sel, ui::GridColumn* nome)> maos;
        std::vector<std::string> codigos;
    } casos[] = {
        {"two ticks", [](ui::DBGrid& g, ui::GridColumn* sel, ui::GridColumn*) {
             // Per the list above, row n is the nth active customer, so rows 2 and 4 give 900002
             // and 900005.
             Press(g, Cell(g, 2, sel));
             Press(g, Cell(g, 4, sel));
         }, {"900002", "900005"}},
        {"a tick taken back", [](ui::DBGrid& g, ui::GridColumn* sel, ui::GridColumn*) {
             Press(g, Cell(g, 1, sel));
             Press(g, Cell(g, 3, sel));
             // A second press on row 1 clears its tick, which leaves only row 3.
             Press(g, Cell(g, 1, sel));
         }, {"900003"}},
        {"a press on a name ticks nothing", [](ui::DBGrid& g, ui::GridColumn* sel, ui::GridColumn* nome) {
             // Only presses in the SEL column toggle a tick; the press on row 2's name must leave
             // it unticked.
             Press(g, Cell(g, 2, nome));
             Press(g, Cell(g, 5, sel));
         }, {"900006"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.como);
        DialogUser user("");
        user.look = [&](ui::Form&) {
            ui::DBGrid& g = *dlg->cxGrid1;
            c.maos(g, dlg->grdColunSelecionado, ColumnOf(g, "RAZAO_SOCIAL"));
            dlg->B_OK->Click();
        };
        dlg->parametrosPesquisa.Sql = sql;
        dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
        auto r = dlg->Open();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(Itens(r), c.codigos);
    }
    // A double press on a row ticks it and confirms the ticks: the row joins those already ticked.
    DialogUser user("");
    user.look = [&](ui::Form&) {
        ui::DBGrid& g = *dlg->cxGrid1;
        // The row-1 tick made by a plain press must survive the double press that confirms the
        // dialog.
        Press(g, Cell(g, 1, dlg->grdColunSelecionado));
        DoublePress(g, Cell(g, 4, ColumnOf(g, "RAZAO_SOCIAL")));
    };
    dlg->parametrosPesquisa.Sql = sql;
    dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
    auto r = dlg->Open();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Itens(r), (std::vector<std::string>{"900001", "900005"}));
}

TEST_F(DialogosMouseTest, MultiSelectionByPressCtrlAndShift) {
    struct Caso {
        const char* como;
        std::function<void(ui::DBGrid&, ui::GridColumn*)> maos;
        std::vector<std::string> codigos;
    } casos[] = {
        {"press, Ctrl+press", [](ui::DBGrid& g, ui::GridColumn* c) {
             Press(g, Cell(g, 2, c));
             // The expected list follows the order in which rows were marked, not the grid order:
             // 2, 6, then 4.
             Press(g, Cell(g, 6, c), ui::ssCtrl);
             Press(g, Cell(g, 4, c), ui::ssCtrl);
         }, {"900002", "900006", "900004"}},
        {"Ctrl+press takes a mark back", [](ui::DBGrid& g, ui::GridColumn* c) {
             Press(g, Cell(g, 2, c));
             Press(g, Cell(g, 6, c), ui::ssCtrl);
             // Ctrl+press on a marked row unmarks it, so only row 6 is left.
             Press(g, Cell(g, 2, c), ui::ssCtrl);
         }, {"900006"}},
        {"Shift+press", [](ui::DBGrid& g, ui::GridColumn* c) {
             Press(g, Cell(g, 3, c));
             // Shift+press extends from the last plain press to the pressed row, inclusive: rows 3
             // through 6.
             Press(g, Cell(g, 6, c), ui::ssShift);
         }, {"900003", "900004", "900005", "900006"}},
        {"Shift+press upwards, then Shift+Up", [](ui::DBGrid& g, ui::GridColumn* c) {
             Press(g, Cell(g, 5, c));
             Press(g, Cell(g, 3, c), ui::ssShift);
             // The range runs from 5 up to 3, and Shift+Up then extends it one more row, to 2.
             g.OwnerForm()->KeyDown(ui::vk::Up, ui::ssShift);
         }, {"900002", "900003", "900004", "900005"}},
        {"a plain press after them", [](ui::DBGrid& g, ui::GridColumn* c) {
             Press(g, Cell(g, 1, c));
             Press(g, Cell(g, 3, c), ui::ssShift);
             // A plain press drops every earlier mark and keeps only its own row.
             Press(g, Cell(g, 7, c));
         }, {"900007"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.como);
        DialogUser user("");
        user.look = [&](ui::Form& f) {
            // The function builds its own form, so the grid and the OK button are reached by name
            // through the form the user sees.
            ui::DBGrid& g = *f.Find<ui::DBGrid>("DBGrid1");
            c.maos(g, ColumnOf(g, "RAZAO_SOCIAL"));
            f.Find<ui::Control>("B_OK")->Click();
        };
        auto r = PesquisaMultiplaSelecao5(kClientesTeste, 1, 2, 3, pgWordSearchMultiplaSelecao, "CODIGO_CLIENTE");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(Itens(r), c.codigos);
    }
}

TEST_F(DialogosMouseTest, ATitlePressedTwiceSortsUpThenDown) {
    auto* dlg = ui::CreateForm<TF_PesquisaGlobal>(&ui::App());
    dlg->Query->Query().SQL().SetText(
        "select CODIGO_CLIENTE, RAZAO_SOCIAL from DRAVO_FIN.CLIENTE\n"
        "where CODIGO_CLIENTE >= 900000 and UPPER(RAZAO_SOCIAL) like :WordSearch\norder by CODIGO_CLIENTE");
    dlg->ResultField = 1;
    dlg->WordSearch = true;
    std::vector<std::string> subida, descida;
    DialogUser user("");
    user.look = [&](ui::Form&) {
        ui::DBGrid& g = *dlg->DBGrid1;
        const int x = Cell(g, 1, ColumnOf(g, "RAZAO_SOCIAL")).first;
        // The y of 9 falls in the title band, above the first data row, which Cell places one row
        // height below the top; only the x is taken from the column.
        Press(g, {x, 9});
        // The column is read from the query after each press, so the check sees the data's order
        // and not only the arrow on the title.
        subida = Column(dlg->Query->Query(), "RAZAO_SOCIAL");
        Press(g, {x, 9});
        descida = Column(dlg->Query->Query(), "RAZAO_SOCIAL");
    };
    dlg->Open();
    // The seven rows are the customers from 900000 up that the word search lets through.
    ASSERT_EQ(subida.size(), 7u);
    EXPECT_TRUE(std::is_sorted(subida.begin(), subida.end()));
    EXPECT_TRUE(std::is_sorted(descida.rbegin(), descida.rend()));
    // Inequality rules out a list that is sorted both ways, so the second press truly reversed the
    // order.
    EXPECT_NE(subida, descida);
}
