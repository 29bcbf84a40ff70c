// Layout of aligned controls and the cairo/pango painter of forms.
#include "platform/ui/render.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <map>
#include <tuple>

#include "platform/rtl/exception.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/self_painted.h"
#include "platform/ui/services.h"

namespace ui {

namespace {

constexpr int kTitleHeight = 24;

// One pango context for measuring, on a scratch surface, with the painter's font settings.
PangoFontDescription* FontOf(int size, bool bold) {
    PangoFontDescription* fd = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(fd, size * 1.33 * PANGO_SCALE);
    pango_font_description_set_weight(fd, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return fd;
}

std::string StripAmp(const std::string& s);

// A label that sizes itself takes the width of its text, as the framework's labels do.
bool SizesItself(const Control& c) {
    auto* l = dynamic_cast<const Label*>(&c);
    return l && l->AutoSize && !l->WordWrap;
}

// Places the children of one parent: aligned ones take their edge in creation order, the client
// one takes what is left, the tool bar lays its children out in a row.
void LayoutChildren(const Control& parent, const Rect& area, std::map<const Control*, Rect>& out) {
    Rect free{0, 0, area.w, area.h};
    const auto* bar = dynamic_cast<const ToolBar*>(&parent);
    int flowX = 0;
    for (auto* c : parent.Children()) {
        if (!c->Visible()) continue;
        Rect r{c->Left, c->Top, c->Width, c->Height};
        if (SizesItself(*c) && c->Align == Align::None) {
            r.w = TextWidth(StripAmp(c->Caption()), c->Font) + 6;
            if (dynamic_cast<const Label*>(c)->Alignment == Alignment::Right) r.x = c->Left + c->Width - r.w;
        }
        if (bar && c->Align == Align::None) {
            // A caption longer than the bar's button width widens its button rather than being cut.
            const bool button = dynamic_cast<const SpeedButton*>(c) || dynamic_cast<const Button*>(c);
            int w = button ? bar->ButtonWidth : c->Width;
            if (button && !c->Caption().empty()) w = std::max(w, TextWidth(StripAmp(c->Caption()), c->Font) + 12);
            r = {flowX, 0, w, bar->ButtonHeight};
            flowX += r.w;
        }
        switch (c->Align) {
        case Align::Top: r = {free.x, free.y, free.w, c->Height}; free.y += c->Height; free.h -= c->Height; break;
        case Align::Bottom: r = {free.x, free.y + free.h - c->Height, free.w, c->Height}; free.h -= c->Height; break;
        case Align::Left: r = {free.x, free.y, c->Width, free.h}; free.x += c->Width; free.w -= c->Width; break;
        case Align::Right: r = {free.x + free.w - c->Width, free.y, c->Width, free.h}; free.w -= c->Width; break;
        default: break;
        }
        if (dynamic_cast<const TabSheet*>(c)) r = {2, 22, area.w - 4, area.h - 24};
        out[c] = {area.x + r.x, area.y + r.y, r.w, r.h};
    }
    for (auto* c : parent.Children())
        if (c->Visible() && c->Align == Align::Client) out[c] = {area.x + free.x, area.y + free.y, free.w, free.h};
    for (auto* c : parent.Children())
        if (c->Visible()) LayoutChildren(*c, out[c], out);
}

std::map<const Control*, Rect> Layout(const Form& f) {
    std::map<const Control*, Rect> out;
    Rect client{0, 0, f.Width, f.Height};
    out[&f] = client;
    LayoutChildren(f, client, out);
    return out;
}

void SetColor(cairo_t* cr, uint32_t rgb) {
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

class Painter {
public:
    explicit Painter(cairo_t* cr) : cr_(cr), layout_(pango_cairo_create_layout(cr)) {}
    ~Painter() { g_object_unref(layout_); }

    void Text(const std::string& s, const Rect& r, uint32_t color, Alignment al, bool bold = false, int size = 8,
              bool vcenter = true) {
        if (s.empty() || r.w <= 0) return;
        PangoFontDescription* fd = FontOf(size, bold);
        pango_layout_set_font_description(layout_, fd);
        pango_font_description_free(fd);
        pango_layout_set_text(layout_, s.c_str(), -1);
        // Multi-line boxes (memos) wrap at their width; one-line texts are clipped.
        pango_layout_set_width(layout_, vcenter ? -1 : std::max(1, r.w - 6) * PANGO_SCALE);
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
        int tw, th;
        pango_layout_get_pixel_size(layout_, &tw, &th);
        int x = al == Alignment::Left ? r.x + 3 : al == Alignment::Right ? r.x + r.w - tw - 3 : r.x + (r.w - tw) / 2;
        int y = vcenter ? r.y + (r.h - th) / 2 : r.y + 2;
        cairo_save(cr_);
        cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
        cairo_clip(cr_);
        SetColor(cr_, color);
        cairo_move_to(cr_, x, y);
        pango_cairo_show_layout(cr_, layout_);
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
        cairo_surface_t* img = cairo_image_surface_create_from_png(file.c_str());
        const bool ok = cairo_surface_status(img) == CAIRO_STATUS_SUCCESS;
        if (ok) {
            cairo_save(cr_);
            cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
            cairo_clip(cr_);
            cairo_translate(cr_, r.x, r.y);
            if (stretch) {
                int iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
                if (iw > 0 && ih > 0) cairo_scale(cr_, double(r.w) / iw, double(r.h) / ih);
            }
            cairo_set_source_surface(cr_, img, 0, 0);
            cairo_paint(cr_);
            cairo_restore(cr_);
        }
        cairo_surface_destroy(img);
        return ok;
    }

    // A control that draws itself gets the context at its corner, clipped to its bounds.
    void SelfPaint(const SelfPainted& sp, const Rect& r, bool focused) {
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
    if (it == layout.end()) return;
    Rect r = it->second;
    r.y += kTitleHeight;
    uint32_t fg = c.EnabledChain() ? c.Font.Color : color::GrayText;
    const std::string caption = StripAmp(c.Caption());
    if (auto* sp = dynamic_cast<const SelfPainted*>(&c)) {
        p.SelfPaint(*sp, r, focused);
    } else if (auto* l = dynamic_cast<const Label*>(&c)) {
        p.Text(caption, r, fg, l->Alignment, c.Font.Bold, c.Font.Size);
    } else if (auto* m = dynamic_cast<const Memo*>(&c)) {
        p.Box(r, c.Color, focused ? 0x0078D7 : 0x7A7A7A);
        p.Text(m->DisplayText(), {r.x, r.y, r.w, r.h}, fg, Alignment::Left, false, c.Font.Size, false);
    } else if (auto* e = dynamic_cast<const Edit*>(&c)) {
        p.Box(r, e->ReadOnly ? color::BtnFace : c.Color, focused ? 0x0078D7 : 0x7A7A7A);
        p.Text(e->DisplayText(), r, fg, e->Alignment, false, c.Font.Size);
    } else if (dynamic_cast<const Button*>(&c) || dynamic_cast<const SpeedButton*>(&c)) {
        auto* sb = dynamic_cast<const SpeedButton*>(&c);
        p.Box(r, sb && sb->Flat ? c.Parent() ? c.Parent()->Color : c.Color : 0xE1E1E1, 0xADADAD, !(sb && sb->Flat));
        if (!caption.empty()) {
            p.Text(caption, r, fg, Alignment::Center, c.Font.Bold, c.Font.Size);
        } else if (sb && !sb->Glyph.empty() && p.Image(sb->Glyph, r, true)) {
        } else {
            // No caption and no picture: the button still shows what it does, by its hint, on a
            // raised face so it reads as a button.
            p.Box(r, 0xE1E1E1, 0xADADAD);
            p.Text(c.Hint.empty() ? "…" : c.Hint, r, fg, Alignment::Center, false, std::max(6, c.Font.Size - 2));
        }
    } else if (auto* cb = dynamic_cast<const CheckBox*>(&c)) {
        Rect box{r.x, r.y + (r.h - 13) / 2, 13, 13};
        p.Box(box, color::White, 0x333333);
        if (cb->Checked()) p.Text("✓", box, 0x000000, Alignment::Center, true, 8);
        p.Text(caption, {r.x + 16, r.y, r.w - 16, r.h}, fg, Alignment::Left, false, c.Font.Size);
    } else if (auto* rb = dynamic_cast<const RadioButton*>(&c)) {
        p.Text(rb->Checked() ? "◉" : "○", {r.x, r.y, 14, r.h}, 0x333333, Alignment::Left);
        p.Text(caption, {r.x + 16, r.y, r.w - 16, r.h}, fg, Alignment::Left, false, c.Font.Size);
    } else if (auto* rg = dynamic_cast<const RadioGroup*>(&c)) {
        p.Box(r, c.Color, 0xA0A0A0);
        p.Text(caption, {r.x + 6, r.y, r.w - 12, 14}, fg, Alignment::Left, false, c.Font.Size);
        int n = static_cast<int>(rg->Items.size());
        int cols = std::max(1, rg->Columns);
        int rows = (n + cols - 1) / std::max(1, cols);
        int cw = (r.w - 8) / cols, rh = rows ? std::min(20, (r.h - 16) / std::max(1, rows)) : 0;
        for (int i = 0; i < n; ++i) {
            Rect ir{r.x + 6 + (i / std::max(1, rows)) * cw, r.y + 16 + (i % std::max(1, rows)) * rh, cw, rh};
            p.Text((i == rg->ItemIndex() ? "◉ " : "○ ") + StripAmp(rg->Items[static_cast<size_t>(i)]), ir, fg, Alignment::Left);
        }
    } else if (auto* co = dynamic_cast<const ComboBox*>(&c)) {
        p.Box(r, c.Color, focused ? 0x0078D7 : 0x7A7A7A);
        p.Text(co->Text(), {r.x, r.y, r.w - 16, r.h}, fg, Alignment::Left, false, c.Font.Size);
        p.Text("▾", {r.x + r.w - 16, r.y, 16, r.h}, 0x333333, Alignment::Center);
    } else if (auto* pc = dynamic_cast<const PageControl*>(&c)) {
        p.Box({r.x, r.y + 20, r.w, r.h - 20}, c.Color, 0xA0A0A0);
        int x = r.x;
        auto pages = pc->Pages();
        for (size_t k = 0; k < pages.size(); ++k) {
            int w = 90;
            p.Box({x, r.y, w, 21}, static_cast<int>(k) == pc->ActivePageIndex() ? c.Color : 0xDADADA, 0xA0A0A0);
            p.Text(StripAmp(pages[k]->Caption()), {x, r.y, w, 21}, fg, Alignment::Center);
            x += w;
        }
    } else if (auto* img = dynamic_cast<const ui::Image*>(&c)) {
        if (!img->Picture.empty()) p.Image(img->Picture, r, img->Stretch);
    } else if (dynamic_cast<const Bevel*>(&c)) {
        p.Line(r.x, r.y + r.h - 1, r.x + r.w, r.y + r.h - 1, 0xA0A0A0);
    } else if (dynamic_cast<const ToolButton*>(&c)) {
        p.Line(r.x + r.w / 2, r.y + 2, r.x + r.w / 2, r.y + r.h - 2, 0xA0A0A0);
    } else if (auto* pn = dynamic_cast<const Panel*>(&c)) {
        p.Box(r, c.Color, 0xA0A0A0, pn->Bevel);
        p.Text(caption, r, fg, pn->Alignment, c.Font.Bold, c.Font.Size);
    } else if (dynamic_cast<const GroupBox*>(&c)) {
        p.Box({r.x, r.y + 6, r.w, r.h - 6}, c.Color, 0xA0A0A0);
        // The caption breaks the frame's top line: its room is cleared before it is drawn.
        if (!caption.empty())
            p.Box({r.x + 4, r.y, std::min(TextWidth(caption, c.Font) + 6, r.w - 8), 14}, c.Color, c.Color, false);
        p.Text(caption, {r.x + 6, r.y, r.w - 12, 14}, fg, Alignment::Left, false, c.Font.Size);
    } else if (!dynamic_cast<const TabSheet*>(&c)) {
        p.Box(r, c.Color, 0xA0A0A0);
        p.Text(caption, r, fg, Alignment::Center);
    }
}

void PaintTree(Painter& p, const Control& parent, const Form& f, const std::map<const Control*, Rect>& layout) {
    for (auto* c : parent.Children()) {
        if (!c->Visible()) continue;
        PaintControl(p, *c, layout, f.ActiveControl() == c);
        PaintTree(p, *c, f, layout);
    }
}

}  // namespace

void PaintText(cairo_t* cr, const std::string& s, const Rect& r, uint32_t color, Alignment al, bool bold, int size) {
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
    if (!f) return {c.Left, c.Top, c.Width, c.Height};
    auto layout = Layout(*f);
    auto it = layout.find(&c);
    return it == layout.end() ? Rect{c.Left, c.Top, c.Width, c.Height} : it->second;
}

void RenderFormToPng(const Form& form, const std::string& path) {
    int w = std::max(1, form.Width), h = std::max(1, form.Height) + kTitleHeight;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
    {
        Painter p(cr);
        SetColor(cr, form.Color);
        cairo_paint(cr);
        if (form.BorderStyle != BorderStyle::None) {
            p.Box({0, 0, w, kTitleHeight}, 0x2B579A, 0x2B579A);
            p.Text(StripAmp(form.Caption()), {4, 0, w - 8, kTitleHeight}, color::White, Alignment::Left, true, 9);
        }
        auto layout = Layout(form);
        PaintTree(p, form, form, layout);
    }
    cairo_status_t st = cairo_surface_write_to_png(surface, path.c_str());
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (st != CAIRO_STATUS_SUCCESS) throw rtl::Exception("Não foi possível gravar a imagem " + path);
}

}  // namespace ui
