// The data grid on screen over a real SQLite query: the rows in view follow the wheel, the scroll
// bar (its arrows, track and thumb) and the keys; presses on titles, rows and tick cells; and the
// bar drawn where it answers, in the form's PNG.
#include <cairo.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/db/connection.h"
#include "platform/ui/grid.h"
#include "platform/ui/render.h"
#include "tests/ui/ui_fixture.h"

namespace {

class GridViewTest : public UiTest {
protected:
    void SetUp() override {
        conn = db::Connection::Open(":memory:");
        conn->Execute("CREATE TABLE T (SEL VARCHAR2(1), CODIGO INTEGER, NOME VARCHAR2(40))");
        for (int i = 1; i <= 100; ++i)
            conn->Execute("INSERT INTO T VALUES ('0', :c, :n)",
                          {{"c", rtl::Variant(i)}, {"n", rtl::Variant("nome " + std::to_string(i))}});
        ui::SetDatabaseResolver([this](const std::string&) { return conn.get(); });
        form = ui::CreateForm<ui::Form>(&ui::App());
        form->BindTitleClick("TitleClick", [this](ui::GridColumn* c) { titles.push_back(c->FieldName); });
        form->Bind("GDblClick", [this](ui::Component*) { doubles.push_back(grid->Row()); });
        // 200 pixels high: the title row and ten rows of 18 between the frame lines.
        ui::LoadFormData(*form, R"(TForm F_Grade Width=300 Height=200
  TQuery Q DatabaseName=Data_Base CachedUpdates=true
    SQL:
      select SEL, CODIGO, NOME from T order by CODIGO
  TDataSource DS DataSet=Q
  TDBGrid G Align=client DataSource=DS OnTitleClick=TitleClick OnDblClick=GDblClick
)");
        form->Find<ui::QueryComponent>("Q")->Open();
        form->Show();
        grid = form->Find<ui::DBGrid>("G");
    }
    void TearDown() override {
        form->Release();
        ui::SetDatabaseResolver(nullptr);
        UiTest::TearDown();
    }
    // The middle of a cell in the grid's pixels: row on screen counted from the top row shown.
    std::pair<int, int> Cell(int recNo, int column) const {
        int x = 1 - grid->LeftOffset();
        auto cols = grid->Columns();
        for (int k = 0; k < column; ++k) x += cols[static_cast<size_t>(k)]->Width;
        return {x + cols[static_cast<size_t>(column)]->Width / 2,
                1 + ui::DBGrid::kRowHeight * (1 + recNo - grid->TopRow()) + ui::DBGrid::kRowHeight / 2};
    }
    void Press(std::pair<int, int> at, unsigned shift = 0) {
        grid->MouseDown(ui::MouseButton::Left, shift, at.first, at.second);
        grid->MouseUp(ui::MouseButton::Left, shift, at.first, at.second);
    }
    std::unique_ptr<db::Connection> conn;
    ui::Form* form = nullptr;
    ui::DBGrid* grid = nullptr;
    std::vector<std::string> titles;
    std::vector<int> doubles;
};

// The colour of one pixel of a PNG file.
uint32_t PixelAt(const std::string& png, int x, int y) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    uint32_t px = 0;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        px = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    }
    cairo_surface_destroy(s);
    return px;
}

}  // namespace

TEST_F(GridViewTest, RowsInViewFollowTheWheelTheBarAndTheKeys) {
    ASSERT_EQ(grid->VisibleRows(), 10);
    EXPECT_EQ(grid->TopRow(), 1);
    // The wheel: three rows a notch towards the user, never above the first or past the last page.
    EXPECT_TRUE(grid->MouseWheel(0, -1, 50, 50));
    EXPECT_EQ(grid->TopRow(), 4);
    EXPECT_TRUE(grid->MouseWheel(0, 2, 50, 50));
    EXPECT_EQ(grid->TopRow(), 1);
    EXPECT_FALSE(grid->MouseWheel(0, 1, 50, 50)) << "nothing above the first row";
    grid->MouseWheel(0, -100, 50, 50);
    EXPECT_EQ(grid->TopRow(), 91) << "the last page shows ten rows, not one";
    EXPECT_EQ(grid->Row(), 1) << "the wheel moves the view, not the current row";

    // The bar: 17 pixels at the right edge, from the top frame line down to the bottom one.
    const int barX = 300 - 1 - 17 + 8;
    grid->SetTopRow(1);
    Press({barX, 199 - 5});  // the lower arrow
    EXPECT_EQ(grid->TopRow(), 2);
    Press({barX, 5});  // the upper arrow
    EXPECT_EQ(grid->TopRow(), 1);
    Press({barX, 150});  // the track below the thumb: a page
    EXPECT_EQ(grid->TopRow(), 11);
    Press({barX, 20});  // above the thumb
    EXPECT_EQ(grid->TopRow(), 1);
    // The thumb dragged to the bottom shows the last page; back to the top, the first.
    grid->MouseDown(ui::MouseButton::Left, 0, barX, 20);
    grid->MouseMove(0, barX, 400);
    EXPECT_EQ(grid->TopRow(), 91);
    grid->MouseMove(0, barX, 20);
    grid->MouseUp(ui::MouseButton::Left, 0, barX, 20);
    EXPECT_EQ(grid->TopRow(), 1);
    grid->MouseMove(0, barX, 400);
    EXPECT_EQ(grid->TopRow(), 1) << "a released thumb follows no more";
    EXPECT_EQ(grid->Row(), 1);

    // The keys keep the current row in view and scroll no more than they must.
    struct Case {
        const char* keys;
        int row, top;
    } cases[] = {
        {"key Ctrl+End", 100, 91},
        {"key Ctrl+End\nkey Ctrl+Home", 1, 1},
        {"key PageDown", 11, 2},
        {"key PageDown\nkey PageDown\nkey PageUp", 11, 11},
        {"key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down", 11, 2},
        {"key Ctrl+End\nkey Up\nkey PageUp\nkey PageUp", 79, 79},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        grid->SetRow(1);
        grid->SetTopRow(1);
        Play(c.keys);
        EXPECT_EQ(grid->Row(), c.row);
        EXPECT_EQ(grid->TopRow(), c.top);
    }
}

TEST_F(GridViewTest, PressesOnTitlesRowsTicksAndDoubleClicks) {
    grid->SetTopRow(31);
    Press(Cell(35, 2));
    EXPECT_EQ(grid->Row(), 35) << "the row under the pointer, counted from the top row shown";
    EXPECT_EQ(grid->SelectedIndex(), 2);
    EXPECT_TRUE(grid->Focused());
    // The title row sorts by the column under the pointer, whatever the rows in view.
    Press({Cell(31, 1).first, 10});
    EXPECT_EQ(titles, (std::vector<std::string>{"CODIGO"}));
    EXPECT_EQ(grid->Row(), 35);

    // A tick column: a press on its cell ticks it, a second press clears it.
    auto* sel = grid->Columns()[0];
    sel->CheckBox = true;
    db::Query& q = *grid->Query();
    auto selOf = [&](int recNo) { return grid->CellText(recNo, 0); };
    Press(Cell(33, 0));
    EXPECT_EQ(grid->Row(), 33);
    EXPECT_EQ(selOf(33), "1");
    Press(Cell(34, 0));
    Press(Cell(33, 0));
    EXPECT_EQ(selOf(33), "0");
    EXPECT_EQ(selOf(34), "1");
    Press(Cell(36, 1));
    EXPECT_EQ(selOf(36), "0") << "a press beside the tick column ticks nothing";
    EXPECT_EQ(q.RecNo(), 36);

    // A double press double-clicks the row under it.
    Press(Cell(38, 2));
    Press(Cell(38, 2), ui::ssDouble);
    EXPECT_EQ(doubles, (std::vector<int>{38}));
    // Below the last row and the right button: nothing.
    grid->SetTopRow(100);
    EXPECT_EQ(grid->TopRow(), 91);
    grid->MouseDown(ui::MouseButton::Right, 0, Cell(92, 2).first, Cell(92, 2).second);
    EXPECT_EQ(grid->Row(), 38);
}

TEST_F(GridViewTest, MultiSelectByPressWithCtrlAndShift) {
    grid->MultiSelect = true;
    Press(Cell(2, 1));
    Press(Cell(5, 1), ui::ssCtrl);
    Press(Cell(3, 1), ui::ssCtrl);
    EXPECT_EQ(grid->MarkedRows(), (std::vector<int>{2, 5, 3}));
    Press(Cell(3, 1), ui::ssCtrl);
    EXPECT_EQ(grid->MarkedRows(), (std::vector<int>{2, 5}));
    Press(Cell(7, 1), ui::ssShift);
    EXPECT_EQ(grid->MarkedRows(), (std::vector<int>{3, 4, 5, 6, 7})) << "from the last row pressed to this one";
    Press(Cell(4, 1));
    EXPECT_EQ(grid->MarkedRows(), (std::vector<int>{4}));
    Play("key Shift+Down\nkey Shift+Down");
    EXPECT_EQ(grid->MarkedRows(), (std::vector<int>{4, 5, 6}));
}

TEST_F(GridViewTest, BarAndRowsAreDrawnWhereTheyAnswer) {
    char tmpl[] = "/tmp/relp-grid-XXXXXX";
    const std::filesystem::path dir = mkdtemp(tmpl);
    const std::string png = (dir / "grade.png").string();
    constexpr int kTitle = 24;  // the snapshot's caption band above the client area
    const int barX = 300 - 1 - 17 + 8;
    auto thumbRows = [&]() {
        ui::RenderFormToPng(*form, png);
        std::vector<int> rows;  // client rows where the thumb's colour is
        for (int y = 1; y < 199; ++y)
            if (PixelAt(png, barX, kTitle + y) == 0xC2C2C2) rows.push_back(y);
        return rows;
    };
    std::vector<int> top = thumbRows();
    ASSERT_FALSE(top.empty()) << "a hundred rows in ten: the bar has a thumb";
    EXPECT_GE(top.front(), 17);
    EXPECT_LT(top.back(), 60);
    grid->SetTopRow(91);
    std::vector<int> bottom = thumbRows();
    ASSERT_FALSE(bottom.empty());
    EXPECT_GT(bottom.front(), 130);
    EXPECT_LE(bottom.back(), 199 - 17);
    // The press lands where the thumb is drawn: taking it there and moving up by its travel
    // brings the first page back.
    const int middle = (bottom.front() + bottom.back()) / 2;
    grid->MouseDown(ui::MouseButton::Left, 0, barX, middle);
    grid->MouseMove(0, barX, middle - (bottom.front() - top.front()));
    grid->MouseUp(ui::MouseButton::Left, 0, barX, 0);
    EXPECT_EQ(grid->TopRow(), 1);
    // The current row is painted in its colour in view, and only there.
    grid->SetRow(3);
    ui::RenderFormToPng(*form, png);
    // (x 185 lies in the third column, right of its short texts.)
    EXPECT_EQ(PixelAt(png, 185, kTitle + Cell(3, 2).second), 0xCCE8FFu);
    EXPECT_EQ(PixelAt(png, 185, kTitle + Cell(4, 2).second), 0xFFFFFFu);
    std::filesystem::remove_all(dir);
}

// Columns wider than the grid (as content-sized columns may be): a bar at the bottom, which takes
// a row's room, Shift+wheel and the bar move the columns sideways, and a column chosen by the keys
// comes into view.
TEST_F(GridViewTest, WideColumnsScrollSideways) {
    for (ui::GridColumn* c : grid->Columns()) c->Width = 200;
    EXPECT_EQ(grid->VisibleRows(), 9);
    EXPECT_TRUE(grid->MouseWheel(ui::ssShift, -1, 50, 50));
    EXPECT_EQ(grid->LeftOffset(), 48);
    grid->MouseWheel(ui::ssShift, -100, 50, 50);
    const int most = 600 - (300 - 2 - 17);
    EXPECT_EQ(grid->LeftOffset(), most);
    // The bar lies under the rows, left of the vertical one: its left arrow steps back.
    const int barY = 200 - 1 - 17 + 8;
    Press({5, barY});
    EXPECT_EQ(grid->LeftOffset(), most - 16);
    Press({100, barY});  // the track left of the thumb: a view's width
    EXPECT_EQ(grid->LeftOffset(), most - 16 - (300 - 2 - 17));
    // A press on a cell goes by the columns' place after the scroll.
    grid->SetLeftOffset(250);
    Press(Cell(2, 1));
    EXPECT_EQ(grid->SelectedIndex(), 1);
    Press({10, Cell(2, 1).second});  // 250 + 9 pixels into the columns: the second one
    EXPECT_EQ(grid->SelectedIndex(), 1);
    Play("key End");
    EXPECT_EQ(grid->SelectedIndex(), 2);
    EXPECT_EQ(grid->LeftOffset(), most) << "the last column in view";
    Play("key Home");
    EXPECT_EQ(grid->LeftOffset(), 0);
}
