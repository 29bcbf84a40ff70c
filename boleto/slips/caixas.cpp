// Texts cut at the edge of their boxes: a payee's name of 150 characters or an instruction line
// wider than the memo must not run over the next box or its rule. The digitable lines are laid
// out to fit, and amounts are never cut: both are left whole.
#include <string>
#include <vector>

#include "boleto/slips/boleto_impresso.h"
#include "platform/report/devices.h"

namespace boleto {
namespace {

// Room left between a text's advance and its box's edge, in mm: ink stays off the rule.
constexpr double kFolga = 0.6;

// The longest prefix of `texto` (whole characters, blanks at its end removed) that fits `largura`.
std::string Cortado(const std::string& texto, const report::Font& fonte, double largura) {
    if (texto.empty() || report::MeasureTextWidth(texto, fonte) <= largura) return texto;
    std::vector<std::size_t> fins;  // byte offset after each character
    for (std::size_t i = 0; i < texto.size(); ++i)
        if (i + 1 == texto.size() || (static_cast<unsigned char>(texto[i + 1]) & 0xC0) != 0x80) fins.push_back(i + 1);
    std::size_t lo = 0, hi = fins.size();  // prefix of `lo` characters fits, of `hi` does not
    while (hi - lo > 1) {
        const std::size_t m = (lo + hi) / 2;
        if (report::MeasureTextWidth(texto.substr(0, fins[m - 1]), fonte) <= largura) lo = m;
        else hi = m;
    }
    std::string r = lo ? texto.substr(0, fins[lo - 1]) : std::string();
    while (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
}

void CortarBanda(report::Band* banda) {
    if (!banda) return;
    for (auto& e : banda->elements) {
        // Amounts are never cut (a cut amount is another amount): their boxes hold the widest.
        if (!e->visible || e->name.rfind("txtLinhaDigitavel", 0) == 0 || e->name.rfind("txtValor", 0) == 0) continue;
        const double largura = e->width - kFolga;
        if (e->kind == report::ElementKind::Label && !e->wordWrap) e->caption = Cortado(e->caption, e->font, largura);
        else if (e->kind == report::ElementKind::Memo && !e->wordWrap)
            for (std::string& l : e->lines) l = Cortado(l, e->font, largura);
    }
}

}  // namespace

void CortarNasCaixas(TBoletoBase& form) {
    report::Report& r = form.Relatorio();
    for (report::Band* b : {r.title.get(), r.pageHeader.get(), r.detail.get(), r.pageFooter.get(), r.summary.get()})
        CortarBanda(b);
    for (auto& b : r.subDetails) CortarBanda(b.get());
}

}  // namespace boleto
