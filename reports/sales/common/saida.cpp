// Print or preview of a sales statement, and the demo's page files.
#include "reports/sales/common/saida.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "frame/forms/preview.h"
#include "platform/report/report.h"
#include "platform/ui/application.h"

namespace sales_common {

void SaidaRelatorio(ui::Form* dono, report::Report& rel, bool imprime, const std::string& prefixo) {
    if (imprime) {
        rel.settings.allowPrintToFile = true;
        rel.settings.device = report::DeviceType::Printer;
        rel.Print();
        return;
    }
    ui::Owned<TF_Preview> preview(ui::CreateForm<TF_Preview>(dono));
    preview->Execute(rel);
    preview.reset();
    GravaPaginasDemo(rel, prefixo);
}

void GravaPaginasDemo(report::Report& r, const std::string& prefixo) {
    const char* dir = std::getenv("RELP_OUT_DIR");
    if (!dir || !*dir || r.PreparedPageCount() == 0) return;
    namespace fs = std::filesystem;
    // The pages are read one by one from where the preview kept them, never all at once.
    // Pictures cost far more than the PDF: only the first pages the caller asked for (RELP_PNG_PAGES).
    const char* pedidas = std::getenv("RELP_PNG_PAGES");
    const int png = std::min(r.PreparedPageCount(), pedidas ? std::max(0, std::atoi(pedidas)) : 0);
    for (int i = 0; i < png; ++i) {
        const std::string p = (fs::path(dir) / (prefixo + r.name + "_p" + std::to_string(i + 1) + ".png")).string();
        report::WritePreparedPng(r, i, p);
        std::cout << p << "\n";
    }
    const std::string pdf = (fs::path(dir) / (prefixo + r.name + ".pdf")).string();
    report::WritePreparedPdf(r, pdf);
    std::cout << pdf << std::endl;
}

}  // namespace sales_common
