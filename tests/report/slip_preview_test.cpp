// The slip preview window: captioned with the report's title, fitted to the page, saving the
// prepared pages as PDF through the save dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/report/printer.h"
#include "platform/report/report.h"
#include "platform/report/slip_preview.h"
#include "platform/ui/application.h"
#include "platform/ui/script.h"

TEST(SlipPreviewTest, FitsThePageAndSavesAsPdf) {
    auto r = report::Report::FromJson(R"({
      "name": "boleto", "page": {"paper": "A4", "margins": {"left": 10, "top": 5, "right": 10, "bottom": 0}},
      "settings": {"title": "Boleto 0001"},
      "title": {"name": "a", "height": 200, "elements": [{"type": "label", "name": "l1", "caption": "Recibo do Pagador", "left": 0, "top": 0, "width": 80, "height": 5}]},
      "summary": {"name": "b", "height": 100, "elements": [{"type": "label", "name": "l2", "caption": "Ficha de Compensação", "left": 0, "top": 0, "width": 80, "height": 5}]}
    })");
    // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable char array
    // rather than a string literal.
    char tmpl[] = "/tmp/relp-slip-XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl);
    std::string pdf = (dir / "boleto.pdf").string();
    // The script is played in order: it checks the status shows two pages, presses save, gives the
    // PDF path to the save dialog, then closes the window.
    ui::ScriptedUser user("expect form SlipPreview\nexpect text L_Status \"Página 1 de 2\"\nclick B_Salvar\nanswer save " + pdf +
                          "\nclick B_Fechar\n");
    user.Attach();
    report::ShowSlipPreview(*r);
    EXPECT_TRUE(user.Finished());
    std::string info;
    // A zero exit from pdfinfo shows the saved file is a readable PDF, and its report, captured in
    // info, must count two pages.
    ASSERT_EQ(report::RunProgram({"pdfinfo", pdf}, &info), 0);
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    std::string text;
    report::RunProgram({"pdftotext", pdf, "-"}, &text);
    // This caption belongs to the summary band, so finding it shows the second page was saved too.
    EXPECT_NE(text.find("Ficha de Compensação"), std::string::npos);
    std::filesystem::remove_all(dir);
}
