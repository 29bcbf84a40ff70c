// Layout of aligned controls and the cairo/pango painter of forms.
#include "platform/ui/render.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <map>
#include <memory>
#include <tuple>

#include "platform/rtl/exception.h"
#include "platform/rtl/temp_file.h"
#include "platform/rtl/utf8.h"
#include "platform/ui/controls.h"
#include "platform/ui/date_edit.h"
#include "platform/ui/form.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/self_painted.h"
#include "platform/ui/services.h"

namespace ui {

namespace {

// Height of the title strip in the PNG. RenderFormToPng adds it above the client area and shifts
// all client drawing down by it.
constexpr int kTitleHeight = 24;
// Row height of a combo box's open list, shared by DropDownRect, DropDownItemAt and the painter,
// so the rows that are hit match the rows that are painted.
constexpr int kListItemHeight = 18;

// One pango context for measuring, on a scratch surface, with the painter's font settings.
PangoFontDescription* FontOf(int size, bool bold) {
    // The caller must free the result. The 1.33 factor turns the point size into an absolute size:
    // size 8 gives about 10.6 pixels, times PANGO_SCALE.
    PangoFontDescription* fd = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(fd, size * 1.33 * PANGO_SCALE);
    pango_font_description_set_weight(fd, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return fd;
}

// Declared ahead because LayoutChildren uses it before its definition.
std::string StripAmp(const std::string& s);

// A label that sizes itself takes the width of its text, as the framework's labels do.
bool SizesItself(const Control& c) {
    auto* l = dynamic_cast<const Label*>(&c);
    return l && l->AutoSize && !l->WordWrap;
}

// Places the children of one parent: aligned ones take their edge in creation order, the client
// one takes what is left, the tool bar lays its children out in a row.
void LayoutChildren(const Control& parent, const Rect& area, std::map<const Control*, Rect>& out) {
    // free is the part of the parent's area, relative to the parent, not yet taken by edge-aligned
    // children. It shrinks as Top, Bottom, Left and Right children are placed.
    Rect free{0, 0, area.w, area.h};
    const auto* bar = dynamic_cast<const ToolBar*>(&parent);
    // Next x for a tool bar's unaligned children, which run left to right from 0.
    int flowX = 0;
    for (auto* c : parent.Children()) {
        if (!c->Visible()) continue;
        Rect r{c->Left, c->Top, c->Width, c->Height};
        if (SizesItself(*c) && c->Align == Align::None) {
            r.w = TextWidth(StripAmp(c->Caption()), c->Font) + 6;
            // A right-aligned auto-sized label keeps its right edge. With Left 100, Width 80 and
            // text 40 wide, r.w becomes 46 and r.x becomes 134.
            if (dynamic_cast<const Label*>(c)->Alignment == Alignment::Right) r.x = c->Left + c->Width - r.w;
        }
        if (bar && c->Align == Align::None) {
            // A caption longer than the bar's button width widens its button rather than being cut.
            const bool button = dynamic_cast<const SpeedButton*>(c) || dynamic_cast<const Button*>(c);
            // Controls that are not buttons keep their own width. Every unaligned child in the bar
            // gets y 0 and the bar's ButtonHeight.
            int w = button ? bar->ButtonWidth : c->Width;
            // For example, a ButtonWidth of 23 with a caption 40 wide gives a button 52 wide.
            if (button && !c->Caption().empty()) w = std::max(w, TextWidth(StripAmp(c->Caption()), c->Font) + 12);
            r = {flowX, 0, w, bar->ButtonHeight};
            flowX += r.w;
        }
        // Each edge-aligned child takes a strip from the current edge of free and shrinks it, so
        // earlier children sit nearer the edge. Two Top children 20 and 30 high go at y 0 and y
        // 20, and free then starts at y 50.
        switch (c->Align) {
        case Align::Top: r = {free.x, free.y, free.w, c->Height}; free.y += c->Height; free.h -= c->Height; break;
        case Align::Bottom: r = {free.x, free.y + free.h - c->Height, free.w, c->Height}; free.h -= c->Height; break;
        case Align::Left: r = {free.x, free.y, c->Width, free.h}; free.x += c->Width; free.w -= c->Width; break;
        case Align::Right: r = {free.x + free.w - c->Width, free.y, c->Width, free.h}; free.w -= c->Width; break;
        default: break;
        }
        // A tab sheet ignores its own bounds. It fills its parent below the tab strip, inset 2
        // pixels at the sides and bottom.
        if (dynamic_cast<const TabSheet*>(c)) r = {2, 22, area.w - 4, area.h - 24};
        // Stored rectangles are absolute, because the parent area's origin is added.
        out[c] = {area.x + r.x, area.y + r.y, r.w, r.h};
    }
    // Client-aligned children are placed after all edge-aligned ones, so they get what remains
    // whatever their creation order. Several client children would all get the same rectangle.
    for (auto* c : parent.Children())
        if (c->Visible() && c->Align == Align::Client) out[c] = {area.x + free.x, area.y + free.y, free.w, free.h};
    // The recursion must come after the client pass, because a client child's final rectangle is
    // only known after it.
    for (auto* c : parent.Children())
        if (c->Visible()) LayoutChildren(*c, out[c], out);
}

// The map is keyed by control and rebuilt on each call. HitTest, ControlBounds and the painters
// each compute their own copy from the form's current fields.
std::map<const Control*, Rect> Layout(const Form& f) {
    std::map<const Control*, Rect> out;
    Rect client{0, 0, f.Width, f.Height};
    out[&f] = client;
    LayoutChildren(f, client, out);
    return out;
}

void SetColor(cairo_t* cr, uint32_t rgb) {
    // rgb is read as three bytes, red highest, each scaled to the 0 to 1 range.
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// Removes the accelerator marks of captions ("&Sair" → "Sair"; "&&" stays one "&").
std::string StripAmp(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') { out += '&'; ++i; }
            continue;
        }
        out += s[i];
    }
    return out;
}

// The same font settings on every surface, so a window shows the pixels of the PNG.
void SetFontOptions(cairo_t* cr) {
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
}

// The byte in StripAmp(s) of the accelerator's letter, -1 without one.
int AmpMark(const std::string& s) {
    int out = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') { ++out; ++i; continue; }
            if (i + 1 < s.size()) return out;
            continue;
        }
        ++out;
    }
    return -1;
}

// Sets the layout up as the painter draws an edit's text in r and returns the text's origin:
// one line centred in the box, or a memo's lines wrapped at its width from the top.
std::pair<int, int> EditTextOrigin(PangoLayout* layout, const Edit& e, const Rect& r) {
    PangoFontDescription* fd = FontOf(e.Font.Size, false);
    pango_layout_set_font_description(layout, fd);
    pango_font_description_free(fd);
    const std::string shown = e.DisplayText();
    pango_layout_set_text(layout, shown.c_str(), -1);
    // Clears any underline that an earlier Text call left, when the layout is shared.
    pango_layout_set_attributes(layout, nullptr);
    const auto* asMemo = dynamic_cast<const Memo*>(&e);
    const bool memo = asMemo != nullptr;
    // A memo wraps at its width minus 6 pixels of padding and minus its scroll bar when one is
    // shown. A one-line edit gets width -1 and does not wrap.
    const int bar = memo ? MemoScrollBarRect(*asMemo, r.w, r.h).w : 0;
    pango_layout_set_width(layout, memo ? std::max(1, r.w - 6 - bar) * PANGO_SCALE : -1);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    int tw, th;
    pango_layout_get_pixel_size(layout, &tw, &th);
    if (shown.empty()) {
        // An empty box still has a line: its height places the caret.
        pango_layout_set_text(layout, " ", -1);
        pango_layout_get_pixel_size(layout, nullptr, &th);
        pango_layout_set_text(layout, "", -1);
    }
    // Memos are always left-aligned, while one-line edits follow their Alignment.
    const Alignment al = memo ? Alignment::Left : e.Alignment;
    int x = al == Alignment::Left ? r.x + 3 : al == Alignment::Right ? r.x + r.w - tw - 3 : r.x + (r.w - tw) / 2;
    // Memo text starts 2 pixels down and moves up by ScrollTop. A one-line edit is centred: a box
    // 21 high with text 15 high gives y = r.y + 3.
    int y = memo ? r.y + 2 - asMemo->ScrollTop() : r.y + (r.h - th) / 2;
    return {x, y};
}

// Byte offsets of the edit's text and of what it shows differ only under a password character.
int ShownOffset(const Edit& e, int textOffset) {
    if (!e.PasswordChar) return textOffset;
    // Counts the characters before the offset and multiplies by the byte length of the password
    // character. Three characters with a 2-byte mask give a shown offset of 6.
    size_t chars = rtl::utf8::Length(e.Text().substr(0, static_cast<size_t>(textOffset)));
    return static_cast<int>(chars * rtl::utf8::Encode(e.PasswordChar).size());
}
int TextOffset(const Edit& e, int shownOffset) {
    if (!e.PasswordChar) return shownOffset;
    // The inverse: shown bytes divided by the mask's byte length give a character count, and that
    // many characters of the real text give the byte offset. The max with 1 keeps the divisor
    // above zero.
    size_t width = std::max<size_t>(1, rtl::utf8::Encode(e.PasswordChar).size());
    return static_cast<int>(rtl::utf8::Prefix(e.Text(), static_cast<size_t>(shownOffset) / width).size());
}

// Holds one cairo context and one pango layout that every text call reuses. The layout is created
// with the Painter and released when it is destroyed, so a Painter must not outlive cr.
class Painter {
public:
    explicit Painter(cairo_t* cr) : cr_(cr), layout_(pango_cairo_create_layout(cr)) {}
    ~Painter() { g_object_unref(layout_); }

    void Text(const std::string& s, const Rect& r, uint32_t color, Alignment al, bool bold = false, int size = 8,
              bool vcenter = true, int underline = -1) {
        if (s.empty() || r.w <= 0) return;
        PangoFontDescription* fd = FontOf(size, bold);
        pango_layout_set_font_description(layout_, fd);
        pango_font_description_free(fd);
        pango_layout_set_text(layout_, s.c_str(), -1);
        // The accelerator's letter is underlined (one character from byte `underline`).
        PangoAttrList* attrs = pango_attr_list_new();
        // An index below 0 or past the end of s draws no underline. The end index is the next
        // character boundary, so a multi-byte letter is underlined whole.
        if (underline >= 0 && static_cast<size_t>(underline) < s.size()) {
            PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            u->start_index = static_cast<guint>(underline);
            u->end_index = static_cast<guint>(rtl::utf8::NextBoundary(s, static_cast<size_t>(underline)));
            pango_attr_list_insert(attrs, u);
        }
        pango_layout_set_attributes(layout_, attrs);
        pango_attr_list_unref(attrs);
        // Multi-line boxes (memos) wrap at their width; one-line texts are clipped.
        pango_layout_set_width(layout_, vcenter ? -1 : std::max(1, r.w - 6) * PANGO_SCALE);
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
        int tw, th;
        pango_layout_get_pixel_size(layout_, &tw, &th);
        // Left and right alignment leave 3 pixels of padding, and centring splits the free width:
        // a box 75 wide with text 41 wide gives x = r.x + 17.
        int x = al == Alignment::Left ? r.x + 3 : al == Alignment::Right ? r.x + r.w - tw - 3 : r.x + (r.w - tw) / 2;
        int y = vcenter ? r.y + (r.h - th) / 2 : r.y + 2;
        // The clip cuts overlong text at the box edge. Save and restore keep the clip out of later
        // drawing.
        cairo_save(cr_);
        cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
        cairo_clip(cr_);
        SetColor(cr_, color);
        cairo_move_to(cr_, x, y);
        pango_cairo_show_layout(cr_, layout_);
        cairo_restore(cr_);
    }

    // An edit's text; focused, with its selection highlighted and its caret.
    void EditText(const Edit& e, const Rect& r, uint32_t color, bool focused) {
        // Uses the same origin and layout set-up as MeasureMemo and EditOffsetAt, so clicks, caret
        // metrics and painting agree.
        auto [x, y] = EditTextOrigin(layout_, e, r);
        const auto* memo = dynamic_cast<const Memo*>(&e);
        const Rect bar = memo ? MemoScrollBarRect(*memo, r.w, r.h) : Rect{};
        if (bar.w > 0) {
            const MemoMetrics m = MeasureMemo(*memo);
            PaintScrollBar(cr_, {r.x + bar.x, r.y + bar.y, bar.w, bar.h},
                           ScrollGeometry{true, bar.h, memo->ScrollTop(), m.content, m.view});
        }
        cairo_save(cr_);
        // The clip lies inside the 1-pixel border and left of the scroll bar.
        cairo_rectangle(cr_, r.x + 1, r.y + 1, std::max(0, r.w - 2 - bar.w), std::max(0, r.h - 2));
        cairo_clip(cr_);
        SetColor(cr_, color);
        cairo_move_to(cr_, x, y);
        pango_cairo_show_layout(cr_, layout_);
        if (focused) {
            // Selection ends are turned into offsets of the shown text, because the layout holds
            // DisplayText.
            const int a = ShownOffset(e, e.SelStart()), b = ShownOffset(e, e.SelStart() + e.SelLength());
            PangoRectangle pa, pb;
            pango_layout_index_to_pos(layout_, a, &pa);
            pango_layout_index_to_pos(layout_, b, &pb);
            // The highlight is drawn only for a non-empty selection whose ends lie on the same
            // line. A selection across wrapped memo lines shows the caret but no highlight.
            if (b > a && pa.y == pb.y) {
                Rect sel{x + PANGO_PIXELS(pa.x), y + PANGO_PIXELS(pa.y), PANGO_PIXELS(pb.x) - PANGO_PIXELS(pa.x),
                         PANGO_PIXELS(pa.height)};
                SetColor(cr_, 0x0078D7);
                cairo_rectangle(cr_, sel.x, sel.y, sel.w, sel.h);
                cairo_fill(cr_);
                // The selected characters again, white on the highlight.
                cairo_save(cr_);
                cairo_rectangle(cr_, sel.x, sel.y, sel.w, sel.h);
                cairo_clip(cr_);
                SetColor(cr_, color::White);
                cairo_move_to(cr_, x, y);
                pango_cairo_show_layout(cr_, layout_);
                cairo_restore(cr_);
            }
            // The caret goes to whichever selection end CaretPos equals: the start when CaretPos
            // is at SelStart, otherwise the end.
            const int caret = e.CaretPos() == e.SelStart() ? a : b;
            PangoRectangle pc;
            pango_layout_index_to_pos(layout_, caret, &pc);
            SetColor(cr_, color::Black);
            cairo_set_line_width(cr_, 1);
            // The 0.5 offset puts the 1-pixel line on a pixel centre, so it covers one column
            // instead of two half-lit ones.
            cairo_move_to(cr_, x + PANGO_PIXELS(pc.x) + 0.5, y + PANGO_PIXELS(pc.y));
            cairo_line_to(cr_, x + PANGO_PIXELS(pc.x) + 0.5, y + PANGO_PIXELS(pc.y) + PANGO_PIXELS(pc.height));
            cairo_stroke(cr_);
        }
        cairo_restore(cr_);
    }

    // The dotted frame of the control that has the focus.
    void FocusFrame(const Rect& r) {
        static const double dash[] = {1.0, 1.0};
        cairo_save(cr_);
        SetColor(cr_, 0x000000);
        cairo_set_line_width(cr_, 1);
        cairo_set_dash(cr_, dash, 2, 0);
        // The 0.5 inset keeps the 1-pixel line inside r.
        cairo_rectangle(cr_, r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1);
        cairo_stroke(cr_);
        cairo_restore(cr_);
    }

    void Box(const Rect& r, uint32_t fill, uint32_t border, bool drawBorder = true) {
        SetColor(cr_, fill);
        cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
        cairo_fill(cr_);
        if (!drawBorder) return;
        SetColor(cr_, border);
        cairo_set_line_width(cr_, 1);
        cairo_rectangle(cr_, r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1);
        cairo_stroke(cr_);
    }

    void Line(int x1, int y1, int x2, int y2, uint32_t color) {
        SetColor(cr_, color);
        cairo_set_line_width(cr_, 1);
        cairo_move_to(cr_, x1 + 0.5, y1 + 0.5);
        cairo_line_to(cr_, x2 + 0.5, y2 + 0.5);
        cairo_stroke(cr_);
    }

    // Draws a PNG file into r; false when the file is no readable PNG.
    bool Image(const std::string& file, const Rect& r, bool stretch) {
        // On failure cairo returns an error surface, so the status decides. The surface is
        // destroyed either way.
        cairo_surface_t* img = cairo_image_surface_create_from_png(file.c_str());
        const bool ok = cairo_surface_status(img) == CAIRO_STATUS_SUCCESS;
        if (ok) {
            cairo_save(cr_);
            cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
            cairo_clip(cr_);
            // The image's top-left corner goes to r's corner. Without stretch it is drawn at its
            // natural size and clipped to r.
            cairo_translate(cr_, r.x, r.y);
            if (stretch) {
                int iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
                // x and y are scaled separately, so the picture's aspect ratio is not kept.
                if (iw > 0 && ih > 0) cairo_scale(cr_, double(r.w) / iw, double(r.h) / ih);
            }
            cairo_set_source_surface(cr_, img, 0, 0);
            cairo_paint(cr_);
            cairo_restore(cr_);
        }
        cairo_surface_destroy(img);
        return ok;
    }

    void ScrollBar(const Rect& r, const ScrollGeometry& g) { PaintScrollBar(cr_, r, g); }

    // A control that draws itself gets the context at its corner, clipped to its bounds.
    void SelfPaint(const SelfPainted& sp, const Rect& r, bool focused) {
        // Save and restore undo the clip and translation, so a control's own painting leaves no
        // state behind.
        cairo_save(cr_);
        cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
        cairo_clip(cr_);
        cairo_translate(cr_, r.x, r.y);
        sp.Paint(cr_, r.w, r.h, focused);
        cairo_restore(cr_);
    }

private:
    cairo_t* cr_;
    PangoLayout* layout_;
};

void PaintControl(Painter& p, const Control& c, const std::map<const Control*, Rect>& layout, bool focused) {
    auto it = layout.find(&c);
    // A control with no rectangle in the layout is not painted.
    if (it == layout.end()) return;
    Rect r = it->second;
    // Text is grey whenever EnabledChain() is false.
    uint32_t fg = c.EnabledChain() ? c.Font.Color : color::GrayText;
    const std::string caption = StripAmp(c.Caption());
    const int mark = AmpMark(c.Caption());
    // The first matching cast decides the look. The final branch paints any other control, except
    // a tab sheet, as a framed box with a centred caption.
    if (auto* sp = dynamic_cast<const SelfPainted*>(&c)) {
        p.SelfPaint(*sp, r, focused);
    } else if (auto* l = dynamic_cast<const Label*>(&c)) {
        p.Text(caption, r, fg, l->Alignment, c.Font.Bold, c.Font.Size, true, mark);
    } else if (auto* e = dynamic_cast<const Edit*>(&c)) {
        const bool memo = dynamic_cast<const Memo*>(&c) != nullptr;
        // A read-only one-line edit gets the button-face fill, while a read-only memo keeps its
        // colour. The border colour shows focus.
        p.Box(r, e->ReadOnly && !memo ? color::BtnFace : c.Color, focused ? 0x0078D7 : 0x7A7A7A);
        p.EditText(*e, r, fg, focused);
        if (auto* de = dynamic_cast<const DateEdit*>(&c)) {
            // ButtonRect gives each button relative to the edit, and a button with zero width is
            // skipped.
            for (auto [b, glyph] : {std::pair{DateEdit::Button::Clear, "×"}, std::pair{DateEdit::Button::Today, "•"}}) {
                const Rect br = de->ButtonRect(b, r.w, r.h);
                if (br.w <= 0) continue;
                const Rect at{r.x + br.x, r.y + br.y, br.w, br.h};
                p.Box(at, 0xE1E1E1, 0xADADAD);
                p.Text(glyph, at, fg, Alignment::Center, false, std::max(6, c.Font.Size - 1));
            }
        }
    } else if (dynamic_cast<const Button*>(&c) || dynamic_cast<const SpeedButton*>(&c)) {
        auto* sb = dynamic_cast<const SpeedButton*>(&c);
        auto* bt = dynamic_cast<const Button*>(&c);
        const bool down = (bt && bt->Pressed()) || (sb && sb->Pressed());
        // A pressed button gets a highlight fill and border. A flat speed button takes its
        // parent's colour, or its own without a parent, and has no border unless pressed. Other
        // buttons get the standard face.
        p.Box(r, down ? 0xCCE4F7 : sb && sb->Flat ? c.Parent() ? c.Parent()->Color : c.Color : 0xE1E1E1,
              down ? 0x005499 : 0xADADAD, down || !(sb && sb->Flat));
        if (focused) p.FocusFrame({r.x + 3, r.y + 3, r.w - 6, r.h - 6});
        // A caption wins over the glyph. The glyph is drawn stretched, and if it fails to load the
        // code falls through to the hint face.
        if (!caption.empty()) {
            p.Text(caption, r, fg, Alignment::Center, c.Font.Bold, c.Font.Size, true, mark);
        } else if (sb && !sb->Glyph.empty() && p.Image(sb->Glyph, r, true)) {
        } else {
            // No caption and no picture: the button still shows what it does, by its hint, on a
            // raised face so it reads as a button.
            p.Box(r, 0xE1E1E1, 0xADADAD);
            p.Text(c.Hint.empty() ? "…" : c.Hint, r, fg, Alignment::Center, false, std::max(6, c.Font.Size - 2));
        }
    } else if (auto* cb = dynamic_cast<const CheckBox*>(&c)) {
        // A 13-pixel box, centred vertically at the left. The caption starts 16 pixels in, and the
        // focus frame wraps only the caption, capped at the control's width.
        Rect box{r.x, r.y + (r.h - 13) / 2, 13, 13};
        p.Box(box, color::White, 0x333333);
        if (cb->Checked()) p.Text("✓", box, 0x000000, Alignment::Center, true, 8);
        p.Text(caption, {r.x + 16, r.y, r.w - 16, r.h}, fg, Alignment::Left, false, c.Font.Size, true, mark);
        if (focused) p.FocusFrame({r.x + 14, r.y + 1, std::min(r.w - 14, TextWidth(caption, c.Font) + 6), r.h - 2});
    } else if (auto* rb = dynamic_cast<const RadioButton*>(&c)) {
        p.Text(rb->Checked() ? "◉" : "○", {r.x, r.y, 14, r.h}, 0x333333, Alignment::Left);
        p.Text(caption, {r.x + 16, r.y, r.w - 16, r.h}, fg, Alignment::Left, false, c.Font.Size, true, mark);
        if (focused) p.FocusFrame({r.x + 14, r.y + 1, std::min(r.w - 14, TextWidth(caption, c.Font) + 6), r.h - 2});
    } else if (auto* rg = dynamic_cast<const RadioGroup*>(&c)) {
        p.Box(r, c.Color, 0xA0A0A0);
        p.Text(caption, {r.x + 6, r.y, r.w - 12, 14}, fg, Alignment::Left, false, c.Font.Size, true, mark);
        // Items fill columns top to bottom: item i sits in column i / rows and row i % rows, the
        // same grid RadioGroupItemAt uses. Five items in 2 columns give 3 rows, with item 3 at
        // column 1, row 0.
        int n = static_cast<int>(rg->Items.size());
        int cols = std::max(1, rg->Columns);
        int rows = (n + cols - 1) / std::max(1, cols);
        // Row height is capped at 20 pixels and taken from the height below the 16-pixel caption
        // strip.
        int cw = (r.w - 8) / cols, rh = rows ? std::min(20, (r.h - 16) / std::max(1, rows)) : 0;
        for (int i = 0; i < n; ++i) {
            Rect ir{r.x + 6 + (i / std::max(1, rows)) * cw, r.y + 16 + (i % std::max(1, rows)) * rh, cw, rh};
            p.Text((i == rg->ItemIndex() ? "◉ " : "○ ") + StripAmp(rg->Items[static_cast<size_t>(i)]), ir, fg, Alignment::Left);
            // With no item selected, ItemIndex below 0, the focus frame goes on the first item.
            if (focused && i == std::max(0, rg->ItemIndex()))
                p.FocusFrame({ir.x + 14, ir.y + 1, std::min(ir.w - 14, TextWidth(StripAmp(rg->Items[static_cast<size_t>(i)]), c.Font) + 8), ir.h - 2});
        }
    } else if (auto* co = dynamic_cast<const ComboBox*>(&c)) {
        p.Box(r, c.Color, focused ? 0x0078D7 : 0x7A7A7A);
        // The right 16 pixels are left for the arrow.
        p.Text(co->Text(), {r.x, r.y, r.w - 16, r.h}, fg, Alignment::Left, false, c.Font.Size);
        p.Text("▾", {r.x + r.w - 16, r.y, 16, r.h}, 0x333333, Alignment::Center);
    } else if (auto* pc = dynamic_cast<const PageControl*>(&c)) {
        // The frame starts 20 pixels down. Each tab is 90 wide and 21 high, so it overlaps the
        // frame's top line by one pixel. The active tab takes the control's colour.
        p.Box({r.x, r.y + 20, r.w, r.h - 20}, c.Color, 0xA0A0A0);
        int x = r.x;
        auto pages = pc->Pages();
        for (size_t k = 0; k < pages.size(); ++k) {
            int w = 90;
            p.Box({x, r.y, w, 21}, static_cast<int>(k) == pc->ActivePageIndex() ? c.Color : 0xDADADA, 0xA0A0A0);
            p.Text(StripAmp(pages[k]->Caption()), {x, r.y, w, 21}, fg, Alignment::Center, false, 8, true,
                   AmpMark(pages[k]->Caption()));
            x += w;
        }
    } else if (auto* img = dynamic_cast<const ui::Image*>(&c)) {
        if (!img->Picture.empty()) p.Image(img->Picture, r, img->Stretch);
    } else if (dynamic_cast<const Bevel*>(&c)) {
        // A bevel is painted as one line along its bottom edge only.
        p.Line(r.x, r.y + r.h - 1, r.x + r.w, r.y + r.h - 1, 0xA0A0A0);
    } else if (dynamic_cast<const ToolButton*>(&c)) {
        p.Line(r.x + r.w / 2, r.y + 2, r.x + r.w / 2, r.y + r.h - 2, 0xA0A0A0);
    } else if (auto* pn = dynamic_cast<const Panel*>(&c)) {
        p.Box(r, c.Color, 0xA0A0A0, pn->Bevel);
        p.Text(caption, r, fg, pn->Alignment, c.Font.Bold, c.Font.Size);
    } else if (dynamic_cast<const GroupBox*>(&c)) {
        // The frame starts 6 pixels down, so the 14-pixel caption strip sits across its top line.
        p.Box({r.x, r.y + 6, r.w, r.h - 6}, c.Color, 0xA0A0A0);
        // The caption breaks the frame's top line: its room is cleared before it is drawn.
        if (!caption.empty())
            p.Box({r.x + 4, r.y, std::min(TextWidth(caption, c.Font) + 6, r.w - 8), 14}, c.Color, c.Color, false);
        p.Text(caption, {r.x + 6, r.y, r.w - 12, 14}, fg, Alignment::Left, false, c.Font.Size, true, mark);
    } else if (!dynamic_cast<const TabSheet*>(&c)) {
        p.Box(r, c.Color, 0xA0A0A0);
        p.Text(caption, r, fg, Alignment::Center);
    }
}

// Depth-first in child order, each parent before its children, so later siblings and children
// paint over earlier ones. A hidden control is skipped together with its subtree.
void PaintTree(Painter& p, const Control& parent, const Form& f, const std::map<const Control*, Rect>& layout) {
    for (auto* c : parent.Children()) {
        if (!c->Visible()) continue;
        PaintControl(p, *c, layout, f.ActiveControl() == c);
        PaintTree(p, *c, f, layout);
    }
}

// The open list of a combo box: its items under the box, the hot one highlighted.
void PaintDropDown(Painter& p, const ComboBox& combo, const std::map<const Control*, Rect>& layout) {
    auto it = layout.find(&combo);
    if (it == layout.end()) return;
    Rect list = DropDownRect(combo);
    p.Box(list, color::White, 0x646464);
    const int n = static_cast<int>(combo.Items.size());
    const Rect bar = DropDownBarRect(combo);
    if (bar.w > 0) p.ScrollBar(bar, ScrollGeometry{true, bar.h, combo.ListTop(), n, ComboBox::kDropDownCount});
    // Draws at most kDropDownCount rows, starting from ListTop. The scroll bar appears only when
    // there are more items than that.
    for (int i = combo.ListTop(), row = 0; i < n && row < ComboBox::kDropDownCount; ++i, ++row) {
        Rect ir{list.x + 1, list.y + 1 + row * kListItemHeight, list.w - 2 - bar.w, kListItemHeight};
        const bool hot = i == combo.HotIndex();
        if (hot) p.Box(ir, 0x0078D7, 0x0078D7, false);
        p.Text(combo.Items[static_cast<size_t>(i)], ir, hot ? color::White : color::Black, Alignment::Left, false,
               combo.Font.Size);
    }
}

// Children are tried last to first, the reverse of paint order, so the topmost control under the
// point wins. Then the search descends into it. Once a child contains the point, earlier siblings
// are not tried, and the child itself is returned when none of its children is hit.
const Control* HitIn(const Control& parent, int x, int y, const std::map<const Control*, Rect>& layout) {
    const auto& kids = parent.Children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        const Control* c = *it;
        if (!c->Visible()) continue;
        auto r = layout.find(c);
        if (r == layout.end() || !r->second.Contains(x, y)) continue;
        const Control* inner = HitIn(*c, x, y, layout);
        return inner ? inner : c;
    }
    return nullptr;
}

}  // namespace

// x and y are form client coordinates, without the PNG's title strip. The layout is rebuilt for
// each call.
const Control* HitTest(const Form& form, int x, int y) {
    auto layout = Layout(form);
    return HitIn(form, x, y, layout);
}

// The list sits right under the combo's bounds, one row high per item up to kDropDownCount, plus 2
// border pixels. An empty list still gets one row.
Rect DropDownRect(const ComboBox& combo) {
    Rect b = ControlBounds(combo);
    const int rows = std::max(1, std::min(ComboBox::kDropDownCount, static_cast<int>(combo.Items.size())));
    return {b.x, b.y + b.h, b.w, rows * kListItemHeight + 2};
}

Rect DropDownBarRect(const ComboBox& combo) {
    // There is no bar unless there are more items than visible rows.
    if (static_cast<int>(combo.Items.size()) <= ComboBox::kDropDownCount) return {};
    const Rect list = DropDownRect(combo);
    return {list.x + list.w - 1 - ScrollGeometry::kThickness, list.y + 1, ScrollGeometry::kThickness, list.h - 2};
}

int DropDownItemAt(const ComboBox& combo, int x, int y) {
    Rect list = DropDownRect(combo);
    // Returns -1 outside the list, on its top border or on the bar. Rows count from ListTop: with
    // ListTop 4 and y = list.y + 41, the row is 2 and the item is 6.
    if (!list.Contains(x, y) || y < list.y + 1 || DropDownBarRect(combo).Contains(x, y)) return -1;
    int i = combo.ListTop() + (y - list.y - 1) / kListItemHeight;
    return i < static_cast<int>(combo.Items.size()) ? i : -1;
}

namespace {
// A measuring layout on a scratch surface with the painter's font settings, for one call.
struct Scratch {
    // Members are built in declaration order, surface before cr. The layout is made only after
    // SetFontOptions, so measurements use the same font options as painting.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = nullptr;
    Scratch() {
        SetFontOptions(cr);
        layout = pango_cairo_create_layout(cr);
    }
    ~Scratch() {
        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // A copy would release the same cairo and pango objects twice.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

// The box the memo is painted in: its place in the form's layout when it has one.
Rect OwnBox(const Control& c) {
    // The origin is 0,0 because measuring works in the control's own coordinates. Only the size
    // comes from ControlBounds.
    const Rect b = ControlBounds(c);
    return {0, 0, b.w, b.h};
}
}  // namespace

Rect MemoScrollBarRect(const Memo& memo, int w, int h) {
    if (!memo.HasVerticalBar()) return {};
    const int t = ScrollGeometry::kThickness;
    // A bar kThickness wide at the right edge, inside the 1-pixel border. w and h are the box's
    // size.
    return {w - 1 - t, 1, t, std::max(0, h - 2)};
}

MemoMetrics MeasureMemo(const Memo& memo) {
    Scratch s;
    const Rect box = OwnBox(memo);
    // Only the layout set-up is needed. The returned origin is dropped, so the metrics are
    // relative to the text's top.
    EditTextOrigin(s.layout, memo, box);
    MemoMetrics m;
    int th = 0;
    pango_layout_get_pixel_size(s.layout, nullptr, &th);
    PangoRectangle caret;
    pango_layout_index_to_pos(s.layout, ShownOffset(memo, memo.CaretPos()), &caret);
    m.caretTop = PANGO_PIXELS(caret.y);
    m.caretBottom = m.caretTop + PANGO_PIXELS(caret.height);
    m.line = std::max(1, PANGO_PIXELS(caret.height));
    // content reaches at least the caret's bottom, even when the caret lies below the text's
    // measured height. view is the box height minus the 2-pixel padding above and below.
    m.content = std::max(th, m.caretBottom);
    m.view = std::max(1, box.h - 4);
    return m;
}

int EditOffsetAt(const Edit& edit, int x, int y) {
    Scratch s;
    PangoLayout* layout = s.layout;
    const bool memo = dynamic_cast<const Memo*>(&edit) != nullptr;
    // A memo uses its laid-out size, and a one-line edit uses its own Width and Height. x and y
    // are relative to the edit.
    auto [ox, oy] = EditTextOrigin(layout, edit, memo ? OwnBox(edit) : Rect{0, 0, edit.Width, edit.Height});
    int index = 0, trailing = 0;
    // A one-line edit is asked at y 0, so any y lands on its single line.
    pango_layout_xy_to_index(layout, (x - ox) * PANGO_SCALE, memo ? (y - oy) * PANGO_SCALE : 0, &index, &trailing);
    const char* text = pango_layout_get_text(layout);
    const char* at = text + index;
    // trailing counts characters past index when the point is in a character's trailing half.
    // Stepping over them rounds the hit to the nearer boundary.
    for (; trailing > 0 && *at; --trailing) at = g_utf8_next_char(at);
    const int shown = static_cast<int>(at - text);
    // The result is clamped into the real text's byte range.
    return std::clamp(TextOffset(edit, shown), 0, static_cast<int>(edit.Text().size()));
}

// Uses the painter's column-first grid on the control's own Width and Height, with x and y
// relative to it. Returns -1 in the caption strip, in the left margin, outside the grid or past
// the last item.
int RadioGroupItemAt(const RadioGroup& rg, int x, int y) {
    const int n = static_cast<int>(rg.Items.size());
    const int cols = std::max(1, rg.Columns);
    const int rows = std::max(1, (n + cols - 1) / cols);
    const int cw = (rg.Width - 8) / cols, rh = std::min(20, (rg.Height - 16) / rows);
    if (cw <= 0 || rh <= 0 || x < 6 || y < 16) return -1;
    const int col = (x - 6) / cw, row = (y - 16) / rh;
    if (row >= rows || col >= cols) return -1;
    const int i = col * rows + row;
    return i < n ? i : -1;
}

void PaintText(cairo_t* cr, const std::string& s, const Rect& r, uint32_t color, Alignment al, bool bold, int size) {
    // The temporary Painter creates and releases its own layout for this one call.
    Painter(cr).Text(s, r, color, al, bold, size);
}

void PaintBox(cairo_t* cr, const Rect& r, uint32_t fill, uint32_t border, bool drawBorder) {
    Painter(cr).Box(r, fill, border, drawBorder);
}

int TextWidth(const std::string& text, const Font& font) {
    if (text.empty()) return 0;
    // One measuring layout for the process (freed with the library), and the widths already asked.
    struct Medidor {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        cairo_t* cr = cairo_create(surface);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        std::map<std::tuple<std::string, int, bool>, int> widths;
        ~Medidor() {
            g_object_unref(layout);
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
    };
    // Built on first use and destroyed at program exit. Widths are cached by text, size and bold,
    // and entries are never removed.
    static Medidor m;
    auto key = std::make_tuple(text, font.Size, font.Bold);
    if (auto it = m.widths.find(key); it != m.widths.end()) return it->second;
    PangoFontDescription* fd = FontOf(font.Size, font.Bold);
    pango_layout_set_font_description(m.layout, fd);
    pango_font_description_free(fd);
    pango_layout_set_text(m.layout, text.c_str(), -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(m.layout, &w, &h);
    m.widths.emplace(std::move(key), w);
    return w;
}

Rect ControlBounds(const Control& c) {
    const Form* f = c.OwnerForm();
    // Without an owner form the control's own fields are returned. With one, the whole form layout
    // is rebuilt and the absolute rectangle is returned, or the control's own fields if the
    // control is not in that layout.
    if (!f) return {c.Left, c.Top, c.Width, c.Height};
    auto layout = Layout(*f);
    auto it = layout.find(&c);
    return it == layout.end() ? Rect{c.Left, c.Top, c.Width, c.Height} : it->second;
}

void PaintDropDownList(const ComboBox& combo, cairo_t* cr) {
    const Form* f = combo.OwnerForm();
    if (!f) return;
    // Save and restore keep the font options from leaking into the caller's context.
    cairo_save(cr);
    SetFontOptions(cr);
    {
        // The inner scope destroys the Painter and its layout before the restore.
        Painter p(cr);
        PaintDropDown(p, combo, Layout(*f));
    }
    cairo_restore(cr);
}

void PaintFormClient(const Form& form, cairo_t* cr, bool withDropDown) {
    cairo_save(cr);
    SetFontOptions(cr);
    {
        Painter p(cr);
        // Clears the client area with the form colour, paints the controls, then paints the open
        // list last so it covers them.
        p.Box({0, 0, std::max(1, form.Width), std::max(1, form.Height)}, form.Color, form.Color, false);
        auto layout = Layout(form);
        PaintTree(p, form, form, layout);
        // Passing false leaves the open list out, for callers that draw it separately with
        // PaintDropDownList.
        if (const ComboBox* open = form.DroppedDown(); open && withDropDown) PaintDropDown(p, *open, layout);
    }
    cairo_restore(cr);
}

void RenderFormToPng(const Form& form, const std::string& path) {
    // The height includes the title strip, and each size is at least 1 pixel.
    int w = std::max(1, form.Width), h = std::max(1, form.Height) + kTitleHeight;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    SetFontOptions(cr);
    SetColor(cr, form.Color);
    cairo_paint(cr);
    // A borderless form still gets the strip's height, filled with the form colour, but no title.
    if (form.BorderStyle != BorderStyle::None) {
        Painter p(cr);
        p.Box({0, 0, w, kTitleHeight}, 0x2B579A, 0x2B579A);
        p.Text(StripAmp(form.Caption()), {4, 0, w - 8, kTitleHeight}, color::White, Alignment::Left, true, 9);
    }
    // Client drawing starts below the strip, so the client painter's 0,0 is the form's top-left
    // corner.
    cairo_translate(cr, 0, kTitleHeight);
    PaintFormClient(form, cr);
    cairo_destroy(cr);
    // Through the one writer: beside the target, owner only, never through a link, renamed once whole.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> own(surface, cairo_surface_destroy);
    rtl::FileBeside file(path);
    // Exceptions must not pass through cairo's C code, so a failed write is reported as
    // CAIRO_STATUS_WRITE_ERROR.
    auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        try {
            static_cast<rtl::FileBeside*>(closure)->WriteAll(data, length);
            return CAIRO_STATUS_SUCCESS;
        } catch (const std::exception&) {
            return CAIRO_STATUS_WRITE_ERROR;
        }
    };
    if (cairo_surface_write_to_png_stream(surface, append, &file) != CAIRO_STATUS_SUCCESS)
        throw rtl::Exception("Não foi possível gravar a imagem " + path);
    // Commit runs only after the whole PNG has been written. When the write fails, the throw skips
    // it.
    file.Commit();
}

}  // namespace ui
