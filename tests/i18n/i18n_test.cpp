// Text tables, the dispatcher and per-form translators over a real form, and the localizer's INI.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/i18n/lang.h"
#include "platform/i18n/localizer.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/form_data.h"

namespace {

// The radio group starts on its second item so the test can check that translating the items keeps
// the choice, and B_Sair has a table row for its hint but none for its caption.
const char* kForm = R"(TForm F_Opcoes Caption="Opções"
  TLabel lblTipo Caption="Tipo"
  TRadioGroup rdgTipoRel Caption="Opção" ItemIndex=1
    Items:
      Analítico
      Sintético
  TSpeedButton B_Sair Caption="&Sair" Hint="Fechar a janela"
)";

// Each row is a key of component and property, then the Portuguese, Spanish and English texts,
// tab-separated; an empty column, as lblTipo's Spanish, keeps the Portuguese text, list items are
// joined by '|', and Sumido names no component of kForm.
const char* kTable = "# form texts\n"
                     "F_Opcoes.Caption\tOpções\tOpciones\tOptions\n"
                     "lblTipo.Caption\tTipo\t\tType\n"
                     "rdgTipoRel.Items\tAnalítico|Sintético\tAnalítico|Sintético\tDetailed|Summary\n"
                     "B_Sair.Hint\tFechar a janela\tCerrar la ventana\tClose the window\n"
                     "Sumido.Caption\tNão existe\tNo existe\tMissing\n";

class I18nTest : public ::testing::Test {
protected:
    // Clears any dispatcher a test installed and sets Portuguese back, so each test starts from
    // the form's own texts; the forms owned by the application go with its components.
    void TearDown() override {
        i18n::SetMainDispatcher(nullptr);
        i18n::MainDispatcher().SetActiveLanguage(i18n::kPortuguese);
        ui::App().DestroyComponents();
    }
    ui::Form* MakeForm() {
        auto* f = ui::CreateForm<ui::Form>(&ui::App());
        ui::LoadFormData(*f, kForm);
        // The pointer is not kept: the tests see the translations only through the form's
        // controls.
        auto* t = new i18n::Translator(f);
        t->AddTable(kTable);
        return f;
    }
};

}  // namespace

TEST_F(I18nTest, FormsFollowTheDispatcherAndKeepStateAndUntranslatedTexts) {
    auto* f = MakeForm();
    auto* rg = f->Find<ui::RadioGroup>("rdgTipoRel");
    // Switching the main dispatcher's language retranslates the form already on screen, with no
    // call on the form.
    i18n::MainDispatcher().SetActiveLanguage(i18n::kEnglish);
    EXPECT_EQ(f->Caption(), "Options");
    EXPECT_EQ(rg->Items, (std::vector<std::string>{"Detailed", "Summary"}));
    EXPECT_EQ(rg->ItemIndex(), 1) << "translating the items keeps the choice";
    EXPECT_EQ(f->Find<ui::SpeedButton>("B_Sair")->Caption(), "&Sair") << "a text without a table row stays";
    i18n::MainDispatcher().SetActiveLanguage(i18n::kSpanish);
    EXPECT_EQ(f->Find<ui::Label>("lblTipo")->Caption(), "Tipo") << "a missing translation keeps the Portuguese text";
    EXPECT_EQ(f->Find<ui::SpeedButton>("B_Sair")->Hint, "Cerrar la ventana");
    // Language 0 ends as Portuguese, and the texts go back to the table's first column.
    i18n::MainDispatcher().SetActiveLanguage(0);
    EXPECT_EQ(i18n::MainDispatcher().ActiveLanguage(), i18n::kPortuguese);
    EXPECT_EQ(f->Caption(), "Opções");
}

TEST_F(I18nTest, TheDataModulesDispatcherTakesOverTheFormsOnScreen) {
    auto* f = MakeForm();
    auto* dm = new ui::DataModule(&ui::App());
    auto* d = new i18n::LangDispatcher(dm);
    d->SetActiveLanguage(i18n::kEnglish);
    // Installing a dispatcher already set to English retranslates the form at once.
    i18n::SetMainDispatcher(d);
    EXPECT_EQ(f->Caption(), "Options");
    ui::Free(dm);  // freeing the data module hands the forms back to the built-in dispatcher
    EXPECT_EQ(f->Caption(), "Opções");
    i18n::MainDispatcher().SetActiveLanguage(i18n::kSpanish);
    EXPECT_EQ(f->Caption(), "Opciones");
}

TEST_F(I18nTest, MalformedTableLinesAreReportedWithTheirLine) {
    // In turn: a key without a dot, a key ending at its dot, a key with no texts, and a row with
    // four texts instead of three.
    for (const char* bad : {"semponto\tA\tB\tC\n", "X.\tA\n", "X.Caption\n", "X.Caption\ta\tb\tc\td\n"}) {
        EXPECT_THROW(i18n::ParseTextTable(std::string("# ok\n") + bad), std::invalid_argument) << bad;
    }
    try {
        i18n::ParseTextTable("A.Caption\ta\n\nB\tb\n");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("linha 3"), std::string::npos);
    }
}

TEST_F(I18nTest, LocalizerReadsTheIniSkipsBadLinesAndClampsTheLanguage) {
    namespace fs = std::filesystem;
    i18n::Localizer loc;
    fs::path dir = fs::temp_directory_path() / ("i18n_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Without a file, Text returns the fallback it is given.
    EXPECT_FALSE(loc.LoadFromFile((dir / "traducaodevexpress.ini").string())) << "a missing file is no error";
    EXPECT_EQ(loc.Text("sdxGridGroupByBox", "Group by"), "Group by");

    // The file starts with a UTF-8 byte order mark and a ';' comment. The line without '=' and the
    // one with an empty key are the two skipped lines, and a value is split at its first '=' only.
    std::ofstream(dir / "traducaodevexpress.ini") << "\xEF\xBB\xBF; pack strings\n"
                                                     "[Portuguese (Brazil)]\n"
                                                     "sdxGridGroupByBox=Arraste um cabeçalho aqui\n"
                                                     "linha sem igual\n"
                                                     "=sem chave\n"
                                                     "sdxFilter=Filtro=sim\n";
    ASSERT_TRUE(loc.LoadFromFile((dir / "traducaodevexpress.ini").string()));
    EXPECT_EQ(loc.SkippedLines(), 2);
    loc.SetLanguageIndex(1);  // the file holds one language: clamped to it
    EXPECT_EQ(loc.LanguageIndex(), 0);
    EXPECT_EQ(loc.Text("sdxGridGroupByBox", "x"), "x") << "not active yet";
    loc.SetActive(true);
    EXPECT_EQ(loc.Text("sdxGridGroupByBox", "x"), "Arraste um cabeçalho aqui");
    EXPECT_EQ(loc.Text("sdxFilter", "x"), "Filtro=sim");

    // Loading again replaces the sections, and index 1 picks the second of the three, [B].
    loc.LoadFromText("[A]\nk=a\n[B]\nk=b\n[C]\nk=c\n");
    loc.SetLanguageIndex(1);
    EXPECT_EQ(loc.Text("k", ""), "b");
    fs::remove_all(dir);
}
