// PDF content operators of one page: glyph runs with their widths for the file's font subsets, the
// rest of the texts run by run through the painter's pango layouts, rules, shapes and pictures.
#include "platform/report/pdf_page.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/painter.h"
#include "platform/report/pdf_file.h"

namespace report {

namespace {

// Writes a page's items as PDF operators in points, y downwards (the file's page turns it so).
// Single-line texts are glyph runs placed as pictures place them; the rest go through the same
// pango layouts, run by run.
class PdfPage {
public:
    // The page writes straight into the file's current content stream `out_`. Font, size and width
    // caches start at -1, so the first Tf and w of the page are always written.
    PdfPage(PdfFile& pdf, Painter& painter, const Document& doc) : pdf_(pdf), painter_(painter), doc_(doc), out_(pdf.Content()) {}

    // Items are written in list order, so later ones paint over earlier ones. A text goes through
    // Layout when flag bit 1 is set, its font underlines, it holds a newline, or Glyphs returns
    // false.
    void Draw(const Page& p) {
        for (const Item& it : p.items) {
            switch (it.kind) {
                case ItemKind::Text: {
                    std::string_view text = p.Text(it);
                    if (text.empty()) break;
                    const Font& f = doc_.FontAt(it.font);
                    if (!(it.flags & 1) && !f.underline && text.find('\n') == std::string_view::npos && Glyphs(it, text))
                        break;
                    Layout(it, f, text);
                    break;
                }
                case ItemKind::Line:
                    // Path operators may not stand inside a BT/ET text object, so an open text
                    // block is closed first.
                    EndText();
                    Pen(it.pen, it.color);
                    // Bit 1 on a line selects a 3-on, 2-off dash. It is reset to solid afterwards
                    // so later strokes stay solid.
                    if (it.flags & 1) out_ += "[3 2] 0 d\n";
                    Pt(it.x), Pt(it.y), out_ += "m ";
                    Pt(it.x + it.w), Pt(it.y + it.h), out_ += "l S\n";
                    if (it.flags & 1) out_ += "[] 0 d\n";
                    break;
                case ItemKind::Rect:
                case ItemKind::Ellipse:
                case ItemKind::RoundRect:
                    Shape(it);
                    break;
                case ItemKind::Image:
                    Picture(it);
                    break;
            }
        }
        // Closes a text block the last item may have left open, so the stream ends outside a text
        // object.
        EndText();
    }

private:
    PdfFile& pdf_;
    Painter& painter_;
    const Document& doc_;
    std::string& out_;
    // True between a written BT and its ET.
    bool inText_ = false;
    // Font number and size of the last Tf in this text block; -1 forces the next SetFont to write.
    int font_ = -1;
    double size_ = -1;
    uint32_t fill_ = 0xFFFFFFFF, stroke_ = 0xFFFFFFFF;
    double width_ = -1;
    bool placed_ = false;  // the text block has its first position
    // Line origin of the text matrix after the last Move, in points, rounded to thousandths just
    // as it was written.
    double lineX_ = 0, lineY_ = 0;

    void Num(double v) {
        PdfFile::Num(out_, v);
        out_ += ' ';
    }
    // Item geometry is in millimetres; PDF operators take points.
    void Pt(float mm) { Num(mm * kPtPerMm); }
    // Only the low 24 bits count, as 0xRRGGBB, each channel scaled to 0..1. For example 0x80
    // becomes 128/255 ≈ 0.502.
    void Rgb(uint32_t c) {
        Num(((c >> 16) & 0xFF) / 255.0);
        Num(((c >> 8) & 0xFF) / 255.0);
        Num((c & 0xFF) / 255.0);
    }
    void Fill(uint32_t c) {
        if (c == fill_) return;
        Rgb(c);
        out_ += "rg\n";
        fill_ = c;
    }
    void Pen(float penMm, uint32_t c) {
        // A 0 mm pen would give "0 w", the thinnest line a device can draw. The 0.1 pt floor keeps
        // a fixed width instead.
        double w = std::max(0.1, penMm * kPtPerMm);
        if (w != width_) {
            Num(w);
            out_ += "w\n";
            width_ = w;
        }
        if (c != stroke_) {
            Rgb(c);
            out_ += "RG\n";
            stroke_ = c;
        }
    }
    // BT resets the text matrix, so the first Move must place with Tm. The font is forgotten so Tf
    // is written again after a Q may have dropped it.
    void BeginText() {
        if (inText_) return;
        out_ += "BT\n";
        inText_ = true;
        font_ = -1;
        placed_ = false;
    }
    void EndText() {
        if (!inText_) return;
        out_ += "ET\n";
        inText_ = false;
    }
    // Graphics state saved around a clip: what is set inside is forgotten after it.
    void Save() {
        // q and Q may not stand inside a text object.
        EndText();
        out_ += "q\n";
    }
    void Restore() {
        EndText();
        out_ += "Q\n";
        // After Q the state is back to what it was before q, so the cached colours and width no
        // longer hold. Clearing them forces the next setters to write.
        fill_ = stroke_ = 0xFFFFFFFF;
        width_ = -1;
    }
    void ClipTo(const Item& it) {
        Save();
        // The clip is the item's box grown by 1 pt on every side, so overhanging glyph edges
        // survive. For example, a box at 100 pt and 50 pt wide clips 99..151.
        Num(it.x * kPtPerMm - 1), Num(it.y * kPtPerMm - 1), Num(it.w * kPtPerMm + 2), Num(it.h * kPtPerMm + 2);
        // "W n" makes the rectangle the clip without painting it.
        out_ += "re W n\n";
    }
    void SetFont(int font, double size) {
        if (font == font_ && size == size_) return;
        out_ += "/F";
        PdfFile::Int(out_, font);
        out_ += ' ';
        Num(size);
        out_ += "Tf\n";
        font_ = font;
        size_ = size;
    }
    // The next text starts at (x, y): the first of a text block is placed, the others moved from
    // the one before by what was written, so roundings do not add up along a page.
    void Move(double x, double y) {
        if (!placed_) {
            const double kx = std::round(x * 1000), ky = std::round(y * 1000);
            lineX_ = kx / 1000, lineY_ = ky / 1000;
            // "1 0 0 -1" flips y so glyphs stand upright in the downward page space. For example,
            // x = 12.3456 is written as 12.346, and lineX_ keeps 12.346.
            out_ += "1 0 0 -1 ";
            PdfFile::Thousandths(out_, kx), out_ += ' ';
            PdfFile::Thousandths(out_, ky), out_ += ' ';
            out_ += "Tm\n";
            placed_ = true;
            return;
        }
        // Later texts move by their difference from the stored rounded origin. For example, lineY_
        // = 100 and y = 114.4004 give 14.4, so the error never exceeds half a thousandth.
        const double kx = std::round((x - lineX_) * 1000), ky = std::round((y - lineY_) * 1000);
        lineX_ += kx / 1000, lineY_ += ky / 1000;
        PdfFile::Thousandths(out_, kx), out_ += ' ';
        PdfFile::Thousandths(out_, -ky), out_ += ' ';  // text space runs upwards
        out_ += "Td\n";
    }
    // A glyph's two bytes in a literal string (the fonts are indexed by glyph number): at most
    // four bytes written at `w`; returns the end.
    static char* Code(char* w, uint32_t gid) {
        // Bytes a PDF literal string must escape: the parentheses and backslash delimit it, and a
        // raw CR or LF would be read as a line end.
        static constexpr auto kEscaped = [] {
            std::array<bool, 256> t{};
            for (unsigned char c : {'(', ')', '\\', '\r', '\n'}) t[c] = true;
            return t;
        }();
        // Only the low 16 bits of the glyph number are written, high byte first.
        const unsigned char hi = (gid >> 8) & 0xFF, lo = gid & 0xFF;
        if (!kEscaped[hi] && !kEscaped[lo]) {
            w[0] = static_cast<char>(hi), w[1] = static_cast<char>(lo);
            return w + 2;
        }
        // Each escaped byte gets a backslash. Glyph 0x0028 becomes 0x00, '\', '(' and glyph 0x0A0D
        // becomes "\n\r", four bytes, the most possible.
        for (char c : {static_cast<char>(hi), static_cast<char>(lo)}) {
            if (c == '(' || c == ')' || c == '\\') *w++ = '\\';
            if (c == '\r') *w++ = '\\', *w++ = 'r';
            else if (c == '\n') *w++ = '\\', *w++ = 'n';
            else *w++ = c;
        }
        return w;
    }
    static void Code(std::string& out, uint32_t gid) {
        char buf[4];
        out.append(buf, static_cast<size_t>(Code(buf, gid) - buf));
    }

    // Returns false to hand the text to Layout: no font or HarfBuzz face, a byte sequence that
    // doesn't decode, or a character without a glyph. Each character maps to one glyph, without
    // shaping. Returns true once written, or when nothing lies inside the clip.
    bool Glyphs(const Item& it, std::string_view text) {
        FontCache::Face* face = painter_.fonts.GetFace(doc_, it.font);
        if (!face->font || !face->hb) return false;
        // A glyph's code takes at most four bytes, a character at least one.
        std::vector<char>& codes = painter_.codes;
        // Buffer shared through the painter and reused across items, so it only grows.
        if (codes.size() < text.size() * 4) codes.resize(text.size() * 4);
        char* end = codes.data();
        double advance = 0;
        // Each glyph's end in `codes` and its advance, to leave out what a clip hides.
        std::vector<std::pair<size_t, double>>& cells = painter_.cells;
        cells.clear();
        for (size_t i = 0; i < text.size();) {
            uint32_t cp = static_cast<unsigned char>(text[i]);
            // DecodeUtf8 returns 0 for a bad sequence, which leaves g null and the text for
            // Layout.
            size_t len = cp < 0x80 ? 1 : DecodeUtf8(text, i, cp);  // figures and labels are mostly ASCII
            FontCache::Glyph* g = len ? FontCache::Lookup(*face, cp, text.substr(i, len)) : nullptr;
            if (!g) return false;
            // The face gets its PDF font number on its first written glyph and keeps it for later
            // items.
            if (!face->pdf) face->pdf = pdf_.Font(face->hb);
            // Each cached glyph is registered with the file's subset once, with the characters it
            // stands for.
            if (!g->noted) {
                pdf_.UseGlyph(face->pdf, static_cast<uint32_t>(g->index), text.substr(i, len));
                g->noted = true;
            }
            end = Code(end, static_cast<uint32_t>(g->index));
            // The byte end and advance of each glyph let a clipped text be cut at glyph boundaries
            // below.
            cells.push_back({static_cast<size_t>(end - codes.data()), g->dx});
            advance += g->dx;
            i += len;
        }
        // Top of the box plus the face's ascent gives the baseline that Move places.
        double x = it.x * kPtPerMm, y = it.y * kPtPerMm + face->ascent, w = it.w * kPtPerMm;
        // For example, in a 100 pt box with 60 of advance, a right-aligned text starts 40 further
        // right and a centred one 20.
        if (it.align == Align::Right) x += w - advance;
        else if (it.align == Align::Center) x += (w - advance) / 2;
        // Half a point of slack, so an exactly fitting text isn't treated as clipped through
        // rounding of advances.
        const bool clipped = advance > w + 0.5;  // too wide for its box
        size_t from = 0, to = static_cast<size_t>(end - codes.data());
        if (clipped) {
            // The text layer holds what the page shows: the glyphs more than half inside the clip.
            const double c0 = it.x * kPtPerMm - 1, c1 = c0 + w + 2;
            size_t first = cells.size(), last = 0;
            double gx = x;
            for (size_t k = 0; k < cells.size(); ++k) {
                const double adv = cells[k].second, inside = std::min(gx + adv, c1) - std::max(gx, c0);
                // A glyph counts when more than half its advance lies in the clip, and a
                // zero-advance one when its origin does. Clip 99..151 with a glyph at 148
                // advancing 6 gives 3 inside, not more than 3, so it is left out.
                if (adv > 0 ? inside > adv / 2 : gx >= c0 && gx <= c1) {
                    // The string then starts where its first kept glyph was placed.
                    if (first == cells.size()) first = k, x = gx;
                    last = k;
                }
                gx += adv;
            }
            // Nothing is inside: true is returned so Layout doesn't draw it either.
            if (first == cells.size()) return true;
            // Bytes from the end of the glyph before the first kept one to the end of the last
            // kept one.
            from = first ? cells[first - 1].first : 0;
            to = cells[last].first;
            ClipTo(it);
        }
        Fill(face->color);
        BeginText();
        SetFont(face->pdf, doc_.FontAt(it.font).size);
        Move(x, y);
        out_ += '(';
        out_.append(codes.data() + from, to - from);
        out_ += ") Tj\n";
        // Ends the text block and the clip, so the following items are not clipped.
        if (clipped) Restore();
        return true;
    }

    // LayoutFor also yields x0, the layout's left offset. Each run is written in its own font,
    // placed as pango placed it, under the item's clip.
    void Layout(const Item& it, const Font& f, std::string_view text) {
        double x0 = 0;
        PangoLayout* layout = LayoutFor(painter_, f, it, text, x0);
        // A run's item offset plus its log_clusters index into this text, to find the characters
        // behind each glyph.
        const char* all = pango_layout_get_text(layout);
        const double c0 = it.x * kPtPerMm - 1, c1 = c0 + it.w * kPtPerMm + 2, cy0 = it.y * kPtPerMm - 1,
                     cy1 = cy0 + it.h * kPtPerMm + 2;
        ClipTo(it);
        Fill(f.color);
        const double y0 = it.y * kPtPerMm;
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        // A fresh iterator already stands on the first run. A null run ends a line, and the
        // continue goes on to the next run.
        do {
            PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
            if (!run) continue;
            PangoRectangle logical;
            pango_layout_iter_get_run_extents(iter, nullptr, &logical);
            // Pango gives extents and baseline in its units relative to the layout. They are
            // scaled down and shifted by the box top y0.
            const double baseline = y0 + static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
            double x = x0 + static_cast<double>(logical.x) / PANGO_SCALE;
            const double lineTop = y0 + static_cast<double>(logical.y) / PANGO_SCALE,
                         lineH = static_cast<double>(logical.height) / PANGO_SCALE;
            // A line is kept only when more than half its height is inside the clip. A 12 pt line
            // with 5 pt inside is dropped.
            const bool lineInside = std::min(lineTop + lineH, cy1) - std::max(lineTop, cy0) > lineH / 2;
            PangoFont* pf = run->item->analysis.font;
            hb_font_t* hf = pf ? pango_font_get_hb_font(pf) : nullptr;
            if (!hf) continue;
            hb_face_t* face = hb_font_get_face(hf);
            // The run font's absolute size in pango units, scaled down for Tf and for glyph
            // advances.
            PangoFontDescription* d = pango_font_describe_with_absolute_size(pf);
            const double size = static_cast<double>(pango_font_description_get_size(d)) / PANGO_SCALE;
            pango_font_description_free(d);
            const int font = pdf_.Font(face);
            const double upem = hb_face_get_upem(face);
            BeginText();
            SetFont(font, size);
            bool moved = false;
            double pen = x;  // where the PDF's own advances have put the next glyph
            std::string tj;
            auto flush = [&] {
                if (tj.empty()) return;
                // The run's strings and kerning numbers go out together in one TJ array.
                out_ += '[' + tj + "] TJ\n";
                tj.clear();
            };
            const PangoGlyphString* gs = run->glyphs;
            for (int i = 0; i < gs->num_glyphs; ++i) {
                const PangoGlyphInfo& gi = gs->glyphs[i];
                const double width = static_cast<double>(gi.geometry.width) / PANGO_SCALE;
                const uint32_t gid = gi.glyph;
                // Empty and unknown glyphs take their width but write nothing.
                if (gid == PANGO_GLYPH_EMPTY || (gid & PANGO_GLYPH_UNKNOWN_FLAG)) {
                    x += width;
                    continue;
                }
                const double gx = x + static_cast<double>(gi.geometry.x_offset) / PANGO_SCALE;
                const double gy = baseline + static_cast<double>(gi.geometry.y_offset) / PANGO_SCALE;
                // What the clip hides stays out of the text layer: a glyph more than half outside
                // it across, or on a line more than half below or above it.
                if (std::min(gx + width, c1) - std::max(gx, c0) <= width / 2 || !lineInside) {
                    x += width;
                    continue;
                }
                // The glyph's cluster start: the run item's offset in the text plus its byte index
                // within the item.
                const char* c = all + run->item->offset + gs->log_clusters[i];
                uint32_t cp = 0;
                size_t len = DecodeUtf8(std::string_view(c, std::strlen(c)), 0, cp);
                // Only the first character of the cluster is recorded for the glyph.
                pdf_.UseGlyph(font, gid, std::string_view(c, len ? len : 0));
                // A new Td is written for the run's first glyph, a glyph raised or lowered by
                // y_offset, or one more than 50 pt from where the pen stands. Smaller gaps become
                // a TJ number.
                if (!moved || gi.geometry.y_offset != 0 || std::fabs(gx - pen) > 50) {
                    flush();
                    Move(gx, gy);
                    moved = true;
                    pen = gx;
                } else if (std::fabs(gx - pen) > 1e-4) {
                    // TJ numbers are thousandths of the font size, subtracted from the position.
                    // Pen 100, gx 100.6 and size 12 give -50, which moves the next glyph 0.6 pt
                    // right.
                    PdfFile::Num(tj, (pen - gx) * 1000 / size);
                }
                tj += '(';
                Code(tj, gid);
                tj += ')';
                // The pen advances by the font's own advance, which is what a reader applies, so
                // the next glyph's TJ number covers the difference to pango's placement.
                pen = gx + painter_.Advance(face, gid) * size / upem;
                // A glyph off the baseline forces a new Td for the next one, bringing it back.
                if (gi.geometry.y_offset != 0) moved = false;
                x += width;
            }
            flush();
            // Pango gives the underline position above the baseline, negative below it, so with y
            // downwards it is subtracted. The bar spans the run's logical width.
            if (f.underline) {
                PangoFontMetrics* m = pango_font_get_metrics(pf, nullptr);
                const double pos = static_cast<double>(pango_font_metrics_get_underline_position(m)) / PANGO_SCALE;
                const double thick = static_cast<double>(pango_font_metrics_get_underline_thickness(m)) / PANGO_SCALE;
                pango_font_metrics_unref(m);
                EndText();
                Num(x0 + static_cast<double>(logical.x) / PANGO_SCALE), Num(baseline - pos);
                Num(static_cast<double>(logical.width) / PANGO_SCALE), Num(thick);
                out_ += "re f\n";
            }
        } while (pango_layout_iter_next_run(iter));
        pango_layout_iter_free(iter);
        Restore();
    }

    // Flag bit 1 fills with it.fill and bit 2 strokes with the pen and colour; with neither,
    // nothing is written.
    void Shape(const Item& it) {
        EndText();
        double x = it.x * kPtPerMm, y = it.y * kPtPerMm, w = it.w * kPtPerMm, h = it.h * kPtPerMm;
        const bool fill = it.flags & 1, stroke = it.flags & 2;
        if (!fill && !stroke) return;
        if (fill) Fill(it.fill);
        if (stroke) Pen(it.pen, it.color);
        // The usual Bézier constant 4(√2−1)/3 for a quarter circle drawn as one cubic curve.
        constexpr double c = 0.5522847498;
        auto curve = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
            Num(x1), Num(y1), Num(x2), Num(y2), Num(x3), Num(y3);
            out_ += "c\n";
        };
        if (it.kind == ItemKind::Rect) {
            Num(x), Num(y), Num(w), Num(h);
            out_ += "re\n";
        } else if (it.kind == ItemKind::Ellipse) {
            if (w <= 0 || h <= 0) return;
            // Four quarter curves, starting at the rightmost point and closed with h.
            const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
            Num(cx + rx), Num(cy), out_ += "m\n";
            curve(cx + rx, cy + ry * c, cx + rx * c, cy + ry, cx, cy + ry);
            curve(cx - rx * c, cy + ry, cx - rx, cy + ry * c, cx - rx, cy);
            curve(cx - rx, cy - ry * c, cx - rx * c, cy - ry, cx, cy - ry);
            curve(cx + rx * c, cy - ry, cx + rx, cy - ry * c, cx + rx, cy);
            out_ += "h\n";
        } else {
            // Corners are rounded by an eighth of the shorter side: a 40×16 pt box gets r = 2.
            const double r = std::min(w, h) / 8, k = r * c;
            Num(x + w - r), Num(y), out_ += "m\n";
            curve(x + w - r + k, y, x + w, y + r - k, x + w, y + r);
            Num(x + w), Num(y + h - r), out_ += "l\n";
            curve(x + w, y + h - r + k, x + w - r + k, y + h, x + w - r, y + h);
            Num(x + r), Num(y + h), out_ += "l\n";
            curve(x + r - k, y + h, x, y + h - r + k, x, y + h - r);
            Num(x), Num(y + r), out_ += "l\n";
            curve(x, y + r - k, x + r - k, y, x + r, y);
            out_ += "h\n";
        }
        // B fills and strokes, f only fills, and S only strokes.
        out_ += fill && stroke ? "B\n" : fill ? "f\n" : "S\n";
    }

    void Picture(const Item& it) {
        const report::Picture& pic = doc_.PictureAt(it.a);
        // A picture without pixels is skipped. So is one whose image the file can't give (a
        // negative number).
        if (pic.width <= 0 || pic.height <= 0) return;
        const int image = pdf_.Image(&pic, [&] { return DecodePng(pic.png); });
        if (image < 0) return;
        const double x = it.x * kPtPerMm, y = it.y * kPtPerMm, w = it.w * kPtPerMm, h = it.h * kPtPerMm;
        // Stretched over its box, or at 96 pictures' pixels to the inch, clipped to the box.
        const double iw = (it.flags & 1) ? w : pic.width * 72.0 / 96.0, ih = (it.flags & 1) ? h : pic.height * 72.0 / 96.0;
        Save();
        Num(x), Num(y), Num(w), Num(h);
        out_ += "re W n\n";
        // cm maps the image's unit square to iw×ih, flipped, with its origin at y+ih, so the
        // picture stands upright in the downward page space.
        Num(iw), out_ += "0 0 ", Num(-ih), Num(x), Num(y + ih);
        out_ += "cm /I" + std::to_string(image) + " Do\n";
        // Drops the clip and the cm together.
        Restore();
    }
};

}  // namespace

// A fresh PdfPage for each page, so no cached font, colour or position carries over between pages.
void WritePdfPage(PdfFile& pdf, Painter& painter, const Document& doc, const Page& p) { PdfPage(pdf, painter, doc).Draw(p); }

}  // namespace report
