// Texts fitted to their boxes: instruction lines wrap inside the memo, and a payee's name of 150
// characters is cut at its box's edge rather than run over the next box or its rule. The
// digitable lines are laid out to fit, and amounts are never cut: both are left whole.
#include <algorithm>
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

// A word wider than the box breaks between characters; otherwise lines break at blanks.
void QuebrarLinha(const std::string& texto, const report::Font& fonte, double largura, std::vector<std::string>& saida) {
    if (report::MeasureTextWidth(texto, fonte) <= largura) {  // a line that fits stays as typed
        saida.push_back(texto);
        return;
    }
    std::string linha;
    std::size_t i = 0;
    while (i < texto.size()) {
        const std::size_t fim = std::min(texto.find(' ', i), texto.size());
        std::string palavra = texto.substr(i, fim - i);
        i = fim < texto.size() ? fim + 1 : fim;
        if (palavra.empty()) continue;
        const std::string junto = linha.empty() ? palavra : linha + " " + palavra;
        if (report::MeasureTextWidth(junto, fonte) <= largura) {
            linha = junto;
            continue;
        }
        if (!linha.empty()) saida.push_back(std::move(linha));
        linha.clear();
        while (report::MeasureTextWidth(palavra, fonte) > largura) {
            std::string parte = Cortado(palavra, fonte, largura);
            if (parte.empty()) parte = palavra.substr(0, 1);  // a box narrower than one character
            palavra.erase(0, parte.size());
            saida.push_back(std::move(parte));
        }
        linha = std::move(palavra);
    }
    if (!linha.empty() || saida.empty()) saida.push_back(std::move(linha));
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

std::size_t QuebrarNaCaixa(report::Element& memo, const std::vector<std::string>& linhas) {
    const double largura = memo.width - kFolga;
    std::vector<std::string> quebradas;
    for (const std::string& l : linhas) QuebrarLinha(l, memo.font, largura, quebradas);
    // The lines the box holds: as many as the device's own line height lets into its height.
    std::string texto;
    std::size_t cabem = 0;
    for (std::size_t n = 1;; ++n) {
        texto += n > 1 ? "\nX" : "X";
        if (report::MeasureTextHeight(texto, memo.font, memo.width, false) > memo.height + 1e-6) break;
        cabem = n;
        if (n > quebradas.size()) break;
    }
    memo.lines = std::move(quebradas);
    return cabem;
}

void CortarNasCaixas(TBoletoBase& form) {
    report::Report& r = form.Relatorio();
    for (report::Band* b : {r.title.get(), r.pageHeader.get(), r.detail.get(), r.pageFooter.get(), r.summary.get()})
        CortarBanda(b);
    for (auto& b : r.subDetails) CortarBanda(b.get());
}

}  // namespace boleto
