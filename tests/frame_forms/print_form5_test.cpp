// TF_Print_Form5: the guard around the descendant's report handler (sender passed on, field exit
// first, second click silently aborted, flag released on every path), hidden buttons, Enter-as-Tab
// and the form texts following the language dispatcher.
#include "frame/forms/print_form5.h"
#include "platform/i18n/lang.h"
#include "platform/rtl/exception.h"
#include "platform/ui/form_data.h"
#include "tests/frame_forms/frame_fixture.h"

namespace {

// A report form as the reports write them: both buttons bound to one B_VisualizaClick that tells
// them apart by the sender.
class RelatorioTeste : public TF_Print_Form5 {
public:
    explicit RelatorioTeste(ui::Component* owner) : TF_Print_Form5(owner) {
        Bind("B_VisualizaClick", [this](ui::Component* s) { B_VisualizaClick(s); });
        Bind("edtCodigoExit", [this](ui::Component*) { log.push_back("exit edtCodigo"); });
        ui::LoadFormData(*this, R"(inherited F_RelatorioTeste Caption="Relatório de teste"
  inherited B_Visualiza OnClick=B_VisualizaClick
  inherited B_Imprime OnClick=B_VisualizaClick
  TEdit edtCodigo Left=8 Top=50 OnExit=edtCodigoExit
  TEdit edtNome Left=8 Top=80
)");
    }
    void B_VisualizaClick(ui::Component* sender) {
        TF_Print_Form5::B_VisualizaClick(sender);
        log.push_back(sender == B_Imprime ? "imprime" : "visualiza");
        if (action) action();
    }
    std::vector<std::string> log;
    std::function<void()> action;
};

}  // namespace

TEST_F(FrameTest, GuardRunsTheFieldExitThenTheDescendantWithTheSameSender) {
    auto* f = ui::CreateForm<RelatorioTeste>(&ui::App());
    f->Show();
    Play("focus edtCodigo\nclick B_Visualiza\nfocus edtCodigo\nclick B_Imprime");
    EXPECT_EQ(f->log, (std::vector<std::string>{"exit edtCodigo", "visualiza", "exit edtCodigo", "imprime"}));
    EXPECT_EQ(f->ActiveControl(), nullptr);
    EXPECT_FALSE(f->Running());
}

TEST_F(FrameTest, SecondReportClickWhileOneRunsEndsInTheSilentAbort) {
    auto* f = ui::CreateForm<RelatorioTeste>(&ui::App());
    std::vector<std::string> errors;
    ui::App().OnException = [&](ui::Component*, const std::exception& e) { errors.push_back(e.what()); };
    bool runningInside = false, opened = false;
    f->action = [&] {
        if (opened) return;
        opened = true;
        runningInside = f->Running();
        // A click on "&Imprime" delivered while the run is under way (a person cannot reach the form
        // under a modal preview, so it comes as a message dispatched during the run).
        ui::App().Dispatch(f, [&] { f->Find<ui::Control>("B_Imprime")->Click(); });
    };
    f->Show();
    Play("click B_Visualiza\nclick B_Imprime");
    EXPECT_TRUE(runningInside);
    EXPECT_EQ(f->log, (std::vector<std::string>{"exit edtCodigo", "visualiza", "imprime"}));
    EXPECT_TRUE(errors.empty()) << "the abort is silent";
    EXPECT_TRUE(ui::App().Messages().empty());
}

TEST_F(FrameTest, GuardReleasesTheFlagWhenTheHandlerFailsOrAborts) {
    auto* f = ui::CreateForm<RelatorioTeste>(&ui::App());
    std::vector<std::string> errors;
    ui::App().OnException = [&](ui::Component*, const std::exception& e) { errors.push_back(e.what()); };
    f->Show();
    f->action = [] { throw rtl::Exception("ORA-01476: divisor is equal to zero"); };
    Play("click B_Visualiza");
    EXPECT_FALSE(f->Running());
    f->action = [] { rtl::Abort(); };
    Play("click B_Imprime");
    EXPECT_FALSE(f->Running());
    f->action = nullptr;
    Play("click B_Visualiza");
    EXPECT_EQ(f->log, (std::vector<std::string>{"exit edtCodigo", "visualiza", "imprime", "visualiza"}));
    EXPECT_EQ(errors, (std::vector<std::string>{"ORA-01476: divisor is equal to zero"}));
}

TEST_F(FrameTest, ExportAndMailButtonsAreHiddenAndSairCloses) {
    auto* f = ui::CreateForm<RelatorioTeste>(&ui::App());
    EXPECT_FALSE(f->B_Exportar->Visible());
    EXPECT_FALSE(f->B_Envia->Visible());
    EXPECT_TRUE(f->KeyPreview);
    EXPECT_EQ(f->BorderStyle, ui::BorderStyle::Single);
    ui::ScriptedUser user("type 1\nkey Enter\nexpect focus edtNome\nclick B_Exportar");
    user.Attach();
    EXPECT_THROW(f->ShowModal(), ui::ScriptError);
    ui::ScriptedUser sair("click B_Sair");
    sair.Attach();
    EXPECT_EQ(f->ShowModal(), ui::mrCancel);
}

TEST_F(FrameTest, FormTextsFollowTheLanguageDispatcher) {
    auto* f = ui::CreateForm<RelatorioTeste>(&ui::App());
    auto& d = i18n::MainDispatcher();
    d.SetActiveLanguage(i18n::kEnglish);
    EXPECT_EQ(f->B_Visualiza->Caption(), "&View");
    EXPECT_EQ(f->B_Sair->Hint, "Close the window");
    auto* later = ui::CreateForm<RelatorioTeste>(&ui::App());
    EXPECT_EQ(later->B_Imprime->Caption(), "&Print") << "a form created later starts in the active language";
    d.SetActiveLanguage(i18n::kSpanish);
    EXPECT_EQ(f->B_Sair->Caption(), "&Salir");
    d.SetActiveLanguage(7);  // not a language: Portuguese
    EXPECT_EQ(f->B_Visualiza->Caption(), "&Visualiza");
    EXPECT_EQ(f->B_Visualiza->Hint, "Exibir o relatório em vídeo");
    EXPECT_EQ(f->Caption(), "Relatório de teste");  // the descendant's caption is its own
}
