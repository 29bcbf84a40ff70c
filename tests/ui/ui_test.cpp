// Focus moves, key routing, ownership, release timing, exception dispatch, edits and clipboard,
// menu shortcuts, form data and the grid over a real SQLite query.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/db/connection.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/variant.h"
#include "platform/ui/date_edit.h"
#include "platform/ui/grid.h"
#include "platform/ui/services.h"
#include "tests/support/stand_ins.h"
#include "tests/ui/ui_fixture.h"

using ui::App;

// Show focuses edtCodigo with an enter only. Each Tab then runs the old control's exit before the
// new control's enter, and Shift+Tab walks back the same way.
TEST_F(UiTest, ShowFocusesFirstTabStopAndTabRunsExitThenEnter) {
    auto* f = ShowSample();
    EXPECT_EQ(f->ActiveControl(), f->edtCodigo());
    Play("key Tab\nexpect focus edtNome\nkey Shift+Tab\nexpect focus edtCodigo");
    EXPECT_EQ(f->events, (std::vector<std::string>{"enter edtCodigo", "exit edtCodigo", "enter edtNome",
                                                   "exit edtNome", "enter edtCodigo"}));
}

TEST_F(UiTest, TabSkipsDisabledHiddenAndNonFocusableControls) {
    auto* f = ShowSample();
    std::vector<std::string> order;
    // Six Tabs pass the five other focusable controls and wrap back to edtCodigo.
    for (int i = 0; i < 6; ++i) {
        f->PressKey(ui::vk::Tab);
        order.push_back(f->ActiveControl()->Name);
    }
    // The speed button, the label, the disabled and the hidden button never take the focus.
    EXPECT_EQ(order, (std::vector<std::string>{"edtNome", "mmLista", "ckbOpcao", "cbxTipo", "B_OK", "edtCodigo"}));
}

TEST_F(UiTest, ExitHandlerThatRefocusesKeepsTheFocusAndSkipsTheEnter) {
    auto* f = ShowSample();
    f->keepCodigo = true;
    f->events.clear();
    // Moving to edtNome runs edtCodigo's exit, which refocuses edtCodigo. So edtNome's enter never
    // runs and the focus stays put.
    Play("focus edtNome\nexpect focus edtCodigo");
    EXPECT_EQ(f->events, (std::vector<std::string>{"exit edtCodigo"}));
}

TEST_F(UiTest, SpeedButtonLeavesFocusAndOnlyClearingTheActiveControlRunsTheExit) {
    auto* f = ShowSample();
    f->events.clear();
    // A speed button takes no focus, so clicking it runs no exit or enter and only "busca" is
    // logged.
    Play("type 12\nclick B_Busca\nexpect focus edtCodigo");
    EXPECT_EQ(f->events, (std::vector<std::string>{"busca"}));
    // Clearing the active control inside the click is what runs edtCodigo's exit, logged after
    // "busca".
    f->onBusca = [f] { f->SetActiveControl(nullptr); };
    f->SetActiveControl(f->edtCodigo());
    f->events.clear();
    Play("click B_Busca");
    EXPECT_EQ(f->events, (std::vector<std::string>{"busca", "exit edtCodigo"}));
    EXPECT_EQ(f->ActiveControl(), nullptr);
}

TEST_F(UiTest, F3InACodeFieldClicksItsSearchButton) {
    auto* f = ShowSample();
    f->events.clear();
    Play("key F3");
    EXPECT_EQ(f->events, (std::vector<std::string>{"busca"}));
    EXPECT_EQ(f->edtCodigo()->Text(), "");  // F3 types nothing
}

TEST_F(UiTest, KeyPreviewLetsTheFormSwallowOrChangeKeysFirst) {
    auto* f = ShowSample();
    std::vector<std::string> seen;
    // The form drops x and turns a into A. It only sees the keys when KeyPreview is set, and it
    // sees them before the edit's own handler.
    f->OnKeyPress = [&](ui::Component*, char32_t& k) {
        if (k == U'x') k = 0;
        if (k == U'a') k = U'A';
    };
    // Narrowing to char is enough here because every key typed is ASCII.
    f->edtCodigo()->OnKeyPress = [&](ui::Component*, char32_t& k) { seen.push_back(std::string(1, static_cast<char>(k))); };
    Play("type axb");
    EXPECT_EQ(f->edtCodigo()->Text(), "axb") << "without KeyPreview the form does not see the keys";
    f->edtCodigo()->SetText("");
    seen.clear();
    f->KeyPreview = true;
    Play("type axb");
    EXPECT_EQ(f->edtCodigo()->Text(), "Ab");
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "b"}));
}

TEST_F(UiTest, MenuShortcutRunsBeforeAnyKeyEventAndTypesNothing) {
    auto* f = ShowSample();
    bool keyDownSeen = false;
    f->KeyPreview = true;
    f->OnKeyDown = [&](ui::Component*, ui::Key&, unsigned) { keyDownSeen = true; };
    // Ctrl+P reaches Imprime1's click handler through the menu before any key event. So OnKeyDown
    // never runs, even with KeyPreview set, and the edit gets nothing.
    Play("key Ctrl+P");
    EXPECT_EQ(f->events.back(), "imprime");
    EXPECT_FALSE(keyDownSeen);
    EXPECT_EQ(f->edtCodigo()->Text(), "");
}

TEST_F(UiTest, OwnerFreesOwnedInReverseOrderAndAFreedChildLeavesItsOwner) {
    std::vector<std::string> freed;
    auto owner = std::make_unique<ui::Component>();
    for (const char* n : {"a", "b", "c"}) {
        auto* c = new ui::Component(owner.get());
        c->Name = n;
        c->AddFreeNotification([&freed, n] { freed.push_back(n); });
    }
    // Freeing b takes it out of its owner's list at once. Resetting owner then frees the rest
    // newest first: c, then a.
    ui::Free(owner->FindComponent("b"));
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->FindComponent("b"), nullptr);
    owner.reset();
    EXPECT_EQ(freed, (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(UiTest, ReleaseFreesTheFormOnlyAfterTheCurrentStep) {
    auto* f = ShowSample();
    bool freed = false, aliveAfterRelease = false;
    f->AddFreeNotification([&] { freed = true; });
    f->onBusca = [&] {
        f->Release();
        f->Caption();  // the form is whole for the rest of the handler
        aliveAfterRelease = !freed;
    };
    // Release only queues the free. "expect form none" after the click confirms the form is gone
    // once the step ends, and the component count confirms App holds nothing.
    ui::ScriptedUser user("click B_Busca\nexpect form none");
    user.Attach();
    user.RunAll();
    EXPECT_TRUE(aliveAfterRelease);
    EXPECT_TRUE(freed);
    EXPECT_EQ(App().ComponentCount(), 0);
}

TEST_F(UiTest, ModalResultOfButtonAndOfClosingTheWindow) {
    {
        auto* f = ui::CreateForm<SampleForm>(&App());
        // The form is never shown. Its ShowModal plays this attached script as the modal loop:
        // "type 7" fills the code and B_OK ends the loop with mrOk.
        ui::ScriptedUser user("type 7\nclick B_OK");
        user.Attach();
        EXPECT_EQ(f->ShowModal(), ui::mrOk);
        EXPECT_FALSE(f->Visible());
        EXPECT_EQ(f->edtCodigo()->Text(), "7");
    }
    {
        auto* f = ui::CreateForm<SampleForm>(&App());
        ui::ScriptedUser user("close");
        user.Attach();
        EXPECT_EQ(f->ShowModal(), ui::mrCancel);
    }
    {
        // OnCloseQuery can refuse; the modal loop then goes on with the next step.
        auto* f = ui::CreateForm<SampleForm>(&App());
        int asked = 0;
        // The first close is refused (asked 1 is not above 1) and the second allowed (2 > 1). The
        // loop goes on with the next step in between.
        f->OnCloseQuery = [&](ui::Component*, bool& can) { can = ++asked > 1; };
        ui::ScriptedUser user("close\nexpect form F_Teste\nclose");
        user.Attach();
        EXPECT_EQ(f->ShowModal(), ui::mrCancel);
        EXPECT_EQ(asked, 2);
    }
}

TEST_F(UiTest, HandlerExceptionsReachOnExceptionButTheSilentAbortDoesNot) {
    auto* f = ShowSample();
    std::vector<std::string> handled;
    App().OnException = [&](ui::Component*, const std::exception& e) { handled.push_back(e.what()); };
    f->onBusca = [] { throw rtl::Exception("falhou"); };
    Play("click B_Busca");
    // rtl::Abort reaches neither OnException nor a box, so handled still holds only "falhou".
    f->onBusca = [] { rtl::Abort(); };
    Play("click B_Busca");
    EXPECT_EQ(handled, (std::vector<std::string>{"falhou"}));
    // Without a handler the text goes to an error message box.
    App().OnException = nullptr;
    f->onBusca = [] { throw rtl::Exception("outra falha"); };
    Play("click B_Busca\nexpect message outra falha\nanswer ok");
    ASSERT_EQ(App().Messages().size(), 1u);
    EXPECT_EQ(App().Messages()[0].kind, ui::MsgKind::Error);
    // A handler that fails in turn: its own error reaches an error box, nothing escapes the step.
    App().OnException = [](ui::Component*, const std::exception&) { throw rtl::Exception("o tratador falhou"); };
    // The handler's own exception is turned into an error box, so the script can expect and answer
    // it.
    Play("click B_Busca\nexpect message o tratador falhou\nanswer ok");
}

TEST_F(UiTest, EditKeysSelectionAndClipboard) {
    auto* f = ShowSample();
    ui::Edit* e = f->edtCodigo();
    // Typing "ação" leaves the caret at the end. Backspace removes "o", Home and Right put the
    // caret after "a", and Delete removes "ç", leaving "aã".
    Play("type ação\nkey Backspace\nkey Home\nkey Right\nkey Delete");
    EXPECT_EQ(e->Text(), "aã");  // Backspace and Delete remove whole characters
    // Ctrl+A and Ctrl+C copy "aã" to the recording clipboard. Two pastes in the empty edtNome give
    // "aãaã".
    Play("key Ctrl+A\nkey Ctrl+C\nexpect clipboard aã\nfocus edtNome\nkey Ctrl+V\nkey Ctrl+V");
    EXPECT_EQ(f->edtNome()->Text(), "aãaã");
    Play("key Ctrl+A\nkey Ctrl+X");
    EXPECT_EQ(f->edtNome()->Text(), "");
    f->edtNome()->ReadOnly = true;
    Play("type z");
    EXPECT_EQ(f->edtNome()->Text(), "");
    // Typing into a read-only edit changes nothing and beeps once.
    EXPECT_EQ(Beeps(), 1);
    e->MaxLength = 3;
    Play("focus edtCodigo\nkey End\ntype xyz");
    // With MaxLength 3 only "x" fits after "aã". The limit therefore counts characters, not the
    // bytes of the accented letter.
    EXPECT_EQ(e->Text(), "aãx");
}

TEST_F(UiTest, MemoKeepsEnterAndCheckBoxAndComboAnswerTheUser) {
    auto* f = ShowSample();
    auto* m = f->Find<ui::Memo>("mmLista");
    // In a memo Enter starts a new line, so the lines become "10" and "20".
    Play("focus mmLista\ntype 10\nkey Enter\ntype 20");
    EXPECT_EQ(m->Lines(), (std::vector<std::string>{"10", "20"}));
    Play("tick ckbOpcao\nchoose cbxTipo Sintético");
    EXPECT_TRUE(f->Find<ui::CheckBox>("ckbOpcao")->Checked());
    EXPECT_EQ(f->events.back(), "ckbOpcao");
    EXPECT_EQ(f->Find<ui::ComboBox>("cbxTipo")->ItemIndex(), 1);
    // Up moves the combo from item 1, Sintético, back to item 0.
    Play("key Up");
    EXPECT_EQ(f->Find<ui::ComboBox>("cbxTipo")->Text(), "Analítico");
}

TEST_F(UiTest, FormDataFaultsNameTheLine) {
    struct Case {
        const char* data;
        const char* fragment;
    } cases[] = {
        {"TForm F\n  TNada X\n", "linha 2: classe desconhecida: TNada"},
        {"TForm F\n  TEdit E Cor=azul\n", "linha 2: propriedade desconhecida de TEdit: Cor"},
        {"TForm F\n  TEdit E OnExit=Nenhum\n", "linha 2: OnExit: Manipulador de evento desconhecido em F: Nenhum"},
        {"TForm F\n  TEdit E Caption=\"aberto\n", "linha 2: aspas sem fechamento"},
        {"TForm F\n  TEdit E PopupMenu=PM\n", "menu não encontrado: PM"},
        {"TForm F\n  TEdit E\n  TMemo E\n", "linha 3: o componente E já existe como TEdit"},
    };
    for (auto& c : cases) {
        // Owned frees each bare form after its case, since the form has no owner to do so.
        ui::Owned<ui::Form> f(new ui::Form(nullptr));
        try {
            ui::LoadFormData(*f, c.data);
            ADD_FAILURE() << "accepted: " << c.data;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
}

// What a detached program leaves shows up once it has run: waits up to ten seconds for it.
std::string WaitForFile(const std::filesystem::path& p) {
    // Polls every 10 ms, at most 1000 times. If the file never appears, the stream fails and the
    // result is empty.
    for (int i = 0; i < 1000 && !std::filesystem::exists(p); ++i) ::usleep(10000);
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(UiTest, SpawnOpenerPassesThePathWithoutAShell) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("ui_opener_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Under a shell the semicolon would start a second command that creates b. A file with the
    // whole odd name and no b shows the path went through as one argument.
    std::string tricky = (dir / "a; touch b").string();
    EXPECT_TRUE(ui::SpawnOpener("touch").Open(tricky));
    WaitForFile(tricky);
    EXPECT_TRUE(fs::exists(tricky));
    EXPECT_FALSE(fs::exists(dir / "b"));
    // Only a start that fails is a failure: what the program does afterwards is its own.
    EXPECT_TRUE(ui::SpawnOpener("false").Open(tricky));
    EXPECT_FALSE(ui::SpawnOpener("/nao/existe").Open(tricky));
    EXPECT_FALSE(ui::SpawnOpener("programa-que-nao-existe").Open(tricky));
    fs::remove_all(dir);
}

TEST_F(UiTest, DesktopOpenerTriesTheDesktopThenTheOfficeSuiteAndWaitsForNeither) {
    // Stand-in launchers on a PATH of their folder alone, each writing what it was given and what of
    // our secrets it sees, then staying open as an application does until its window closes.
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("ui_desktop_" + std::to_string(::getpid()));
    // Clears anything a former run with the same process id left behind.
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto launcher = [&](const char* name) {
        const std::string base = (dir / name).string();
        // Each launcher dumps its environment and writes its process id. It writes its argument to
        // a .tmp file and renames it to .log, so WaitForFile never reads a half-written log. exec
        // keeps the same process id running as sleep.
        standin::Write(dir, name, "env > '" + base + ".env'\necho $$ > '" + base + ".pid'\nprintf '%s' \"$1\" > '" + base +
                                      ".tmp'\nmv '" + base + ".tmp' '" + base + ".log'\nexec sleep 30\n");
    };
    // A shell would expand $(x); the log must hold the name exactly as given.
    std::string file = (dir / "planilha $(x).xlsx").string();
    {
        // PATH holds only this folder, so no launcher installed on the machine can be found.
        standin::ScopedPath path(dir.string());
        setenv("ERPHOST_PASSWORD", "segredo-do-host", 1);
        setenv("relp_api_token", "segredo-do-token", 1);
        setenv("RELP_CLIENT_SECRET", "segredo-do-cliente", 1);
        // Without a desktop launcher nothing starts, whatever the machine has installed.
        EXPECT_FALSE(ui::DesktopOpener().Open(file));
        launcher("soffice");
        const auto t0 = std::chrono::steady_clock::now();
        // With only soffice on PATH, the opener falls back to it.
        EXPECT_TRUE(ui::DesktopOpener().Open(file));
        EXPECT_EQ(WaitForFile(dir / "soffice.log"), file);
        launcher("xdg-open");
        // Once xdg-open exists it is the one started, and it writes its own log.
        EXPECT_TRUE(ui::DesktopOpener().Open(file));
        EXPECT_EQ(WaitForFile(dir / "xdg-open.log"), file);
        // Both still run (sleep 30); the opener returned long before, and left no child of ours behind.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
        int status = 0;
        // waitpid reports no children at all, so neither launcher was left as a child of this
        // process.
        EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
        for (const char* name : {"soffice", "xdg-open"}) {
            std::ifstream in(dir / (std::string(name) + ".env"));
            const std::string env((std::istreambuf_iterator<char>(in)), {});
            // The launchers keep a PATH that begins with the test folder. The three secret-valued
            // variables set above must not reach them.
            EXPECT_NE(env.find("PATH=" + dir.string() + ":"), std::string::npos) << name << ":\n" << env;
            EXPECT_EQ(env.find("segredo"), std::string::npos) << name << ":\n" << env;
        }
        ::unsetenv("ERPHOST_PASSWORD");
        ::unsetenv("relp_api_token");
        ::unsetenv("RELP_CLIENT_SECRET");
    }
    // The launchers are stopped by the process ids they wrote.
    for (const char* name : {"soffice", "xdg-open"}) {
        // The launchers are still sleeping and must be stopped here. A missing or empty pid file
        // reads as 0, and pid > 1 keeps kill away from 0 and 1.
        const long pid = std::atol(WaitForFile(dir / (std::string(name) + ".pid")).c_str());
        if (pid > 1) ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
    fs::remove_all(dir);
}

TEST_F(UiTest, GridOverARealQuery) {
    auto conn = db::Connection::Open(":memory:");
    conn->Execute("CREATE TABLE T (CODIGO INTEGER, NOME VARCHAR2(20))");
    conn->Execute("INSERT INTO T VALUES (1, 'um')");
    conn->Execute("INSERT INTO T VALUES (2, 'dois')");
    conn->Execute("INSERT INTO T VALUES (3, 'três')");
    // The form data names the database "data_base" while the resolver compares with "Data_Base",
    // so the match relies on SameName ignoring letter case.
    ui::SetDatabaseResolver([&](const std::string& n) { return ui::SameName(n, "Data_Base") ? conn.get() : nullptr; });
    auto* f = ui::CreateForm<ui::Form>(&App());
    ui::GridColumn* clicked = nullptr;
    f->BindTitleClick("TitleClick", [&](ui::GridColumn* c) { clicked = c; });
    ui::LoadFormData(*f, R"(TForm F_Grade Width=300 Height=200
  TQuery Q DatabaseName=data_base
    SQL:
      select CODIGO, NOME
      from T order by CODIGO
  TDataSource DS DataSet=Q
  TDBGrid G Align=client DataSource=DS OnTitleClick=TitleClick
)");
    f->Find<ui::QueryComponent>("Q")->Open();
    f->Show();
    auto* g = f->Find<ui::DBGrid>("G");
    ASSERT_EQ(g->Columns().size(), 2u);
    // Grid rows count from 1, and opening leaves the first row current.
    EXPECT_EQ(g->Row(), 1);
    Play("key Down\nkey Down\nkey Down");
    // Starting from row 1, three Downs reach row 3 and the last one does nothing.
    EXPECT_EQ(g->Row(), 3);  // stops at the last row
    // CellText takes a row from 1 and a column from 0, so column 1 is NOME.
    EXPECT_EQ(g->CellText(2, 1), "dois");
    // "choose G 2 NOME" moves to row 2 and selects the NOME column, index 1. "title G NOME" clicks
    // that column's title, which runs the handler bound in the form data.
    Play("choose G 2 NOME\ntitle G NOME");
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(g->SelectedIndex(), 1);
    ASSERT_NE(clicked, nullptr);
    EXPECT_EQ(clicked->FieldName, "NOME");

    // Row colours come from the handler, which sees the query on the painted row.
    g->OnDrawCell = [](ui::DBGrid& grid, int, ui::GridColumn*, ui::CellStyle& st) {
        // StyleOf positions the query on the painted row while the handler runs, then puts it
        // back. The row-2 check below confirms the put-back.
        if (grid.Query()->FieldByName("CODIGO").AsInteger() == 3) st.fontColor = 0xFF0000;
    };
    EXPECT_EQ(g->StyleOf(3, g->Columns()[0]).fontColor, 0xFF0000u);
    EXPECT_EQ(g->StyleOf(1, g->Columns()[0]).fontColor, 0x000000u);
    EXPECT_TRUE(g->StyleOf(2, g->Columns()[0]).selected);
    EXPECT_EQ(g->Row(), 2) << "painting moves no row";

    // Marks keep the order they were made in; a grid without multi-select refuses them.
    EXPECT_THROW(Play("mark G 1"), ui::ScriptError);
    g->MultiSelect = true;
    // Marking a marked row unmarks it. Rows 3, 1 and 2 are marked in that order, then 3 is
    // unmarked, leaving 1 and 2.
    Play("mark G 3\nmark G 1\nmark G 2\nmark G 3");
    EXPECT_EQ(g->MarkedRows(), (std::vector<int>{1, 2}));
    // The resolver captures conn, so it is removed before conn goes out of scope.
    ui::SetDatabaseResolver(nullptr);
}

// A two-digit year lies in the hundred years around the local clock's year (this year minus 50
// to plus 49), in a date edit and in the runtime's text-to-date conversion alike.
TEST_F(UiTest, TwoDigitYearsFallWithinFiftyYearsOfToday) {
    struct Caso {
        int hoje;
        const char* texto;
        int ano;
    } casos[] = {
        {2026, "1/2/99", 1999}, {2026, "1/2/76", 1976}, {2026, "1/2/75", 2075}, {2026, "1/2/00", 2000},
        {2026, "1/2/26", 2026}, {2026, "01/02/1899", 1899}, {2070, "1/2/20", 2020}, {2070, "1/2/19", 2119},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.texto) + " em " + std::to_string(c.hoje));
        // The clock is fixed to the case's year for both the date edit and TryStrToDateTime. With
        // 2026 the window is 1976 to 2075, so "76" gives 1976 and "75" gives 2075. With 2070 it is
        // 2020 to 2119, so "19" gives 2119. Four-digit years are taken as written.
        rtl::SetLocalClock([&] { return rtl::EncodeDate(c.hoje, 6, 1); });
        ui::DateEdit d;
        d.SetText(c.texto);
        // The date field takes no year before 1900; the runtime's conversion does.
        ASSERT_EQ(d.HasDate(), c.ano >= ui::DateEdit::kFirstYear);
        if (d.HasDate()) {
            EXPECT_EQ(rtl::DecodeDate(d.Date()).year, c.ano);
            EXPECT_EQ(rtl::DecodeDate(d.Date()).month, 2);
        }
        rtl::TDateTime v = 0;
        ASSERT_TRUE(rtl::TryStrToDateTime(c.texto, v));
        EXPECT_EQ(rtl::DecodeDate(v).year, c.ano);
    }
    // Restores the real clock for the tests that follow.
    rtl::SetLocalClock(nullptr);
}
