// The drawing of a form, guarded by one golden PNG compared with a tolerance (anti-aliasing and
// font versions may move a few pixels). RELP_UPDATE_GOLDEN=1 rewrites the golden file.
#include <cairo.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "platform/db/connection.h"
#include "platform/ui/form_data.h"
#include "platform/ui/grid.h"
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
    std::string out = (std::filesystem::temp_directory_path() / ("ui_sample_form_" + std::to_string(::getpid()) + ".png")).string();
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
    std::filesystem::remove(out);
}


namespace {
// Pixels in r darker than mid grey: what a caption or a glyph leaves on a light face.
long Ink(const Image& img, const ui::Rect& r) {
    long n = 0;
    for (int y = r.y + 24; y < r.y + 24 + r.h && y < img.h(); ++y)  // below the title bar
        for (int x = r.x; x < r.x + r.w && x < img.w(); ++x) {
            uint32_t p = img.px(x, y);
            n += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 110;
        }
    return n;
}
}  // namespace

// What the model holds is what is drawn: a tool-bar caption wider than the bar's buttons widens its
// button, a label sizes itself to its text, a caption-less speed button shows its hint, and a tick
// column draws check boxes under no caption. The snapshot step writes the same picture.
TEST_F(UiTest, DrawingFollowsTheModel) {
    auto conn = db::Connection::Open(":memory:");
    ui::SetDatabaseResolver([&](const std::string&) { return conn.get(); });
    auto* f = ui::CreateForm<ui::Form>(&ui::App());
    f->Bind("Nada", [](ui::Component*) {});
    ui::LoadFormData(*f,
                     "TForm F_Desenho Caption=Desenho Width=400 Height=260\n"
                     "  TToolBar Barra Align=top Height=30 ButtonWidth=40 ButtonHeight=26\n"
                     "    TSpeedButton B_Tudo Caption=\"Selecionar &Tudo\"\n"
                     "  TLabel Rotulo Left=8 Top=40 Width=20 Caption=\"Modo de Pesquisa:\"\n"
                     "  TSpeedButton B_Dica Left=200 Top=36 Width=60 Height=22 Flat=true Hint=\"Procura\"\n"
                     "  TQuery Q DatabaseName=Data_Base\n"
                     "    SQL:\n"
                     "      SELECT 1 SEL, 'um' NOME FROM DUAL UNION ALL SELECT 0, 'dois' FROM DUAL\n"
                     "  TDataSource DS DataSet=Q\n"
                     "  TDBGrid Grade Left=8 Top=70 Width=300 Height=120 DataSource=DS\n"
                     "    TColumn Marca FieldName=SEL CheckBox=true Width=30\n"
                     "    TColumn Nome FieldName=NOME Title=Nome Width=120\n");
    f->Find<ui::QueryComponent>("Q")->Open();
    f->Show();
    const ui::Font font;
    EXPECT_GE(ui::ControlBounds(*f->FindControl("B_Tudo")).w, ui::TextWidth("Selecionar Tudo", font));
    EXPECT_GE(ui::ControlBounds(*f->FindControl("Rotulo")).w, ui::TextWidth("Modo de Pesquisa:", font));

    const std::string out = (std::filesystem::temp_directory_path() / ("ui_desenho_" + std::to_string(::getpid()) + ".png")).string();
    Play("snapshot " + out);
    Image img(out);
    ASSERT_TRUE(img.ok());
    EXPECT_GT(Ink(img, ui::ControlBounds(*f->FindControl("B_Dica"))), 10) << "the hint is drawn";
    const ui::Rect grade = ui::ControlBounds(*f->FindControl("Grade"));
    const ui::Rect tituloMarca{grade.x + 2, grade.y + 2, 28, 16}, tituloNome{grade.x + 32, grade.y + 2, 118, 16};
    EXPECT_EQ(Ink(img, tituloMarca), 0) << "the tick column has no caption";
    EXPECT_GT(Ink(img, tituloNome), 10);
    // Row 1 is ticked, row 2 is not: both have a box, only the first its tick.
    const ui::Rect linha1{grade.x + 2, grade.y + 20, 28, 16}, linha2{grade.x + 2, grade.y + 38, 28, 16};
    EXPECT_GT(Ink(img, linha1), Ink(img, linha2));
    EXPECT_GT(Ink(img, linha2), 10) << "an empty box is still drawn";
    std::filesystem::remove(out);
    ui::SetDatabaseResolver(nullptr);
}

// A group box's caption breaks its frame: the frame's top line stops before the caption and goes
// on after it, so the caption reads on a clear strip.
TEST_F(UiTest, GroupBoxCaptionSitsOnAClearedStripOfTheFrame) {
    ui::Owned<ui::Form> f(ui::CreateForm<ui::Form>(nullptr));
    ui::LoadFormData(*f, R"(TForm F_Grupo Width=300 Height=120 BorderStyle=none
  TGroupBox GroupBox1 Left=10 Top=10 Width=280 Height=90 Caption="Paginação"
)");
    std::string out = (std::filesystem::temp_directory_path() / ("ui_grupo_" + std::to_string(::getpid()) + ".png")).string();
    ui::RenderFormToPng(*f, out);
    Image img(out);
    ASSERT_TRUE(img.ok());
    // The frame's top line lies 6 pixels below the box's top (plus the title bar's 24).
    const int y = 24 + 10 + 6;
    const int captionEnd = 10 + 6 + 3 + ui::TextWidth("Paginação", f->Font);
    EXPECT_EQ(img.px(12, y), 0xA0A0A0u);             // the line before the caption
    EXPECT_EQ(img.px(captionEnd + 12, y), 0xA0A0A0u);  // and after it
    int line = 0;
    for (int x = 16; x < captionEnd; ++x) line += img.px(x, y) == 0xA0A0A0u;
    EXPECT_EQ(line, 0) << "the frame's line runs under the caption";
    std::filesystem::remove(out);
}

// The size step resizes a sizeable form as its window's border does: the snapshot then has the
// window's size and a client-aligned panel fills it. A fixed border and sizes out of range are refused.
TEST_F(UiTest, TheSizeStepGivesASizeableFormTheWindowsSizeBeforeItIsDrawn) {
    auto* f = ui::CreateForm<ui::Form>(&ui::App());
    ui::LoadFormData(*f, "TForm F_Tamanho Caption=Tamanho Width=300 Height=200\n"
                         "  TPanel Painel Align=client Color=navy Bevel=false\n");
    f->Show();
    const std::string out = (std::filesystem::temp_directory_path() / ("ui_tamanho_" + std::to_string(::getpid()) + ".png")).string();
    Play("size 520 310\nsnapshot " + out);
    EXPECT_EQ(f->Width, 520);
    EXPECT_EQ(f->Height, 310);
    {
        Image img(out);
        ASSERT_TRUE(img.ok());
        EXPECT_EQ(img.w(), 520);
        EXPECT_EQ(img.h(), 310 + 24);
        EXPECT_EQ(img.px(510, 24 + 300), 0x000080u) << "the client panel does not reach the new corner";
    }
    std::filesystem::remove(out);
    for (const char* bad : {"size 0 300", "size 520 x", "size 20000 300", "size -5 300"}) {
        try {
            Play(bad);
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const ui::ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find("largura e altura de 1 a 10000 pixels"), std::string::npos) << e.what();
        }
    }
    f->BorderStyle = ui::BorderStyle::Single;
    try {
        Play("size 400 300");
        ADD_FAILURE() << "a fixed border took a new size";
    } catch (const ui::ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("não muda de tamanho"), std::string::npos) << e.what();
    }
    EXPECT_EQ(f->Width, 520);
}
