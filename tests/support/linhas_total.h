// Reads the total lines of a printed report back from its display list: each line that starts
// with a caption, its figures keyed by the right edge of their boxes, which they share with their
// column's title, so a test can check a line's percentage against that line's own columns; and
// each group footer against the rows it closes, read from the bands' places on the pages.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/report/display_list.h"
#include "platform/report/report.h"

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
inline long Borda(const report::Element& e) { return std::lround((e.left + e.width) * 20); }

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

// ---- Group footers against the rows they close

// The columns a footer sums: quantity, weight, gross, freight, commission, taxes, discounts,
// expenses, net and cost; margins, percentages and unit figures are not sums of their rows.
inline const std::set<std::string>& CamposSomados() {
    static const std::set<std::string> campos = {"QUANTIDADE", "PESO", "VENDA_BRUTA", "FRETE", "COMISSAO", "ICMS",
                                                 "PIS_COFINS", "STIPI", "DESCONTO", "BONIFICACAO", "DESPESAS_ACESSORIAS",
                                                 "TOTAL_VENDA_LIQUIDA", "CUSTO_TOTAL"};
    return campos;
}

// Every band of a report with the sub-reports its bands hold and their left offset (mm).
inline void ParaCadaBanda(const report::Report& r, const std::function<void(const report::Band&)>& f) {
    auto um = [&](const std::unique_ptr<report::Band>& b) {
        if (b) f(*b);
    };
    um(r.title), um(r.pageHeader), um(r.detail), um(r.pageFooter), um(r.summary);
    for (const auto& b : r.subDetails) um(b);
    for (const auto& g : r.groups) um(g.header), um(g.footer);
}
inline void SubRelatorios(const report::Report& r, double esquerda,
                          const std::function<void(const report::Report&, double)>& f) {
    f(r, esquerda);
    ParaCadaBanda(r, [&](const report::Band& b) {
        for (const auto& e : b.elements)
            if (e->kind == report::ElementKind::SubReport && e->subReport) SubRelatorios(*e->subReport, esquerda + e->left, f);
    });
}

// A figure of a band's slice: its value, its decimals and its line.
struct Figura {
    double valor = 0;
    int casas = 0;
    float y = 0;
};
inline int Casas(std::string_view t) {
    const size_t v = t.rfind(',');
    return v == std::string_view::npos ? 0 : static_cast<int>(t.size() - v - 1);
}

// What a check of group footers compared: footers checked against their rows, headers counted.
struct Conferencia {
    long rodapes = 0, cabecalhos = 0;
    std::vector<std::string> falhas;
};

// Over the pages of the report `raiz`, given in print order (its bands and groups as the print
// left them, read at the first page): in every report of the tree, each group footer prints, in
// each summed column, the sum of the rows since the group began within one unit of its last
// printed place; and each group header prints once per break value within its enclosing group
// (the same header again at the top of the next page is its repetition). The enclosing group of a
// report's first group is the sub-report's run, which its summary ends.
class ConferenciaDeGrupos {
public:
    explicit ConferenciaDeGrupos(const report::Report& raiz, size_t limite = 40) : raiz_(raiz), limite_(limite) {}

    void Pagina(const report::Document& doc, const report::Page& pg, int numero) {
        if (!iniciada_) Inicia();
        // The page's text items by their top, for the items of a band's slice.
        std::vector<size_t> ix;
        for (size_t i = 0; i < pg.items.size(); ++i)
            if (pg.items[i].kind == report::ItemKind::Text) ix.push_back(i);
        std::stable_sort(ix.begin(), ix.end(), [&](size_t a, size_t b) { return pg.items[a].y < pg.items[b].y; });
        auto itens = [&](const report::BandSpan& s, const std::function<void(const report::Item&)>& f) {
            auto it = std::lower_bound(ix.begin(), ix.end(), s.top - 0.01f, [&](size_t i, float y) { return pg.items[i].y < y; });
            for (; it != ix.end() && pg.items[*it].y < s.top + s.height; ++it) f(pg.items[*it]);
        };
        for (Conferido& r : relatorios_) {
            const size_t G = r.rel->groups.size();
            bool corpo = false;  // a band other than the repeated ones has printed on this page
            for (const report::BandSpan& s : pg.bands) {
                const std::string& banda = doc.BandNameAt(s.name);
                if (banda == r.detalhe) {
                    std::map<long, Figura> linha;
                    itens(s, [&](const report::Item& it) {
                        const long borda = Borda(it);
                        if (!r.colunas.count(borda) || linha.count(borda)) return;
                        if (auto v = Numero(pg.Text(it))) linha[borda] = {*v, Casas(pg.Text(it)), it.y};
                    });
                    for (Nivel& n : r.nivel) {
                        for (const auto& [borda, fig] : linha) n.soma[borda] += fig.valor;
                        ++n.linhas;
                    }
                } else if (banda == r.resumo) {
                    for (Nivel& n : r.nivel) n.vistos.clear(), n.ultimo.clear();
                }
                for (size_t g = 0; g < G; ++g) {
                    Nivel& n = r.nivel[g];
                    if (banda == n.rodape && n.linhas > 0) {
                        // The footer's first slice after its rows: its topmost figure of each column.
                        std::map<long, Figura> total;
                        itens(s, [&](const report::Item& it) {
                            const long borda = Borda(it);
                            if (!r.colunas.count(borda)) return;
                            auto v = Numero(pg.Text(it));
                            if (v && (!total.count(borda) || it.y < total[borda].y)) total[borda] = {*v, Casas(pg.Text(it)), it.y};
                        });
                        ++resultado.rodapes;
                        for (const auto& [borda, fig] : total) {
                            // One unit of the last printed place; a column whose rows carry more
                            // places than they print (a cost of four) may differ by half a unit a row.
                            const double soma = n.soma[borda], unidade = std::pow(10.0, -fig.casas);
                            const double folga = std::max(unidade, unidade / 2 * static_cast<double>(n.linhas + 1));
                            if (std::fabs(fig.valor - soma) > folga * 1.0001) {
                                char b[240];
                                std::snprintf(b, sizeof b, "página %d: %s, coluna até %.2f mm: %.*f, e as %ld linhas somam %.*f",
                                              numero, banda.c_str(), static_cast<double>(borda) / 20.0, fig.casas, fig.valor,
                                              n.linhas, fig.casas, soma);
                                Falha(b);
                            }
                        }
                        n.soma.clear();
                        n.linhas = 0;
                        for (size_t k = g + 1; k < G; ++k) r.nivel[k].vistos.clear(), r.nivel[k].ultimo.clear();
                    } else if (banda == n.cabecalho) {
                        std::string chave;
                        itens(s, [&](const report::Item& it) { chave += std::string(pg.Text(it)) + "|"; });
                        if (!corpo && chave == n.ultimo) continue;  // repeated at the top of a new page
                        ++resultado.cabecalhos;
                        if (n.unicos && !n.vistos.insert(chave).second)
                        {
                            std::string bandas;  // the page's bands, to see where the group began again
                            for (const report::BandSpan& b : pg.bands) bandas += " " + doc.BandNameAt(b.name);
                            Falha("página " + std::to_string(numero) + ": " + banda + " de novo no mesmo grupo (" + chave +
                                  "); bandas da página:" + bandas);
                        }
                        n.ultimo = chave;
                        for (size_t k = g + 1; k < G; ++k) r.nivel[k].vistos.clear(), r.nivel[k].ultimo.clear();
                    }
                }
                if (!repetidas_.count(banda)) corpo = true;
            }
        }
    }

    Conferencia resultado;

private:
    struct Nivel {
        std::string cabecalho, rodape;  // the group's band names ("" when it has none)
        std::map<long, double> soma;
        long linhas = 0;
        std::set<std::string> vistos;
        std::string ultimo;
        bool unicos = true;  // it prints its break value, and its enclosing groups' runs are seen
    };
    struct Conferido {
        const report::Report* rel = nullptr;
        std::string detalhe, resumo;
        std::set<long> colunas;  // the summed columns by the right edge their figures print at
        std::vector<Nivel> nivel;
    };
    void Inicia() {
        iniciada_ = true;
        if (raiz_.pageHeader) repetidas_.insert(raiz_.pageHeader->name);
        SubRelatorios(raiz_, 0, [&](const report::Report& r, double esquerda) {
            for (const auto& g : r.groups)
                if (g.header) repetidas_.insert(g.header->name);
            if (r.groups.empty() || !r.detail) return;
            Conferido c;
            c.rel = &r;
            c.detalhe = r.detail->name;
            c.resumo = r.summary ? r.summary->name : std::string();
            const double margem = raiz_.page.marginLeft + esquerda;
            for (const auto& e : r.detail->elements)
                if (CamposSomados().count(e->dataField)) c.colunas.insert(std::lround((margem + e->left + e->width) * 20));
            for (size_t g = 0; g < r.groups.size(); ++g) {
                Nivel n;
                const report::Group& grupo = r.groups[g];
                n.cabecalho = grupo.header ? grupo.header->name : std::string();
                n.rodape = grupo.footer ? grupo.footer->name : std::string();
                // A header of column titles alone is the same for every group: nothing to count.
                n.unicos = grupo.header && std::any_of(grupo.header->elements.begin(), grupo.header->elements.end(),
                                                       [&](const auto& e) { return e->dataField == grupo.breakField; });
                if (g > 0) {
                    const report::Group& fora = r.groups[g - 1];
                    n.unicos = n.unicos && ((fora.header && fora.header->visible) || (fora.footer && fora.footer->visible));
                }
                c.nivel.push_back(n);
            }
            relatorios_.push_back(std::move(c));
        });
    }
    void Falha(const std::string& s) {
        if (resultado.falhas.size() < limite_) resultado.falhas.push_back(s);
    }
    const report::Report& raiz_;
    size_t limite_;
    bool iniciada_ = false;
    std::set<std::string> repetidas_;  // bands a new page repeats above its body
    std::vector<Conferido> relatorios_;
};

// The same over a document that kept its pages.
inline Conferencia GruposFechamSuasLinhas(const report::Report& raiz, const report::Document& doc, size_t limite = 40) {
    ConferenciaDeGrupos c(raiz, limite);
    for (size_t p = 0; p < doc.pages.size(); ++p) c.Pagina(doc, doc.pages[p], static_cast<int>(p) + 1);
    return c.resultado;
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

namespace linhas_total {

// The figures of group footers and summaries whose "total" mark disagrees with the column they
// print under (the detail figure with the same right edge in their own report): under a summed
// column, the margin or the profit they must be marked; under a unit, average, term or
// percentage column they must not. Variables are left out: the print sets them, and the new
// edition prints its day's net cost under the unit-profit column and its margin percentage under
// the profit. One line each, naming the report, band and element; `conferidas` counts the
// figures compared.
inline std::vector<std::string> TotaisMalMarcados(const report::Report& raiz, size_t* conferidas = nullptr) {
    static const std::set<std::string> unitarios = {"PESO_MEDIO", "PRECO_VENDA", "PRECO", "PRAZO", "CUSTO",
                                                    "PERC_LIQUIDO_ITEM", "PERCENTUAL_LUCRO_TOTAL", "PERCENTUAL_LUCRO",
                                                    "VENDA_LIQUIDA1", "LUCRO_UNITARIO", "APURACAO_UNITARIO"};
    std::vector<std::string> erros;
    SubRelatorios(raiz, 0, [&](const report::Report& r, double) {
        if (!r.detail) return;
        std::map<long, std::string> coluna;  // right edge -> detail field
        for (const auto& e : r.detail->elements)
            if (e->align == report::Align::Right) coluna[Borda(*e)] = e->dataField;
        auto confere = [&](const report::Band* b) {
            if (!b) return;
            std::function<void(const std::vector<std::unique_ptr<report::Element>>&)> anda =
                [&](const std::vector<std::unique_ptr<report::Element>>& els) {
                    for (const auto& e : els) {
                        anda(e->children);
                        auto c = coluna.find(Borda(*e));
                        if (e->align != report::Align::Right || e->displayFormat.empty() || c == coluna.end() ||
                            e->kind == report::ElementKind::Variable)
                            continue;
                        const bool somada = CamposSomados().count(c->second) || c->second == "APURACAO" || c->second == "LUCRO_TOTAL";
                        const bool unitaria = unitarios.count(c->second) != 0;
                        if (conferidas) ++*conferidas;
                        if ((somada && !e->total) || (unitaria && e->total))
                            erros.push_back(r.name + ", banda " + b->name + ", elemento " + e->name + " sob " + c->second +
                                            (e->total ? ": marcado como total" : ": sem a marca de total"));
                    }
                };
            anda(b->elements);
        };
        for (const auto& g : r.groups) confere(g.footer.get());
        confere(r.summary.get());
    });
    return erros;
}

}  // namespace linhas_total
