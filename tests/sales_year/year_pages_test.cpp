// A year's print at a million invoice items (the benches' volume) of the standard and customer
// editions' analytic and synthetic layouts: each page, as the print hands it to the PDF file,
// passes the page-text check, and each group footer equals the rows it closes. Under ctest one
// entry seeds the year into RELP_ANO_MILHAO and an entry per edition prints it; run by hand, the
// program seeds a year of its own. The sanitizer build skips it, as it does the other year prints.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "reports/sales/customer/U_RDemonstrativoResultadoVendaFaturamentoDalvor.h"
#include "reports/sales/standard/U_RDemonstrativoResultadoVendaFaturamento.h"
#include "tests/support/linhas_total.h"
#include "tests/support/page_text_check.h"
#include "tests/support/sales_form_test.h"

namespace {

constexpr int64_t kItems = 1000000;

// The year's folder: the one ctest's fixture seeds for the editions' entries (RELP_ANO_MILHAO),
// or, when the program runs alone, one of its own, seeded here and removed at the program's end.
class AnoMilhao : public ::testing::Environment {
public:
    void SetUp() override {
        if (pagecheck::kUnderSanitizer) return;
        if (const char* shared = std::getenv("RELP_ANO_MILHAO"); shared && *shared) {
            Pasta() = shared;
            Compartilhada() = true;
            return;
        }
        Pasta() = std::filesystem::temp_directory_path() / ("sales_ano_milhao_" + std::to_string(::getpid()));
        Semeia();
    }
    void TearDown() override {
        if (!Compartilhada() && !Pasta().empty()) std::filesystem::remove_all(Pasta());
    }
    static std::filesystem::path& Pasta() {
        static std::filesystem::path p;
        return p;
    }
    static bool& Compartilhada() {
        static bool shared = false;
        return shared;
    }
    static std::filesystem::path Banco() { return Pasta() / "erp.db"; }
    // Writes the year into the folder, replacing a database that an interrupted run left there.
    static erpdb::DemoStats Semeia() {
        std::filesystem::create_directories(Pasta());
        std::filesystem::remove(Banco());
        erpdb::DemoOptions o;
        o.items = kItems;
        o.days = 365;
        o.progress = [](const std::string& linha) { std::fprintf(stderr, "semeando o ano: %s\n", linha.c_str()); };
        const auto t0 = std::chrono::steady_clock::now();
        erpdb::DemoStats st = erpdb::CreateDemoDatabase(Banco().string(), o);
        std::fprintf(stderr, "ano de %lld itens semeado em %.0f s\n", static_cast<long long>(kItems),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        return st;
    }
};
const auto* const kAno = ::testing::AddGlobalTestEnvironment(new AnoMilhao);

// The fixture's entry: seeds the shared year once, before the editions' entries start.
TEST(AnoMilhaoSemeadura, SeedsTheSharedYear) {
    if (pagecheck::kUnderSanitizer) GTEST_SKIP() << "a year at a million items: the plain build prints it";
    if (!AnoMilhao::Compartilhada()) GTEST_SKIP() << "the program seeded a year of its own";
    const erpdb::DemoStats st = AnoMilhao::Semeia();
    EXPECT_GE(st.rows, kItems);
    EXPECT_TRUE(std::filesystem::exists(AnoMilhao::Banco()));
}

// Checks each page as the print hands it over and keeps none of them.
class PaginasConferidas : public report::PrintCapture {
public:
    explicit PaginasConferidas(report::Report* const& escolhido) : escolhido_(escolhido) {}
    void Take(const report::Document& doc, const report::Page& page) override {
        if (!grupos_ && escolhido_) grupos_ = std::make_unique<linhas_total::ConferenciaDeGrupos>(*escolhido_);
        ++paginas;
        pagecheck::PageFaults(doc, page, paginas, faltas, 40);
        // A figure that needed a font under 5 pt to fit: more digits than its column was drawn for.
        for (const report::Item& it : page.items)
            if (it.kind == report::ItemKind::Text && doc.FontAt(it.font).size < report::kMinFigureFont - 1e-9 &&
                miudas.size() < 20)
                miudas.push_back("página " + std::to_string(paginas) + ": \"" + std::string(page.Text(it)) + "\"");
        if (grupos_) grupos_->Pagina(doc, page, paginas);
    }
    linhas_total::Conferencia Grupos() const { return grupos_ ? grupos_->resultado : linhas_total::Conferencia{}; }
    int paginas = 0;
    std::vector<std::string> faltas, miudas;

private:
    report::Report* const& escolhido_;
    std::unique_ptr<linhas_total::ConferenciaDeGrupos> grupos_;
};

template <class Form>
class AnoMilhaoTest : public SalesFormTest<Form> {
protected:
    // The editions' entries print side by side into one folder: each its own file.
    AnoMilhaoTest() : SalesFormTest<Form>(Pdf()) {}
    static std::string Pdf() { return "ano_milhao_" + std::to_string(::getpid()) + ".pdf"; }
    static void SetUpTestSuite() {
        SeededDbTest::Dir() = AnoMilhao::Pasta();
        SeededDbTest::Banco() = AnoMilhao::Banco().string();
    }
    static void TearDownTestSuite() {}  // the environment, or ctest's cleanup entry, removes the year
    void SetUp() override {
        if (pagecheck::kUnderSanitizer) GTEST_SKIP() << "a year at a million items: the plain build prints it";
        ASSERT_TRUE(std::filesystem::exists(AnoMilhao::Banco()))
            << AnoMilhao::Banco().string() << " is missing: run the seeding entry first (ctest -R sales_year)";
        SalesFormTest<Form>::SetUp();
    }
    void TearDown() override {
        if (this->conn) SalesFormTest<Form>::TearDown();
    }

    // Presses "&Imprime" for the year in `layout` and checks every page on its way to the file.
    void ImprimeOAno(int layout) {
        auto& f = this->f;
        this->Ano2025(layout);
        const std::string pdf = (SeededDbTest::Dir() / Pdf()).string();
        report::SetPrinters({});
        ui::ScriptedUser user("answer print\nanswer save " + pdf + "\n");
        user.Attach();
        PaginasConferidas paginas(f->RelatorioEscolhido);
        const auto t0 = std::chrono::steady_clock::now();
        this->Clica(f->B_Imprime);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_TRUE(user.Finished());
        ui::App().SetUser(nullptr);
        ASSERT_NE(f->RelatorioEscolhido, nullptr);
        const std::string nome = f->RelatorioEscolhido->name;
        std::fprintf(stderr, "%s: %d páginas impressas e conferidas em %.0f s\n", nome.c_str(), paginas.paginas, s);
        ::testing::Test::RecordProperty("paginas_" + nome, paginas.paginas);
        ASSERT_GT(paginas.paginas, 0);
        EXPECT_TRUE(paginas.faltas.empty()) << nome << ", " << paginas.paginas << " páginas:\n" << pagecheck::Report(paginas.faltas);
        // Every total column holds twelve integer digits at 5 pt: no figure of the year needs less.
        ::testing::Test::RecordProperty("abaixo_de_5pt_" + nome, static_cast<int>(paginas.miudas.size()));
        EXPECT_TRUE(paginas.miudas.empty()) << nome << ", figuras abaixo de 5 pt:\n" << pagecheck::Report(paginas.miudas);
        const linhas_total::Conferencia grupos = paginas.Grupos();
        EXPECT_TRUE(grupos.falhas.empty()) << nome << ", " << grupos.rodapes << " rodapés:\n" << pagecheck::Report(grupos.falhas);
        std::filesystem::remove(pdf);
    }
};

using PadraoAnoMilhaoTest = AnoMilhaoTest<TF_RDemonstrativoResultadoVendaFaturamento>;
using ClienteAnoMilhaoTest = AnoMilhaoTest<TF_RDemonstrativoResultadoVendaFaturamentoDalvor>;

TEST_F(PadraoAnoMilhaoTest, AnalyticAndSyntheticYearsPassThePageCheck) {
    for (int layout : {0, 1}) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        ImprimeOAno(layout);
    }
}

TEST_F(ClienteAnoMilhaoTest, AnalyticAndSyntheticYearsPassThePageCheck) {
    for (int layout : {0, 1}) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        ImprimeOAno(layout);
    }
}

}  // namespace
