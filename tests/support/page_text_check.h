// The page-text check: on every page of a document, the inked box of each text run (measured with
// the font the devices draw it with) must not meet another's, and a right-aligned text must not
// start left of its box (a figure too wide for its column), no text ends in the ellipsis of a text
// cut to its box, and no group header (a band named "...GroupHeader...", as every layout names
// them) prints twice in a row. Each fault is one line naming the page, the texts and where they
// lie, so a failing suite shows what to widen.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/report/devices.h"
#include "platform/report/display_list.h"

namespace pagecheck {

// The faults of one page (numbered `number` in messages), appended to `out` up to `limit`.
inline void PageFaults(const report::Document& doc, const report::Page& p, int number, std::vector<std::string>& out,
                       size_t limit = 50) {
    constexpr double kSlack = 0.05;  // mm: antialiasing, not a collision
    auto add = [&](const std::string& s) {
        if (out.size() < limit) out.push_back(s);
    };
    const std::string page = "página " + std::to_string(number);
    std::vector<report::TextInk> ink = report::InkBoxes(doc, p);
    auto text = [&](const report::TextInk& t) { return "\"" + std::string(p.Text(p.items[t.item])) + "\""; };
    // Where a text lies: its inked box, the box it was given and the band it printed in.
    auto where = [&](const report::TextInk& t) {
        const report::Item& it = p.items[t.item];
        std::string band;
        for (const report::BandSpan& s : p.bands)
            if (it.y >= s.top - 0.01f && it.y < s.top + s.height) band = doc.BandNameAt(s.name);
        char b[160];
        std::snprintf(b, sizeof b, "(tinta %.1f a %.1f, caixa %.1f a %.1f, y %.1f, %s)", t.x, t.x + t.w, it.x, it.x + it.w,
                      t.y, band.c_str());
        return std::string(b);
    };
    // A group header right after the same header with the same texts: printed twice. (The same
    // header again further down is a new group under a new outer group.)
    std::string previous;
    for (const report::BandSpan& span : p.bands) {
        const std::string& name = doc.BandNameAt(span.name);
        std::string texts;
        for (const report::Item& it : p.items)
            if (it.kind == report::ItemKind::Text && it.y >= span.top - 0.01f && it.y < span.top + span.height)
                texts += std::string(p.Text(it)) + "|";
        std::string key = name + ":" + texts;
        if (name.find("GroupHeader") != std::string::npos && key == previous)
            add(page + ": cabeçalho " + name + " impresso duas vezes (" + texts + ")");
        previous = key;
    }
    // A text the engine had to cut to its box (it ends in an ellipsis): its column is too narrow.
    for (const report::TextInk& t : ink) {
        const std::string_view s = p.Text(p.items[t.item]);
        if (s.size() >= 3 && s.substr(s.size() - 3) == "\u2026") add(page + ": " + text(t) + " " + where(t) + " cortado na sua caixa");
    }
    std::sort(ink.begin(), ink.end(), [](const report::TextInk& a, const report::TextInk& b) { return a.y < b.y; });
    for (size_t i = 0; i < ink.size(); ++i) {
        const report::TextInk& a = ink[i];
        const report::Item& ia = p.items[a.item];
        if (ia.align == report::Align::Right && a.start < ia.x - kSlack)
            add(page + ": " + text(a) + " " + where(a) + " começa à esquerda da sua caixa");
        for (size_t j = i + 1; j < ink.size() && ink[j].y < a.y + a.h - kSlack; ++j) {
            const report::TextInk& b = ink[j];
            bool meet = a.x < b.x + b.w - kSlack && b.x < a.x + a.w - kSlack && a.y < b.y + b.h - kSlack &&
                        b.y < a.y + a.h - kSlack;
            if (meet) add(page + ": " + text(a) + " " + where(a) + " sobre " + text(b) + " " + where(b));
        }
    }
}

inline std::vector<std::string> Faults(const report::Document& doc, size_t limit = 50) {
    std::vector<std::string> out;
    for (size_t pg = 0; pg < doc.pages.size(); ++pg) PageFaults(doc, doc.pages[pg], static_cast<int>(pg) + 1, out, limit);
    return out;
}

// True in the sanitizer build: a year's print that takes over a minute there runs in the plain build only.
constexpr bool kUnderSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// All faults as one message for a test's failure.
inline std::string Report(const std::vector<std::string>& faults) {
    std::string s;
    for (const std::string& f : faults) s += f + "\n";
    return s;
}

}  // namespace pagecheck
