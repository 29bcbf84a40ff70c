// Reads the total lines of a printed report back from its display list: each line that starts
// with a caption, its figures keyed by the right edge of their boxes, which they share with their
// column's title, so a test can check a line's percentage against that line's own columns.
#pragma once

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

}  // namespace linhas_total
