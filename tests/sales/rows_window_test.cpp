// A year's print reads the same pages when the rows of its queries do not fit the memory kept for
// them and wait in the temporary file: every layout of the standard edition, with its group
// breaks, its later passes and the day footers that read the period's returns day by day.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "tests/sales/sales_fixture.h"
#include "tests/support/stand_ins.h"

namespace {

class SalesJanelaTest : public SalesTest {
protected:
    static void SetUpTestSuite() { CreateDemoDb("sales_janela"); }

    // The printed texts without the clock's time of the print.
    std::string Impresso() {
        Imprime();
        EXPECT_NE(f->RelatorioEscolhido, nullptr);
        if (!f->RelatorioEscolhido) return {};
        static const std::regex hora("[0-9]{2}:[0-9]{2}(:[0-9]{2})?");
        return std::regex_replace(Textos(*f->RelatorioEscolhido), hora, "hh:mm");
    }

    // Open files of this process inside `dir` (the temporary files of the rows show there as
    // deleted entries).
    static int ArquivosAbertosEm(const fs::path& dir) {
        int n = 0;
        for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            const fs::path alvo = fs::read_symlink(e.path(), ec);
            if (!ec && alvo.string().rfind(dir.string() + "/", 0) == 0) ++n;
        }
        return n;
    }
};

TEST_F(SalesJanelaTest, EveryLayoutPrintsTheSamePagesWithItsRowsInTheTemporaryFile) {
    const fs::path pasta = Dir() / "linhas";
    fs::create_directories(pasta);
    for (int layout = 0; layout < 4; ++layout) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        // A new form: no query of the last layout's print is left open.
        f.reset();
        f.reset(ui::CreateForm<TF_RDemonstrativoResultadoVendaFaturamento>(nullptr));
        f->Show();
        Ano2025(layout);
        conn->Settings().rowMemoryBytes = db::RowMemory::kDefaultLimit;
        const std::string memoria = Impresso();
        ASSERT_FALSE(memoria.empty());
        ASSERT_EQ(ArquivosAbertosEm(pasta), 0);

        std::string arquivo;
        {
            const standin::ScopedEnv tmpdir("TMPDIR", pasta.string());
            conn->Settings().rowMemoryBytes = 0;
            arquivo = Impresso();
            // The form keeps its queries open after the print: their rows are in the folder now (the
            // summary-only layout's few rows fit the segment being filled).
            if (layout < 3) {
                EXPECT_GT(ArquivosAbertosEm(pasta), 0);
            }
        }
        EXPECT_TRUE(memoria == arquivo) << "as páginas mudaram com os registros no arquivo temporário (" << memoria.size()
                                        << " e " << arquivo.size() << " caracteres)";
    }
}

}  // namespace
