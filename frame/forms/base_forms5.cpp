// Handlers of the three base forms and the shared Enter-as-Tab rule.
#include "frame/forms/base_forms5.h"

#include <string>
#include <vector>

#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/form_data.h"

extern const unsigned char frame_forms_global_form5_form[];
extern const unsigned char frame_forms_single_form5_form[];
extern const unsigned char frame_forms_consult_form5_form[];
extern const unsigned char frame_forms_base_forms5_lang[];
extern const unsigned char frame_forms_consult_form5_lang[];

namespace frame {

void EnterAsTab(ui::Form& form, char32_t& key) {
    if (key != ui::chReturn) return;
    ui::Control* active = form.ActiveControl();
    if (auto* grid = dynamic_cast<ui::DBGrid*>(active)) {
        int n = static_cast<int>(grid->Columns().size());
        // The grid's selected column moves one step right and wraps: with three columns, index 2
        // goes to 0. The key is not cleared, so the grid still receives it.
        if (n > 0) grid->SetSelectedIndex(grid->SelectedIndex() + 1 >= n ? 0 : grid->SelectedIndex() + 1);
        return;
    }
    if (dynamic_cast<ui::Memo*>(active)) return;
    // Clearing the key keeps Enter from reaching the control; the focus then moves forward in tab
    // order.
    key = 0;
    form.SelectNext(active, true);
}

void LoadLayer(ui::Form& form, i18n::Translator& texts, const unsigned char* formData, const unsigned char* textTable) {
    ui::LoadFormData(form, formData);
    // A null text table adds nothing; the global form loads its layer this way.
    if (textTable) texts.AddTable(reinterpret_cast<const char*>(textTable));
}

}  // namespace frame

TF_Global_Form5::TF_Global_Form5(ui::Component* owner) : ui::Form(owner) {
    // The translator must exist before any LoadLayer call, because every layer, including
    // descendants' layers, adds its text table to it.
    siLang = new i18n::Translator(this);
    siLang->Name = "siLang";
    frame::LoadLayer(*this, *siLang, frame_forms_global_form5_form, nullptr);
    TF_Global_Form5_Members::BindMembers(*this);
}

TF_Single_Form5::TF_Single_Form5(ui::Component* owner) : TF_Global_Form5(owner) {
    Bind("FormCreate", [this](ui::Component* s) { FormCreate(s); });
    Bind("FormShow", [this](ui::Component* s) { FormShow(s); });
    Bind("FormDestroy", [this](ui::Component* s) { FormDestroy(s); });
    Bind("B_SairClick", [this](ui::Component* s) { B_SairClick(s); });
    Bind("Sair1Click", [this](ui::Component* s) { Sair1Click(s); });
    BindKeyPress("FormKeyPress", [this](ui::Component* s, char32_t& k) { FormKeyPress(s, k); });
    frame::LoadLayer(*this, *siLang, frame_forms_single_form5_form, frame_forms_base_forms5_lang);
    TF_Single_Form5_Members::BindMembers(*this);
}

void TF_Single_Form5::FormCreate(ui::Component*) { ui::App().ProcessMessages(); }

void TF_Single_Form5::B_SairClick(ui::Component*) { Close(); }

// The menu item goes through the button, so both share one close path.
void TF_Single_Form5::Sair1Click(ui::Component*) { B_Sair->Click(); }

void TF_Single_Form5::FormKeyPress(ui::Component*, char32_t& key) { frame::EnterAsTab(*this, key); }

TF_Consult_Form5::TF_Consult_Form5(ui::Component* owner) : TF_Single_Form5(owner) {
    Bind("B_LocalizaClick", [this](ui::Component* s) { B_LocalizaClick(s); });
    frame::LoadLayer(*this, *siLang, frame_forms_consult_form5_form, frame_forms_consult_form5_lang);
    TF_Consult_Form5_Members::BindMembers(*this);
}

void TF_Consult_Form5::B_LocalizaClick(ui::Component*) { SetActiveControl(nullptr); }

void TF_Consult_Form5::CliqueTitulo(ui::GridColumn* Column) {
    ui::CursorGuard hourglass(ui::crHourGlass);
    if (!Column || !Column->Grid || !Column->Grid->DataSource || !Column->Grid->DataSource->DataSet)
        throw rtl::Exception("A coluna não está ligada a uma consulta");
    ui::QueryComponent& q = *Column->Grid->DataSource->DataSet;
    db::SqlLines& sql = q.Query().SQL();
    std::vector<std::string> lines;
    for (int i = 0; i < sql.Count(); ++i) lines.push_back(sql[i]);
    size_t m = 0;
    // The last line that holds the order-by marker is kept; m stays 0 when no line has it.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("/* Clausula ORDER BY */") != std::string::npos) m = i;
    // Truncating at the marker drops the old ORDER BY together with everything after it. A query
    // without the marker gets a where marker before the new one.
    if (m != 0) lines.resize(m);
    else lines.push_back("/* Clausula WHERE */");
    std::string field;
    // Embedded double quotes are doubled inside the quoted name: a field a"b becomes "a""b".
    for (char c : Column->FieldName) field += c == '"' ? std::string("\"\"") : std::string(1, c);
    lines.push_back("/* Clausula ORDER BY */");
    lines.push_back("ORDER BY \"" + field + "\"");
    // The query is closed before its lines are rewritten and reopened afterwards with the new
    // order.
    q.Close();
    sql.Clear();
    for (auto& l : lines) sql.Add(l);
    q.Open();
}
