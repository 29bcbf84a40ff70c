// The drawing of a form, guarded by one golden PNG compared with a tolerance (anti-aliasing and
// font versions may move a few pixels). RELP_UPDATE_GOLDEN=1 rewrites the golden file.
#include <cairo.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/render.h"
#include "tests/ui/ui_fixture.h"

namespace {
struct Image {
    cairo_surface_t* s;
    explicit Image(const std::string& path) : s(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Image() { cairo_surface_destroy(s); }
    bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    int w() const { return cairo_image_surface_get_width(s); }
    int h() const { return cairo_image_surface_get_height(s); }
    uint32_t px(int x, int y) const {
        cairo_surface_flush(s);
        auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
        return row[x] & 0xFFFFFF;
    }
};
}  // namespace

TEST_F(UiTest, SampleFormMatchesTheGoldenPicture) {
    auto* f = ShowSample();
    f->edtCodigo()->SetText("123");
    f->Find<ui::Memo>("mmLista")->SetLines({"10", "20"});
    f->Find<ui::CheckBox>("ckbOpcao")->SetChecked(true);
    f->Find<ui::ComboBox>("cbxTipo")->SetItemIndex(0);
    std::string out = (std::filesystem::temp_directory_path() / "ui_sample_form.png").string();
    ui::RenderFormToPng(*f, out);
    std::string golden = std::string(RELP_TEST_DATA) + "/golden/sample_form.png";
    if (std::getenv("RELP_UPDATE_GOLDEN")) std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
    Image a(out), b(golden);
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(b.ok()) << "golden picture missing: " << golden;
    ASSERT_EQ(a.w(), b.w());
    ASSERT_EQ(a.h(), b.h());
    long differing = 0;
    for (int y = 0; y < a.h(); ++y)
        for (int x = 0; x < a.w(); ++x) {
            uint32_t p = a.px(x, y), q = b.px(x, y);
            int d = 0;
            for (int sh : {0, 8, 16}) d = std::max(d, std::abs(int((p >> sh) & 0xFF) - int((q >> sh) & 0xFF)));
            if (d > 48) ++differing;
        }
    EXPECT_LT(differing, a.w() * a.h() / 100) << "more than 1% of the pixels differ from " << golden;

    // The picture follows the state: unchecking the box changes it beyond the tolerance.
    f->Find<ui::CheckBox>("ckbOpcao")->SetChecked(false);
    f->edtCodigo()->SetText("99999999");
    f->Find<ui::Memo>("mmLista")->SetLines({"um texto bem mais longo", "outra", "e mais"});
    ui::RenderFormToPng(*f, out);
    Image c(out);
    long changed = 0;
    for (int y = 0; y < c.h(); ++y)
        for (int x = 0; x < c.w(); ++x) changed += c.px(x, y) != b.px(x, y);
    EXPECT_GT(changed, 100);
}

