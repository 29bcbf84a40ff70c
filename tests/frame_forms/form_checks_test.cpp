// Every form of both plug-ins, built as the plug-ins build them, in each language: each visible
// control lies inside its parent's client area and overlaps no sibling, each caption fits its
// control (or the label sizes itself) and runs into no sibling, and each Caption, Hint and Title of a form with a text table has Spanish and English.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "frame/controls/numedit.h"
#include "frame/data/database.h"
#include "frame/forms/TF_PesquisaGlobal.h"
#include "frame/forms/TF_PesquisaGlobal2.h"
#include "frame/forms/TF_PesquisaGlobal5.h"
#include "frame/forms/TF_PesquisaGlobal5Report.h"
#include "frame/forms/erro.h"
#include "frame/forms/inconsistencia.h"
#include "frame/forms/preview.h"
#include "frame/forms/relatorio_exportar.h"
#include "platform/db/connection.h"
#include "platform/i18n/lang.h"
#include "platform/ui/controls.h"
#include "platform/ui/form_data.h"
#include "platform/ui/grid.h"
#include "platform/ui/menu.h"
#include "platform/ui/render.h"
#include "reports/income/TF_PesquisaMultiplaSelecao5.h"
#include "reports/income/TF_RDemonstrativoResultadoExercicio.h"
#include "reports/sales/customer/U_RDemonstrativoResultadoVendaFaturamentoDalvor.h"
#include "reports/sales/new/U_RDemonstrativoResultadoVendaNovo.h"
#include "reports/sales/standard/U_RDemonstrativoResultadoVendaFaturamento.h"
#include "tests/frame_forms/frame_fixture.h"

namespace {

namespace fs = std::filesystem;

struct FormKind {
    const char* name;
    std::function<ui::Form*()> make;
};

template <class T>
FormKind Kind(const char* name) {
    return {name, [] { return ui::CreateForm<T>(&ui::App()); }};
}

const std::vector<FormKind>& Forms() {
    static const std::vector<FormKind> forms = {
        Kind<TF_PesquisaGlobal>("F_PesquisaGlobal"),
        Kind<TF_PesquisaGlobal2>("F_PesquisaGlobal2"),
        Kind<TF_PesquisaGlobal5>("F_PesquisaGlobal5"),
        Kind<TF_PesquisaGlobal5Report>("F_PesquisaGlobal5Report"),
        Kind<TF_Erro>("F_Erro"),
        Kind<TF_ProcessarContabilizacaoInconsistencia>("F_ProcessarContabilizacaoInconsistencia"),
        Kind<TF_Preview>("F_Preview"),
        Kind<TF_RelatorioExportar>("F_RelatorioExportar"),
        Kind<TF_RDemonstrativoResultadoVendaFaturamento>("F_RDemonstrativoResultadoVendaFaturamento"),
        Kind<TF_RDemonstrativoResultadoVendaNovo>("F_RDemonstrativoResultadoVendaNovo"),
        Kind<TF_RDemonstrativoResultadoVendaFaturamentoDalvor>("F_RDemonstrativoResultadoVendaFaturamentoDalvor"),
        Kind<TF_RDemonstrativoResultadoExercicio>("F_RDemonstrativoResultadoExercicio"),
        Kind<TF_PesquisaMultiplaSelecao5>("F_PesquisaMultiplaSelecao5"),
    };
    return forms;
}

bool HasLetter(const std::string& s) {
    for (unsigned char c : s)
        if (std::isalpha(c) || c >= 0x80) return true;
    return false;
}

std::string NoAmp(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] != '&' || (i + 1 < s.size() && s[i + 1] == '&' && ++i)) out += s[i];
    return out;
}

// Where each kind of control draws its caption: the width the text has there.
int CaptionRoom(const ui::Control& c, const ui::Rect& r) {
    if (dynamic_cast<const ui::CheckBox*>(&c) || dynamic_cast<const ui::RadioButton*>(&c)) return r.w - 16 - 3;
    if (dynamic_cast<const ui::GroupBox*>(&c) || dynamic_cast<const ui::RadioGroup*>(&c)) return r.w - 12 - 3;
    return r.w - 6;
}

// Two boxes that share more than an edge.
bool Overlap(const ui::Rect& a, const ui::Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Where a control's caption is drawn, as wide as the text: a caption that runs past its own box
// (a label that sizes itself to the right of its anchor, a long check box text) shows here.
ui::Rect CaptionBox(const ui::Control& c, const ui::Rect& r) {
    const int tw = ui::TextWidth(NoAmp(c.Caption()), c.Font);
    if (dynamic_cast<const ui::CheckBox*>(&c) || dynamic_cast<const ui::RadioButton*>(&c)) return {r.x + 19, r.y, tw, r.h};
    if (auto* l = dynamic_cast<const ui::Label*>(&c)) {
        if (l->WordWrap) return r;
        if (l->Alignment == ui::Alignment::Right) return {r.x + r.w - 3 - tw, r.y, tw, r.h};
        if (l->Alignment == ui::Alignment::Center) return {r.x + (r.w - tw) / 2, r.y, tw, r.h};
        return {r.x + 3, r.y, tw, r.h};
    }
    return r;
}

// No two visible siblings overlap, and no caption runs into a sibling: the faults, one a line.
std::vector<std::string> SiblingFaults(const ui::Control& parent) {
    std::vector<std::string> faults;
    std::vector<std::pair<const ui::Control*, ui::Rect>> boxes;
    for (const ui::Control* c : parent.Children()) {
        // A picture filling its parent is the backdrop the others are drawn on.
        const bool backdrop = dynamic_cast<const ui::Image*>(c) && c->Align == ui::Align::Client;
        if (c->Visible() && !backdrop && !dynamic_cast<const ui::TabSheet*>(c)) boxes.emplace_back(c, ui::ControlBounds(*c));
    }
    auto box = [](const ui::Rect& r) {
        return "[" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h) + "]";
    };
    for (size_t i = 0; i < boxes.size(); ++i) {
        const auto& [a, ra] = boxes[i];
        const bool captioned = !NoAmp(a->Caption()).empty() &&
                               (dynamic_cast<const ui::Label*>(a) || dynamic_cast<const ui::CheckBox*>(a) ||
                                dynamic_cast<const ui::RadioButton*>(a));
        for (size_t j = 0; j < boxes.size(); ++j) {
            if (i == j) continue;
            const auto& [b, rb] = boxes[j];
            // A label's box is not drawn: its caption (below) is what may not meet a sibling.
            if (j > i && !dynamic_cast<const ui::Label*>(a) && !dynamic_cast<const ui::Label*>(b) && Overlap(ra, rb))
                faults.push_back(a->Name + " " + box(ra) + " overlaps " + b->Name + " " + box(rb));
            // Two pixels at least between a caption and the control beside it.
            ui::Rect text = CaptionBox(*a, ra);
            text = {text.x - 2, text.y, text.w + 4, text.h};
            if (captioned && Overlap(text, rb))
                faults.push_back("the caption \"" + NoAmp(a->Caption()) + "\" of " + a->Name + " runs into " + b->Name);
        }
    }
    return faults;
}

void CheckGeometry(const ui::Control& parent, const std::string& where, int lang) {
    for (const std::string& fault : SiblingFaults(parent)) ADD_FAILURE() << where << " lang " << lang << ": " << fault;
    const ui::Rect pr = ui::ControlBounds(parent);
    for (const ui::Control* c : parent.Children()) {
        if (!c->Visible() || dynamic_cast<const ui::TabSheet*>(c)) {
            if (c->Visible()) CheckGeometry(*c, where, lang);
            continue;
        }
        const ui::Rect r = ui::ControlBounds(*c);
        EXPECT_TRUE(r.x >= pr.x && r.y >= pr.y && r.x + r.w <= pr.x + pr.w && r.y + r.h <= pr.y + pr.h)
            << where << " lang " << lang << ": " << c->Name << " [" << r.x << "," << r.y << " " << r.w << "x" << r.h
            << "] outside " << parent.Name << " [" << pr.x << "," << pr.y << " " << pr.w << "x" << pr.h << "]";
        const bool captioned = dynamic_cast<const ui::Label*>(c) || dynamic_cast<const ui::CheckBox*>(c) ||
                               dynamic_cast<const ui::RadioButton*>(c) || dynamic_cast<const ui::Button*>(c) ||
                               dynamic_cast<const ui::SpeedButton*>(c) || dynamic_cast<const ui::GroupBox*>(c) ||
                               dynamic_cast<const ui::RadioGroup*>(c);
        const std::string text = NoAmp(c->Caption());
        if (captioned && HasLetter(text)) {
            const auto* l = dynamic_cast<const ui::Label*>(c);
            if (!(l && l->WordWrap)) {
                EXPECT_LE(ui::TextWidth(text, c->Font), CaptionRoom(*c, r))
                    << where << " lang " << lang << ": \"" << text << "\" is cut in " << c->Name;
            }
        }
        // A button with neither caption nor picture shows its hint, a size smaller, on its face.
        if (auto* sb = dynamic_cast<const ui::SpeedButton*>(c); sb && text.empty() && sb->Glyph.empty() && !c->Hint.empty()) {
            ui::Font small = c->Font;
            small.Size = std::max(6, small.Size - 2);
            EXPECT_LE(ui::TextWidth(c->Hint, small), r.w - 6) << where << " lang " << lang << ": the hint \"" << c->Hint
                                                             << "\" on the face of " << c->Name << " is cut";
        }
        if (auto* rg = dynamic_cast<const ui::RadioGroup*>(c)) {
            const int cols = std::max(1, rg->Columns);
            for (const std::string& item : rg->Items)
                EXPECT_LE(ui::TextWidth("◉ " + NoAmp(item), c->Font), (r.w - 8) / cols - 6)
                    << where << " lang " << lang << ": item \"" << item << "\" is cut in " << c->Name;
        }
        CheckGeometry(*c, where, lang);
    }
}

// The translatable texts a component shows: (property, text) pairs.
std::vector<std::pair<std::string, std::string>> Texts(const ui::Component& c) {
    std::vector<std::pair<std::string, std::string>> out;
    if (auto* ctl = dynamic_cast<const ui::Control*>(&c)) {
        const bool showsCaption = !dynamic_cast<const ui::Edit*>(ctl) && !dynamic_cast<const ui::ComboBox*>(ctl) &&
                                  !dynamic_cast<const ui::DBGrid*>(ctl);
        if (showsCaption) out.emplace_back("Caption", ctl->Caption());
        out.emplace_back("Hint", ctl->Hint);
    } else if (auto* m = dynamic_cast<const ui::MenuItem*>(&c)) {
        out.emplace_back("Caption", m->Caption);
    } else if (auto* col = dynamic_cast<const ui::GridColumn*>(&c)) {
        out.emplace_back("Title", col->Title);
    }
    return out;
}

void Collect(const ui::Component& root, std::vector<const ui::Component*>& out) {
    for (int i = 0; i < root.ComponentCount(); ++i) {
        out.push_back(root.Components(i));
        Collect(*root.Components(i), out);
    }
}

// Each Caption, Hint and Title the form shows has a table entry with its own Spanish and English.
void CheckTranslations(ui::Form& f, const std::string& where) {
    std::vector<const ui::Component*> all;
    Collect(f, all);
    std::vector<const i18n::Translator*> tables;
    for (const ui::Component* c : all)
        if (auto* t = dynamic_cast<const i18n::Translator*>(c); t && !t->Entries().empty()) tables.push_back(t);
    if (tables.empty()) return;
    auto entry = [&](const std::string& component, const std::string& property) -> const i18n::TextEntry* {
        for (const i18n::Translator* t : tables)
            for (auto it = t->Entries().rbegin(); it != t->Entries().rend(); ++it)
                if (ui::SameName(it->component, component) && ui::SameName(it->property, property)) return &*it;
        return nullptr;
    };
    all.push_back(&f);
    for (const ui::Component* c : all) {
        for (const auto& [property, text] : Texts(*c)) {
            if (!HasLetter(text)) continue;
            const i18n::TextEntry* e = entry(c->Name, property);
            if (!e) {
                ADD_FAILURE() << where << ": " << c->Name << "." << property << " \"" << text << "\" has no entry";
                continue;
            }
            EXPECT_TRUE(e->given[1] && e->given[2]) << where << ": " << c->Name << "." << property << " \"" << text
                                                    << "\" lacks " << (e->given[1] ? "English" : "Spanish");
        }
    }
}

class FormChecks : public FrameTest {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(fs::temp_directory_path() / ("form_checks_" + std::to_string(::getpid())));
        fs::create_directories(*dir_);
        erpdb::DemoOptions o;
        o.items = 50;
        erpdb::CreateDemoDatabase((*dir_ / "erp.db").string(), o);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
    }
    void SetUp() override {
        RegisterNumEdit();
        conn_ = db::Connection::Open((*dir_ / "erp.db").string());
        erpdb::Install(*conn_);
        frame::SetDatabaseConnection(conn_.get());
    }
    void TearDown() override {
        FrameTest::TearDown();
        i18n::MainDispatcher().SetActiveLanguage(i18n::kPortuguese);
        frame::SetDatabaseConnection(nullptr);
        conn_.reset();
    }
    static fs::path* dir_;
    std::unique_ptr<db::Connection> conn_;
};
fs::path* FormChecks::dir_ = nullptr;

}  // namespace

// Each form is built once and then follows the dispatcher through the three languages (building it
// in each language, as DBSync has it set first, is run through the host in tests/host).
TEST_F(FormChecks, EveryFormInEachLanguage) {
    fs::create_directories("snapshots");
    for (const FormKind& k : Forms()) {
        ui::Form* f = k.make();
        ASSERT_NE(f, nullptr) << k.name;
        EXPECT_EQ(f->Name, k.name);
        CheckTranslations(*f, k.name);
        for (int lang : {i18n::kPortuguese, i18n::kSpanish, i18n::kEnglish}) {
            i18n::MainDispatcher().SetActiveLanguage(lang);
            CheckGeometry(*f, k.name, lang);
            // A picture of each form in each language, for a person to look the layout over.
            ui::RenderFormToPng(*f, (fs::path("snapshots") / (std::string(k.name) + "_" + std::to_string(lang) + ".png")).string());
        }
        i18n::MainDispatcher().SetActiveLanguage(i18n::kPortuguese);
        ui::Free(f);
    }
}

// The sibling check finds a label whose caption runs under the next control (its own box may be
// narrower than its text), a check box text running into a button, and two boxes over each other.
TEST_F(FormChecks, CaptionsRunningIntoSiblingsAreFound) {
    ui::Owned<ui::Form> f(ui::CreateForm<ui::Form>(nullptr));
    ui::LoadFormData(*f, R"(TForm F_Teste Width=400 Height=200
  TLabel lblLonga Left=8 Top=10 Width=40 AutoSize=false Caption="Desconsiderar Grupos"
  TEdit edtAoLado Left=60 Top=6 Width=80
  TCheckBox ckbLonga Left=8 Top=40 Width=200 Caption="Utiliza Quebra por Motivo nas Devoluções"
  TButton btnPerto Left=150 Top=40 Width=60 Height=21 Caption="Ok"
  TEdit edtUm Left=8 Top=80 Width=100
  TEdit edtDois Left=100 Top=82 Width=100
  TLabel lblCurta Left=8 Top=120 Caption="a"
  TEdit edtLonge Left=30 Top=116 Width=80
)");
    EXPECT_EQ(SiblingFaults(*f), (std::vector<std::string>{
                                     "the caption \"Desconsiderar Grupos\" of lblLonga runs into edtAoLado",
                                     "ckbLonga [8,40 200x17] overlaps btnPerto [150,40 60x21]",
                                     "the caption \"Utiliza Quebra por Motivo nas Devoluções\" of ckbLonga runs into btnPerto",
                                     "edtUm [8,80 100x21] overlaps edtDois [100,82 100x21]",
                                 }));
}
