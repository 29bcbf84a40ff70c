// The error form against the real ERP functions on a seeded demo database: the Portuguese message
// of a constraint error, the technical copy, "CTB_ONLINE" recording, listing and clearing the
// inconsistencies, and a failing look-up that still shows the original text.
#include <filesystem>
#include <memory>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "frame/data/database.h"
#include "frame/forms/erro.h"
#include "frame/forms/inconsistencia.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/query.h"
#include "platform/rtl/exception.h"
#include "platform/ui/form_data.h"
#include "tests/frame_forms/frame_fixture.h"

namespace {

namespace fs = std::filesystem;

// A form whose button runs whatever the test puts in `action`, as any report handler may fail.
class FormComBotao : public ui::Form {
public:
    explicit FormComBotao(ui::Component* owner) : ui::Form(owner) {
        Bind("B_AcaoClick", [this](ui::Component*) { action(); });
        ui::LoadFormData(*this, "TForm F_Acao Width=200 Height=60\n  TButton B_Acao Caption=Acao OnClick=B_AcaoClick\n");
    }
    std::function<void()> action;
};

// The user in front of the inconsistency list: notes what the list shows, then closes it.
class ListReader : public ui::ScriptedUser {
public:
    ListReader() : ui::ScriptedUser("") {}
    void RunModal(ui::Form& form) override {
        shownForm = form.Name;
        if (auto* list = dynamic_cast<TF_ProcessarContabilizacaoInconsistencia*>(&form)) {
            rows = list->Q_Inconsistencia->Query().RecordCount();
            footer = list->cxGrid1->FooterText();
            period = list->sPeriodoContabil;
            firstDescription = list->cxGrid1->CellText(1, 5);
        }
        form.SetModalResult(ui::mrCancel);
    }
    std::string shownForm, footer, period, firstDescription;
    int rows = -1;
};

class ErroTest : public FrameTest {
protected:
    static void SetUpTestSuite() {
        dir = fs::temp_directory_path() / ("frame_erro_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        erpdb::DemoOptions o;
        o.items = 400;
        o.days = 60;
        erpdb::CreateDemoDatabase((dir / "erp.db").string(), o);
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    void SetUp() override {
        conn = db::Connection::Open((dir / "erp.db").string());
        erpdb::Install(*conn);
        frame::SetDatabaseConnection(conn.get());
        F_Erro = ui::CreateForm<TF_Erro>(&ui::App());
        ui::App().OnException = [](ui::Component* s, const std::exception& e) { F_Erro->Translate(s, e); };
        form = ui::CreateForm<FormComBotao>(&ui::App());
        form->Show();
    }
    void TearDown() override {
        FrameTest::TearDown();
        F_Erro = nullptr;
        frame::SetDatabaseConnection(nullptr);
        conn.reset();
    }
    int Count(const std::string& table) {
        db::Query q(conn.get());
        q.SQL().Add("SELECT COUNT(*) N FROM " + table);
        q.Open();
        return q.FieldByName("N").AsInteger();
    }
    static fs::path dir;
    std::unique_ptr<db::Connection> conn;
    FormComBotao* form = nullptr;
};
fs::path ErroTest::dir;

}  // namespace

TEST_F(ErroTest, ConstraintErrorShowsItsPortugueseMessageAndCopiesBothTexts) {
    std::string raw;
    form->action = [&] {
        db::Query q(conn.get());
        q.SQL().Add("SELECT CODIGO_PRODUTO, CODIGO_MATERIAL FROM DRAVO_VEN.PRODUTO");
        q.Open();
        try {
            conn->Execute("INSERT INTO DRAVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (999999, :c, 'X')",
                          {{"c", q.FieldByName("CODIGO_PRODUTO").AsVariant()}});
        } catch (const std::exception& e) {
            raw = e.what();
            throw;
        }
    };
    Play("click B_Acao\n"
         "expect form F_Erro\n"
         "expect text Memo1 \"Já existe um produto cadastrado com este código.\"\n"
         "click Copiarinformaestcnicas1\n"
         "key Enter\n"
         "expect form F_Acao");
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(F_Erro->MensagemTecnica(), raw);
    EXPECT_EQ(ui::GetServices().clipboard->GetText(),
              "****** Mensagem Exibida ******\nJá existe um produto cadastrado com este código.\n\n"
              "****** Mensagem Técnica ******\n" + raw + "\n");
    EXPECT_EQ(F_Erro->ModalResult(), ui::mrOk);
}

TEST_F(ErroTest, ApplicationErrorShowsItsOwnTextAndOkCloses) {
    form->action = [] { throw db::DatabaseError("ORA-20001: Empresa sem permissão.\nORA-06512: at line 1", 20001); };
    Play("click B_Acao\nexpect text Memo1 \"Empresa sem permissão.\"\nclick SpeedButton1\nexpect form F_Acao");
}

TEST_F(ErroTest, FailingLookUpStillShowsTheOriginalText) {
    auto bare = db::Connection::Open(":memory:");  // a database without the ERP's error function
    for (db::Connection* broken : {static_cast<db::Connection*>(nullptr), bare.get()}) {
        frame::SetDatabaseConnection(broken);
        form->action = [] { throw rtl::Exception("ORA-03113: end-of-file on communication channel"); };
        Play("click B_Acao\nexpect form F_Erro\nexpect text Memo1 \"ORA-03113: end-of-file on communication channel\"\n"
             "click SpeedButton1");
        // the original first, then why its message could not be looked up
        EXPECT_EQ(F_Erro->MensagemTecnica().rfind("ORA-03113: end-of-file on communication channel\n", 0), 0u)
            << F_Erro->MensagemTecnica();
    }
}

// Whatever fails after the error (the look-up of its message, the recording of the inconsistencies
// on a database without the accounting package), the user sees the original error and the
// technical copy holds it first, then the later failure.
TEST_F(ErroTest, LaterFailuresNeverReplaceTheOriginalError) {
    auto bare = db::Connection::Open(":memory:");
    frame::SetDatabaseConnection(bare.get());
    const std::string original = "ORA-20100: falha na contabilização CTB_ONLINE do lote 12";
    form->action = [&] { throw db::DatabaseError(original, 20100); };
    Play("click B_Acao\nexpect form F_Erro\nexpect text Memo1 \"" + original + "\"\nclick SpeedButton1");
    const std::string tecnica = F_Erro->MensagemTecnica();
    EXPECT_EQ(tecnica.rfind(original + "\n", 0), 0u) << tecnica;
    EXPECT_GT(tecnica.size(), original.size() + 1) << "the second error is kept too";
    EXPECT_EQ(ui::App().FindComponent("F_ProcessarContabilizacaoInconsistencia"), nullptr);
}

// An exception without text names its class rather than showing a blank form.
TEST_F(ErroTest, EmptyMessageShowsTheExceptionsClass) {
    struct Row {
        std::function<void()> raise;
        const char* classe;
    } rows[] = {{[] { throw rtl::Exception(""); }, "Exception"},
                {[] { throw db::DatabaseError("", 0); }, "DatabaseError"}};
    for (const Row& r : rows) {
        form->action = r.raise;
        Play("click B_Acao\nexpect form F_Erro\nclick SpeedButton1");
        EXPECT_EQ(F_Erro->MensagemTecnica(), r.classe);
        EXPECT_FALSE(F_Erro->Memo1->Text().empty()) << r.classe;
    }
}

TEST_F(ErroTest, CtbOnlineRecordsListsAndClearsTheInconsistencies) {
    ListReader user;
    user.Attach();
    // Anywhere in the message, not only at its start.
    form->action = [] { throw db::DatabaseError("ORA-20100: falha na contabilização CTB_ONLINE do lote 12", 20100); };
    ui::App().Dispatch(form, [&] { form->action(); });
    ui::App().ProcessMessages();
    EXPECT_EQ(user.shownForm, "F_ProcessarContabilizacaoInconsistencia");
    EXPECT_GT(user.rows, 0) << "the demo data carries unbalanced lots and bad accounts";
    EXPECT_EQ(user.footer, "Total:" + std::to_string(user.rows));
    EXPECT_NE(user.firstDescription.find("Lote"), std::string::npos);
    ASSERT_EQ(user.period.size(), std::string("dd/mm/yyyy a dd/mm/yyyy").size());
    EXPECT_EQ(user.period.substr(0, 10), user.period.substr(13));
    EXPECT_EQ(Count("DRAVO_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0) << "the table is emptied afterwards";
    EXPECT_TRUE(ui::App().Messages().empty()) << "no message box on this road";
    EXPECT_FALSE(F_Erro->Visible());
    EXPECT_EQ(ui::App().FindComponent("F_ProcessarContabilizacaoInconsistencia"), nullptr) << "released";

    // The same error again lists them again: zera_inconsistencia reset the package's memory.
    user.rows = -1;
    ui::App().Dispatch(form, [&] { form->action(); });
    EXPECT_GT(user.rows, 0);
}

TEST_F(ErroTest, CtbOnlineWithoutRowsShowsNothing) {
    conn->Execute("BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(:e); END;", {{"e", rtl::Variant(9999)}});
    ListReader user;
    user.Attach();
    ui::App().Dispatch(form, [] { throw rtl::Exception("CTB_ONLINE"); });
    ui::App().ProcessMessages();
    EXPECT_EQ(user.shownForm, "");
    EXPECT_EQ(Count("DRAVO_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);
    EXPECT_EQ(ui::App().FindComponent("F_ProcessarContabilizacaoInconsistencia"), nullptr);
}

TEST_F(ErroTest, CleanUpRunsWhenTheListingFails) {
    // The script ends while the list is open: that failure passes through, and the table is still emptied.
    form->action = [] { throw rtl::Exception("CTB_ONLINE"); };
    EXPECT_THROW(Play("click B_Acao"), ui::ScriptError);
    ui::App().ProcessMessages();
    EXPECT_EQ(Count("DRAVO_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);
    EXPECT_EQ(ui::App().FindComponent("F_ProcessarContabilizacaoInconsistencia"), nullptr);
}
