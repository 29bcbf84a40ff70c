// Word marks for the logo images: a coloured tile with the bank's initial and its short name,
// rendered with cairo and pango into PNG bytes at three times the 124 x 25 image box.
#include "boleto/slips/logotipos.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <map>
#include <mutex>

namespace boleto {

namespace {

// A bank's short name and its tile colour as 0xRRGGBB.
struct Marca {
    const char* nome;
    uint32_t cor;
};

// Short names and colours of the marks (dark enough to stay black on the monochrome images).
const std::map<std::string, Marca>& Marcas() {
    // Built once, on the first call. A key missing here is drawn with its key as the name and
    // 0x202020 as the colour (see Desenhar).
    static const std::map<std::string, Marca> m = {
        {"021", {"BANESTES", 0x00427A}}, {"033", {"Santander", 0xB00000}}, {"094", {"Finaxis", 0x1F3B5A}},
        {"104", {"CAIXA", 0x005CA9}},    {"212", {"Original", 0x2B7A3D}},  {"224", {"Fibra", 0x23395B}},
        {"246", {"Banco ABC", 0x003D6B}}, {"329", {"QI Tech", 0x3A2A6B}},  {"341", {"Itaú", 0x1E2A78}},
        {"356", {"Real", 0x1A4D2E}},      {"399", {"HSBC", 0x9C0000}},      {"457", {"UY3", 0x24324F}},
        {"604", {"Industrial", 0x5A2D0C}}, {"643", {"Pine", 0x0B4F3C}},     {"653", {"Voiter", 0x2F1E5E}},
        {"707", {"Daycoval", 0x00385F}},  {"748", {"Sicredi", 0x2E6B1F}},   {"756", {"Sicoob", 0x00505A}},
    };
    return m;
}

// cairo's PNG write callback appends each chunk to the std::string passed as closure. It always
// reports success, so the stream runs until the picture is complete.
cairo_status_t Acrescentar(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Draws one line of bold text sized in pixels (absolute size), centred vertically in `altura`. A
// negative x centres the text horizontally in a box of width -x that starts at the current origin.
// The tile's initial uses x = -59, so a glyph 30 px wide starts at 14.5. With branco false, the
// colour set before the call is used.
void Texto(cairo_t* cr, const std::string& texto, double tamanho, double x, double altura, bool branco) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* d = pango_font_description_from_string("DejaVu Sans Bold");
    pango_font_description_set_absolute_size(d, tamanho * PANGO_SCALE);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(layout, texto.c_str(), -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    if (branco) cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, x < 0 ? (-x - w) / 2 : x, (altura - h) / 2);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

std::shared_ptr<const report::Picture> Desenhar(const std::string& banco) {
    // 372 x 75 px is three times the 124 x 25 image box, so the picture stays sharp when scaled
    // down.
    const int W = 372, H = 75;
    auto it = Marcas().find(banco);
    const std::string nome = it != Marcas().end() ? it->second.nome : banco;
    const uint32_t cor = it != Marcas().end() ? it->second.cor : 0x202020;
    const double r = ((cor >> 16) & 0xFF) / 255.0, g = ((cor >> 8) & 0xFF) / 255.0, b = (cor & 0xFF) / 255.0;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // The tile: a rounded square with the initial in white.
    const double t = 8, lado = H - 2 * t, raio = 10;
    // With margin t = 8 the tile side is 75 - 16 = 59 px. The four arcs of radius 10 trace its
    // corners clockwise from the top right, and close_path joins them into a rounded square.
    cairo_new_sub_path(cr);
    cairo_arc(cr, t + lado - raio, t + raio, raio, -G_PI / 2, 0);
    cairo_arc(cr, t + lado - raio, t + lado - raio, raio, 0, G_PI / 2);
    cairo_arc(cr, t + raio, t + lado - raio, raio, G_PI / 2, G_PI);
    cairo_arc(cr, t + raio, t + raio, raio, G_PI, 3 * G_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_fill(cr);
    std::string inicial = nome.substr(0, 1);
    // The translation puts the origin at the tile's corner so Texto centres the initial inside it;
    // restore undoes this before the name is drawn.
    cairo_save(cr);
    cairo_translate(cr, t, t);
    Texto(cr, inicial, 40, -lado, lado, true);
    cairo_restore(cr);
    // Texto left the source white after the initial; the name needs the bank colour back.
    cairo_set_source_rgb(cr, r, g, b);
    // The length is counted in bytes, so "Itaú" counts 5. Names over 8 bytes drop from 38 to 30
    // px. The name starts at 8 + 59 + 12 = 79 px.
    double tamanho = nome.size() > 8 ? 30 : 38;
    Texto(cr, nome, tamanho, t + lado + 12, H, false);
    cairo_destroy(cr);
    auto p = std::make_shared<report::Picture>();
    // The PNG bytes go straight into the picture; width and height record the canvas size in
    // pixels.
    cairo_surface_write_to_png_stream(s, Acrescentar, &p->png);
    cairo_surface_destroy(s);
    p->width = W;
    p->height = H;
    return p;
}

}  // namespace

// Every call for one key returns the same shared picture. The mutex guards the map so forms built
// on different threads still draw each mark once. operator[] inserts an empty pointer for a new
// key, and the next line fills it while the lock is held.
std::shared_ptr<const report::Picture> LogotipoBanco(const std::string& banco) {
    static std::mutex m;
    static std::map<std::string, std::shared_ptr<const report::Picture>> cache;
    std::lock_guard<std::mutex> lock(m);
    auto& p = cache[banco];
    if (!p) p = Desenhar(banco);
    return p;
}

}  // namespace boleto
