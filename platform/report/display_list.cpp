// Document bookkeeping (interned fonts and pictures) and the text dump tests compare.
#include "platform/report/display_list.h"

#include <cstdio>

namespace report {

// Each distinct font is stored once, and its position is the index text items carry. The defaulted
// == compares every field, colour included, so a red and a black Arial 10 get two entries.
uint16_t Document::InternFont(const Font& f) {
    // Every text of a page asks: fonts of another size or weight are passed over before their
    // names are compared.
    for (size_t i = 0; i < fonts_.size(); ++i) {
        const Font& g = fonts_[i];
        if (g.size == f.size && g.bold == f.bold && g == f) return static_cast<uint16_t>(i);
    }
    fonts_.push_back(f);
    return static_cast<uint16_t>(fonts_.size() - 1);
}

// A linear search like InternFont's: a repeated name returns its earlier index.
uint16_t Document::InternBandName(const std::string& name) {
    for (size_t i = 0; i < bandNames_.size(); ++i)
        if (bandNames_[i] == name) return static_cast<uint16_t>(i);
    bandNames_.push_back(name);
    return static_cast<uint16_t>(bandNames_.size() - 1);
}

// Scans pages in order, and each page's spans in the order they were placed, so the first
// placement wins. On false, the outputs are left untouched.
bool Document::FindBand(const std::string& name, int& page, double& top, double& height) const {
    for (size_t p = 0; p < pages.size(); ++p)
        for (const BandSpan& b : pages[p].bands)
            if (bandNames_[b.name] == name) {
                page = static_cast<int>(p);
                top = b.top;
                height = b.height;
                return true;
            }
    return false;
}

// Pictures are compared by shared_ptr identity, not by their bytes. Two Picture objects holding
// the same PNG take two entries.
uint32_t Document::AddPicture(std::shared_ptr<const Picture> p) {
    for (size_t i = 0; i < pictures_.size(); ++i)
        if (pictures_[i] == p) return static_cast<uint32_t>(i);
    pictures_.push_back(std::move(p));
    return static_cast<uint32_t>(pictures_.size() - 1);
}

namespace {
const char* AlignCode(Align a) {
    switch (a) {
        case Align::Left: return "L";
        case Align::Center: return "C";
        case Align::Right: return "R";
        case Align::Justify: return "J";
    }
    // Reached only by a value outside the four enumerators.
    return "L";
}
}  // namespace

// pages.at throws std::out_of_range for an index outside the document. A centred, wrapped bold
// Arial 10 text "Total" at 10, 20 in a 50 × 5 box dumps as T 10.00 20.00 50.00 5.00 "Arial" 10 B C
// W "Total".
std::string Document::Dump(int pageIndex) const {
    const Page& p = pages.at(static_cast<size_t>(pageIndex));
    std::string out;
    char buf[256];
    for (const Item& it : p.items) {
        switch (it.kind) {
            case ItemKind::Text: {
                const Font& f = fonts_.at(it.font);
                // Only the header goes through buf; the text is appended separately below, so its
                // length does not depend on the buffer. A font with no style flags shows "-".
                std::snprintf(buf, sizeof buf, "T %.2f %.2f %.2f %.2f \"%s\" %g %s%s%s%s %s%s \"", it.x, it.y, it.w,
                              it.h, f.name.c_str(), f.size, f.bold ? "B" : "", f.italic ? "I" : "",
                              f.underline ? "U" : "", (f.bold || f.italic || f.underline) ? "" : "-",
                              AlignCode(it.align), (it.flags & 1) ? " W" : "");
                out += buf;
                out += p.Text(it);
                out += "\"\n";
                break;
            }
            case ItemKind::Line:
                // Prints the two end points: (x, y) and (x + w, y + h).
                std::snprintf(buf, sizeof buf, "L %.2f %.2f %.2f %.2f %.2f\n", it.x, it.y, it.x + it.w, it.y + it.h,
                              it.pen);
                out += buf;
                break;
            case ItemKind::Rect:
            case ItemKind::Ellipse:
            case ItemKind::RoundRect: {
                // Flag 1 (filled) prints the brush colour, 0xFF0000 as "#FF0000"; otherwise "-".
                // Flag 2 (stroked) prints the pen width; otherwise 0.00.
                char fill[16] = "-";
                if (it.flags & 1) std::snprintf(fill, sizeof fill, "#%06X", it.fill);
                std::snprintf(buf, sizeof buf, "%s %.2f %.2f %.2f %.2f %.2f %s\n",
                              it.kind == ItemKind::Rect ? "R" : it.kind == ItemKind::Ellipse ? "E" : "RR", it.x, it.y,
                              it.w, it.h, (it.flags & 2) ? it.pen : 0.0f, fill);
                out += buf;
                break;
            }
            case ItemKind::Image: {
                // The WxH shown is the picture's pixel size from its PNG header, not the item's
                // box.
                const Picture& pic = *pictures_.at(it.a);
                std::snprintf(buf, sizeof buf, "I %.2f %.2f %.2f %.2f %dx%d\n", it.x, it.y, it.w, it.h, pic.width,
                              pic.height);
                out += buf;
                break;
            }
        }
    }
    return out;
}

std::string Document::DumpAll() const {
    std::string out;
    for (size_t i = 0; i < pages.size(); ++i) {
        // Page headers count from 1, while Dump takes an index from 0.
        out += "--- page " + std::to_string(i + 1) + "\n";
        out += Dump(static_cast<int>(i));
    }
    return out;
}

std::string Document::Texts(int pageIndex) const {
    const Page& p = pages.at(static_cast<size_t>(pageIndex));
    std::string out;
    for (const Item& it : p.items)
        if (it.kind == ItemKind::Text) {
            out += p.Text(it);
            out += '\n';
        }
    return out;
}

// Checks the 8-byte PNG signature, then reads the IHDR width and height as big-endian words at
// offsets 16 and 20. Those offsets follow the signature plus the chunk's 4-byte length and 4-byte
// type.
bool ReadPngSize(const std::string& png, int& width, int& height) {
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes reach the end of the height field. Shorter input, or a wrong signature, returns
    // false without touching width or height.
    if (png.size() < 24) return false;
    for (int i = 0; i < 8; ++i)
        if (static_cast<unsigned char>(png[static_cast<size_t>(i)]) != sig[i]) return false;
    auto be32 = [&](size_t o) {
        return (static_cast<uint32_t>(static_cast<unsigned char>(png[o])) << 24) |
               (static_cast<uint32_t>(static_cast<unsigned char>(png[o + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<unsigned char>(png[o + 2])) << 8) |
               static_cast<uint32_t>(static_cast<unsigned char>(png[o + 3]));
    };
    // A word with its top bit set becomes a non-positive int and is refused by the check below,
    // though width and height have already been written.
    width = static_cast<int>(be32(16));
    height = static_cast<int>(be32(20));
    return width > 0 && height > 0;
}

}  // namespace report
