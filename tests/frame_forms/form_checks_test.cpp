// Every form of both plug-ins, built as the plug-ins build them, in each language: each visible
// control lies inside its parent's client area, each caption fits its control (or the label sizes
// itself), and each Caption, Hint and Title of a form with a text table has Spanish and English.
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

void CheckGeometry(const ui::Control& parent, const std::string& where, int lang) {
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
    for (const FormKind& k : Forms()) {
        ui::Form* f = k.make();
        ASSERT_NE(f, nullptr) << k.name;
        EXPECT_EQ(f->Name, k.name);
        CheckTranslations(*f, k.name);
        for (int lang : {i18n::kPortuguese, i18n::kSpanish, i18n::kEnglish}) {
            i18n::MainDispatcher().SetActiveLanguage(lang);
            CheckGeometry(*f, k.name, lang);
        }
        i18n::MainDispatcher().SetActiveLanguage(i18n::kPortuguese);
        ui::Free(f);
    }
}
