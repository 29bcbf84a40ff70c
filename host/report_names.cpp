// The menu texts of the four report entry points: the form's caption, with the edition beside it
// where three editions share one caption.
#include "host/report_names.h"

namespace host {
namespace {

struct Name {
    const char* entry;
    const char* text[3];  // pt, es, en
};

const Name kNames[] = {
    {"Ex_F_RDemonstrativoResultadoVendaFaturamento",
     {"Demonstrativo de Resultado de Vendas", "Estado de Resultados de Ventas", "Sales Results Statement"}},
    {"Ex_F_RDemonstrativoResultadoVendaNovo",
     {"Demonstrativo de Resultado de Vendas (novo)", "Estado de Resultados de Ventas (nuevo)",
      "Sales Results Statement (new)"}},
    {"Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor",
     {"Demonstrativo de Resultado de Vendas (cliente)", "Estado de Resultados de Ventas (cliente)",
      "Sales Results Statement (customer)"}},
    {"Ex_F_RDemonstrativoResultadoExercicio",
     {"Demonstrativo do Resultado do Exercício", "Estado de Resultados del Ejercicio", "Income Statement"}},
};

}  // namespace

std::string ReportName(const std::string& entryPoint, int language) {
    const int column = language == 2 ? 1 : language == 3 ? 2 : 0;
    for (const Name& n : kNames)
        if (entryPoint == n.entry) return n.text[column];
    return entryPoint;
}

}  // namespace host
