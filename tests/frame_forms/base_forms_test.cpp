// The form bases: Escape closes through B_Sair, Enter-as-Tab in edits, memos and grids, the
// search button's exit rule and the title-click sort over a real query.
#include <algorithm>
#include <memory>

#include "frame/forms/base_forms5.h"
#include "frame/data/database.h"
#include "platform/db/connection.h"
#include "platform/ui/form_data.h"
#include "tests/frame_forms/frame_fixture.h"

namespace {

// A consultation window as a descendant builds one: its own controls in its own form data.
class ConsultaTeste : public TF_Consult_Form5 {
public:
    // The form data names its handlers, so each one is bound before that data is loaded.
    explicit ConsultaTeste(ui::Component* owner) : TF_Consult_Form5(owner) {
        Bind("edtFiltroExit", [this](ui::Component*) { log.push_back("exit edtFiltro"); });
        Bind("B_LocalizaClick", [this](ui::Component* s) {
            TF_Consult_Form5::B_LocalizaClick(s);
            log.push_back("localiza");
        });
        // Clicking a title hands the clicked column to CliqueTitulo, which the tests show rewrites
        // the SQL with one ORDER BY line and reopens the query.
        BindTitleClick("GradeTitleClick", [this](ui::GridColumn* c) { CliqueTitulo(c); });
        ui::LoadFormData(*this, R"(inherited F_ConsultaTeste Caption="Consulta"
  inherited B_Localiza OnClick=B_LocalizaClick
  TEdit edtFiltro Left=8 Top=44 OnExit=edtFiltroExit
  TEdit edtOutro Left=140 Top=44
  TMemo mmCodigos Left=8 Top=70 Height=40
  TQuery Q DatabaseName=Data_Base
    SQL:
      select CODIGO, NOME
      from T
  TDataSource DS DataSet=Q
  TDBGrid Grade Left=8 Top=120 Width=300 Height=100 DataSource=DS OnTitleClick=GradeTitleClick
)");
    }
    // Records handler calls in the order they fire, and tests compare the whole sequence.
    std::vector<std::string> log;
};

class BaseFormsTest : public FrameTest {
protected:
    // The three rows sort differently by name (ana, bruno, carlos) than by code (carlos is 1), so
    // the first row shows which title sort was last applied.
    void SetUp() override {
        conn = db::Connection::Open(":memory:");
        conn->Execute("CREATE TABLE T (CODIGO INTEGER, NOME VARCHAR2(20))");
        for (auto [c, n] : {std::pair{1, "carlos"}, {2, "ana"}, {3, "bruno"}})
            conn->Execute("INSERT INTO T VALUES (:c, :n)", {{"c", rtl::Variant(c)}, {"n", rtl::Variant(n)}});
        frame::SetDatabaseConnection(conn.get());
    }
    // The base teardown runs before the shared connection is cleared, and the member connection is
    // destroyed after both.
    void TearDown() override {
        FrameTest::TearDown();
        frame::SetDatabaseConnection(nullptr);
    }
    std::unique_ptr<db::Connection> conn;
};

// Copies the query text into a vector so one EXPECT_EQ can compare every line at once.
std::vector<std::string> Lines(const db::SqlLines& sql) {
    std::vector<std::string> out;
    for (int i = 0; i < sql.Count(); ++i) out.push_back(sql[i]);
    return out;
}

}  // namespace

// The wrapped click still calls the original handler, so Escape in an ordinary edit both counts
// one B_Sair click and ends the modal loop with mrCancel.
TEST_F(BaseFormsTest, EscapeAnywhereClosesThroughSairButton) {
    auto* f = ui::CreateForm<ConsultaTeste>(&ui::App());
    int sair = 0;
    auto original = f->B_Sair->OnClick;
    f->B_Sair->OnClick = [&](ui::Component* s) { ++sair; original(s); };
    ui::ScriptedUser user("focus edtOutro\nkey Escape");
    user.Attach();
    EXPECT_EQ(f->ShowModal(), ui::mrCancel);
    EXPECT_EQ(sair, 1);
    // The empty text shows that Escape was not typed into the edit.
    EXPECT_EQ(f->Find<ui::Edit>("edtOutro")->Text(), "");
}

// The grid has two columns, CODIGO and NOME, so a first Enter moves to column 1 and a second wraps
// back to 0.
TEST_F(BaseFormsTest, EnterMovesOnFromEditsBreaksMemoLinesAndWalksGridColumns) {
    auto* f = ui::CreateForm<ConsultaTeste>(&ui::App());
    f->Find<ui::QueryComponent>("Q")->Open();
    f->Show();
    Play("focus edtFiltro\ntype 12\nkey Enter\nexpect focus edtOutro");
    EXPECT_EQ(f->Find<ui::Edit>("edtFiltro")->Text(), "12");  // Enter inserted nothing
    Play("focus mmCodigos\ntype 1\nkey Enter\ntype 2\nexpect focus mmCodigos");
    EXPECT_EQ(f->Find<ui::Memo>("mmCodigos")->Lines(), (std::vector<std::string>{"1", "2"}));
    auto* grid = f->Find<ui::DBGrid>("Grade");
    int gridKeys = 0;
    // Counts only Return keys, to show the grid's own handler still receives each Enter.
    grid->OnKeyPress = [&](ui::Component*, char32_t& k) { gridKeys += k == ui::chReturn; };
    Play("focus Grade\nkey Enter");
    EXPECT_EQ(grid->SelectedIndex(), 1);
    Play("key Enter\nexpect focus Grade");
    EXPECT_EQ(grid->SelectedIndex(), 0);  // from the last column back to the first
    EXPECT_EQ(gridKeys, 2);               // the key goes on to the grid
}

TEST_F(BaseFormsTest, LocalizaClearsTheActiveControlSoTheFieldExitRuns) {
    auto* f = ui::CreateForm<ConsultaTeste>(&ui::App());
    f->Show();
    Play("focus edtFiltro\nclick B_Localiza");
    EXPECT_EQ(f->log, (std::vector<std::string>{"exit edtFiltro", "localiza"}));
    EXPECT_EQ(f->ActiveControl(), nullptr);
    // The hidden chart button cannot be clicked, so the script raises ScriptError.
    EXPECT_FALSE(f->b_grafico->Visible());
    EXPECT_THROW(Play("click b_grafico"), ui::ScriptError);
}

TEST_F(BaseFormsTest, TitleClickSortsWithOneOrderByLineForTheLastColumn) {
    auto* f = ui::CreateForm<ConsultaTeste>(&ui::App());
    auto* q = f->Find<ui::QueryComponent>("Q");
    int cursorWhileOpening = 0;
    // Records the cursor during the reopen to prove the hourglass is shown while the query opens.
    q->Query().AfterOpen = [&](db::Query&) { cursorWhileOpening = ui::App().Cursor; };
    q->Open();
    f->Show();
    Play("title Grade NOME");
    // The rewrite adds the two marker comments and a quoted column name. Sorting by NOME puts
    // "ana" first.
    EXPECT_EQ(Lines(q->Query().SQL()), (std::vector<std::string>{"select CODIGO, NOME", "from T", "/* Clausula WHERE */",
                                                                  "/* Clausula ORDER BY */", "ORDER BY \"NOME\""}));
    EXPECT_EQ(q->Query().FieldByName("NOME").AsString(), "ana");
    EXPECT_EQ(cursorWhileOpening, ui::crHourGlass);
    EXPECT_EQ(ui::App().Cursor, ui::crDefault);
    // A second title click replaces the ORDER BY line rather than adding one, keeps a single WHERE
    // marker, and puts code 1, "carlos", first.
    Play("title Grade CODIGO");
    auto lines = Lines(q->Query().SQL());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("ORDER BY", 0) == 0; }), 1);
    EXPECT_EQ(lines.back(), "ORDER BY \"CODIGO\"");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "/* Clausula WHERE */"), 1);
    EXPECT_EQ(q->Query().FieldByName("NOME").AsString(), "carlos");
}

TEST_F(BaseFormsTest, TitleClickOnAFailingQueryRestoresTheCursor) {
    auto* f = ui::CreateForm<ConsultaTeste>(&ui::App());
    auto* q = f->Find<ui::QueryComponent>("Q");
    q->Open();
    f->Show();
    std::vector<std::string> errors;
    ui::App().OnException = [&](ui::Component*, const std::exception& e) { errors.push_back(e.what()); };
    // Dropping the table makes the reopen fail. The error reaches OnException exactly once, and
    // the cursor is still set back to default.
    conn->Execute("DROP TABLE T");
    Play("title Grade NOME");
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(ui::App().Cursor, ui::crDefault);
}
