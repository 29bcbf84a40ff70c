// The table of layout changes of an edition, applied to a layout after it loads.
#include "reports/sales/common/ajustes_layout.h"

#include <sstream>

#include "platform/rtl/exception.h"

namespace sales_common {

namespace {

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Accepts only when stod used the whole text: "12.5" gives 12.5, "12px" stops at 2 of 4 characters
// and "x" throws inside stod; both reach the exception naming the line.
double Numero(const std::string& v, const std::string& onde) {
    try {
        size_t n = 0;
        double d = std::stod(v, &n);
        if (n == v.size()) return d;
    } catch (const std::exception&) {
    }
    throw rtl::Exception("Ajuste de layout inválido (" + onde + "): número esperado em \"" + v + "\"");
}

}  // namespace

void AjustaLayout(report::Report& r, const std::string& tabela) {
    std::istringstream in(tabela);
    std::string linha;
    // n counts every line read, skipped ones included, so the "linha N" in each message is the
    // line's number in the table itself.
    int n = 0;
    while (std::getline(in, linha)) {
        ++n;
        std::string t = Trim(linha);
        if (t.empty() || t[0] == '#') continue;
        std::istringstream s(t);
        std::string layout, elemento, propriedade, valor;
        s >> layout >> elemento >> propriedade;
        // Lines for other layouts are skipped before any look-up, so one table can serve several
        // layouts without their elements having to exist in this one.
        if (layout != r.name) continue;
        // The value is the rest of the line, so it may hold spaces; a quoted "" becomes the empty
        // string.
        std::getline(s, valor);
        valor = Trim(valor);
        if (valor.size() >= 2 && valor.front() == '"' && valor.back() == '"') valor = valor.substr(1, valor.size() - 2);
        const std::string onde = "linha " + std::to_string(n);
        report::Element* e = r.FindComponent(elemento);
        if (!e) throw rtl::Exception("Ajuste de layout inválido (" + onde + "): elemento " + elemento + " não existe em " + r.name);
        // "visible" treats every value other than exactly "true" as false; left, width and top go
        // through Numero; a "type" value other than dbtext or label reaches the last branch and
        // throws as an unknown property.
        if (propriedade == "caption") e->caption = valor;
        else if (propriedade == "visible") e->visible = valor == "true";
        else if (propriedade == "field") e->dataField = valor;
        else if (propriedade == "format") e->displayFormat = valor;
        else if (propriedade == "pipeline") e->pipeline = valor;
        else if (propriedade == "left") e->left = Numero(valor, onde);
        else if (propriedade == "width") e->width = Numero(valor, onde);
        else if (propriedade == "top") e->top = Numero(valor, onde);
        else if (propriedade == "place") {
            // Only position, size, font, alignment and format are copied; caption, field and
            // visibility stay as they were.
            const report::Element* outro = r.FindComponent(valor);
            if (!outro) throw rtl::Exception("Ajuste de layout inválido (" + onde + "): elemento " + valor + " não existe em " + r.name);
            e->left = outro->left;
            e->top = outro->top;
            e->width = outro->width;
            e->height = outro->height;
            e->font = outro->font;
            e->align = outro->align;
            e->displayFormat = outro->displayFormat;
        }
        else if (propriedade == "type" && valor == "dbtext") e->kind = report::ElementKind::DBText;
        else if (propriedade == "type" && valor == "label") e->kind = report::ElementKind::Label;
        else throw rtl::Exception("Ajuste de layout inválido (" + onde + "): propriedade " + propriedade);
    }
    // A change of place or width must leave every total the room it had when the layout loaded.
    report::CheckTotalFigures(r);
}

}  // namespace sales_common
