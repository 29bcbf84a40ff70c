// Reads the total lines of a printed report back from its display list: each line that starts
// with a caption, its figures keyed by the right edge of their boxes, which they share with their
// column's title, so a test can check a line's percentage against that line's own columns.
#pragma once

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/report/display_list.h"

namespace linhas_total {

// A figure as the layouts print it: "1.234,56" or "-12,3" (pt-BR separators).
inline std::optional<double> Numero(std::string_view t) {
    std::string s;
    for (char c : t) {
        if (c == '.') continue;
        if (c == ',') s += '.';
        else if ((c >= '0' && c <= '9') || c == '-') s += c;
        else return std::nullopt;
    }
    if (s.empty() || s == "-") return std::nullopt;
    return std::stod(s);
}

inline long Borda(const report::Item& it) { return std::lround((it.x + it.w) * 20); }  // 1/20 mm

struct Linha {
    int pagina;
    std::map<long, double> valores;  // right edge -> figure
};

// Every line of `doc` whose first text is `rotulo`: the figures printed on it.
inline std::vector<Linha> Linhas(const report::Document& doc, const std::string& rotulo) {
    std::vector<Linha> r;
    for (size_t p = 0; p < doc.pages.size(); ++p) {
        const report::Page& pg = doc.pages[p];
        for (const report::Item& it : pg.items) {
            if (it.kind != report::ItemKind::Text || pg.Text(it) != rotulo) continue;
            Linha l{static_cast<int>(p), {}};
            for (const report::Item& o : pg.items)
                if (o.kind == report::ItemKind::Text && std::fabs(o.y - it.y) < 0.05f && o.x > it.x)
                    if (auto v = Numero(pg.Text(o))) l.valores[Borda(o)] = *v;
            r.push_back(l);
        }
    }
    return r;
}

// The right edge of the first column title reading `titulo` in `doc`, or -1.
inline long BordaDoTitulo(const report::Document& doc, const std::string& titulo) {
    for (const report::Page& pg : doc.pages)
        for (const report::Item& it : pg.items)
            if (it.kind == report::ItemKind::Text && pg.Text(it) == titulo) return Borda(it);
    return -1;
}

// The figure the last line of `rotulo` prints under the title `titulo`; NaN when there is none.
inline double Valor(const report::Document& d, const std::string& rotulo, const char* titulo) {
    const auto linhas = Linhas(d, rotulo);
    const long b = BordaDoTitulo(d, titulo);
    if (linhas.empty() || !linhas.back().valores.count(b)) return std::nan("");
    return linhas.back().valores.at(b);
}

// The synthetic (1) and per-customer (2) layouts print the same "Total Geral:" net: `imprime`
// prints a layout and hands back its pages.
template <class Imprime>
void MesmoLiquidoGeral(Imprime imprime) {
    double liquido[2];
    for (int layout : {1, 2}) liquido[layout - 1] = Valor(imprime(layout), "Total Geral:", "Líquida");
    ASSERT_FALSE(std::isnan(liquido[0]));
    EXPECT_DOUBLE_EQ(liquido[0], liquido[1]);
}

// Every line of `rotulo` prints, under the title `perc`, the figure under `dividendo` over the one
// under `bruta` × 100 (rounded to 2; 0 for a zero gross): the line's own ratio.
inline void PercentualDaPropriaLinha(const report::Document& d, const std::string& rotulo, const char* dividendo,
                                     const char* bruta = "Bruta", const char* perc = "%", double tolerancia = 0.011) {
    const long b = BordaDoTitulo(d, bruta), m = BordaDoTitulo(d, dividendo), p = BordaDoTitulo(d, perc);
    ASSERT_GT(b, 0);
    ASSERT_GT(m, 0);
    ASSERT_GT(p, 0);
    const auto linhas = Linhas(d, rotulo);
    ASSERT_FALSE(linhas.empty()) << rotulo;
    int comBruta = 0;
    for (const auto& l : linhas) {
        ASSERT_TRUE(l.valores.count(b) && l.valores.count(m)) << rotulo << " page " << l.pagina;
        ASSERT_TRUE(l.valores.count(p)) << rotulo << " prints no percentage, page " << l.pagina;
        const double g = l.valores.at(b), v = l.valores.at(m);
        const double esperado = g == 0 ? 0 : std::round(v / g * 10000) / 100;
        EXPECT_NEAR(l.valores.at(p), esperado, tolerancia) << rotulo << " page " << l.pagina << ": " << v << " / " << g;
        comBruta += g != 0;
    }
    EXPECT_GT(comBruta, 0) << rotulo;
}

// No line of `rotulo` prints a figure under the title `perc`.
inline void SemPercentual(const report::Document& d, const std::string& rotulo, const char* perc = "%") {
    const long p = BordaDoTitulo(d, perc);
    const auto linhas = Linhas(d, rotulo);
    ASSERT_FALSE(linhas.empty()) << rotulo;
    for (const auto& l : linhas) EXPECT_EQ(l.valores.count(p), 0u) << rotulo << " page " << l.pagina;
}

}  // namespace linhas_total

namespace linhas_total {

// One total line of a layout and the column titles its figures print under (the last label of a
// stacked title, which shares the column's right edge): net, total cost and margin, gross and %.
struct LinhaDeTotal {
    const char* rotulo;
    const char* liquida = "Líquida";
    const char* custo = "Total";
    const char* margem = "Contribuição";
    const char* bruta = "Bruta";
    const char* perc = "%";
};

// Every line of each entry of `tabela` prints the margin its own printed net less its own printed
// cost, to the last printed place, and the % that margin over its own gross × 100 (0 for a zero
// gross): the one rule of every total line. Lines absent from `d` fail.
inline void MargemDaPropriaLinha(const report::Document& d, const std::vector<LinhaDeTotal>& tabela) {
    for (const LinhaDeTotal& t : tabela) {
        SCOPED_TRACE(t.rotulo);
        const long n = BordaDoTitulo(d, t.liquida), c = BordaDoTitulo(d, t.custo), m = BordaDoTitulo(d, t.margem),
                   b = BordaDoTitulo(d, t.bruta), p = BordaDoTitulo(d, t.perc);
        ASSERT_GT(n, 0);
        ASSERT_GT(c, 0);
        ASSERT_GT(m, 0);
        ASSERT_GT(b, 0);
        const auto linhas = Linhas(d, t.rotulo);
        ASSERT_FALSE(linhas.empty());
        for (const auto& l : linhas) {
            ASSERT_TRUE(l.valores.count(n) && l.valores.count(c) && l.valores.count(m) && l.valores.count(b)) << "page " << l.pagina;
            const double margem = l.valores.at(m), bruta = l.valores.at(b);
            EXPECT_NEAR(margem, l.valores.at(n) - l.valores.at(c), 1e-6) << "page " << l.pagina;
            if (p > 0 && l.valores.count(p)) {
                const double esperado = bruta == 0 ? 0 : std::round(margem / bruta * 10000) / 100;
                EXPECT_NEAR(l.valores.at(p), esperado, 0.011) << "page " << l.pagina << ": " << margem << " / " << bruta;
            }
        }
    }
}

}  // namespace linhas_total
