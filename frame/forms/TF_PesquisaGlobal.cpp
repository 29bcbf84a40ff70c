// TF_PesquisaGlobal's handlers: the typed word bound to the caller's WordSearch parameter, the
// ascending/descending title sort, and every field of the confirmed row kept for GetResults.
#include "frame/forms/TF_PesquisaGlobal.h"

#include "frame/forms/OrdenaGridPorColuna.h"
#include "frame/forms/pesquisa_filtro.h"
#include "platform/rtl/exception.h"

extern const unsigned char frame_forms_TF_PesquisaGlobal_form[];
extern const unsigned char frame_forms_TF_PesquisaGlobal_lang[];

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

namespace {
using ui::Need;
}  // namespace

TF_PesquisaGlobal::TF_PesquisaGlobal(ui::Component* owner) : TF_Global_Form5(owner) {
    Bind("FormShow", [this](ui::Component* s) { FormShow(s); });
    Bind("B_PesquisaClick", [this](ui::Component* s) { B_PesquisaClick(s); });
    Bind("Pesquisar2Click", [this](ui::Component* s) { Pesquisar2Click(s); });
    Bind("B_OKClick", [this](ui::Component* s) { B_OKClick(s); });
    Bind("B_CancelaClick", [this](ui::Component* s) { B_CancelaClick(s); });
    Bind("DBGrid1DblClick", [this](ui::Component* s) { DBGrid1DblClick(s); });
    BindTitleClick("DBGrid1TitleClick", [this](ui::GridColumn* c) { DBGrid1TitleClick(c); });
    frame::LoadLayer(*this, *siLang, frame_forms_TF_PesquisaGlobal_form, frame_forms_TF_PesquisaGlobal_lang);
    Name = "F_PesquisaGlobal";
    B_OK = Need<ui::SpeedButton>(*this, "B_OK");
    B_Cancela = Need<ui::SpeedButton>(*this, "B_Cancela");
    B_Tabela = Need<ui::SpeedButton>(*this, "B_Tabela");
    Panel1 = Need<ui::Panel>(*this, "Panel1");
    Label1 = Need<ui::Label>(*this, "Label1");
    Word_Search = Need<ui::Edit>(*this, "Word_Search");
    RadioButton1 = Need<ui::RadioButton>(*this, "RadioButton1");
    RadioButton2 = Need<ui::RadioButton>(*this, "RadioButton2");
    RadioButton3 = Need<ui::RadioButton>(*this, "RadioButton3");
    B_Pesquisa = Need<ui::Button>(*this, "B_Pesquisa");
    DBGrid1 = Need<ui::DBGrid>(*this, "DBGrid1");
    DataSource1 = Need<ui::DataSource>(*this, "DataSource1");
    Query = Need<ui::QueryComponent>(*this, "Query");
    PopupMenu1 = Need<ui::PopupMenu>(*this, "PopupMenu1");
    PopupMenu2 = Need<ui::PopupMenu>(*this, "PopupMenu2");
    Pesquisar1 = Need<ui::MenuItem>(*this, "Pesquisar1");
    OK1 = Need<ui::MenuItem>(*this, "OK1");
    Cancela1 = Need<ui::MenuItem>(*this, "Cancela1");
    Pesquisar2 = Need<ui::MenuItem>(*this, "Pesquisar2");
}

rtl::Variant TF_PesquisaGlobal::Open() {
    struct Fecha {
        ui::QueryComponent* q;
        ~Fecha() { q->Close(); }
    } fecha{Query};
    rtl::Variant result = rtl::Variant::Null();
    if (ShowModal() != ui::mrOk) return result;
    db::Query& q = Query->Query();
    Results.clear();
    if (!q.Active() || q.IsEmpty()) return result;
    for (int i = 0; i < q.FieldCount(); ++i) Results.push_back(q.Fields(i).AsVariant());
    return q.Fields(ResultField - 1).AsVariant();
}

rtl::Variant TF_PesquisaGlobal::GetResults(int index) const {
    if (index < 1 || index > static_cast<int>(Results.size())) return rtl::Variant::Null();
    return Results[static_cast<size_t>(index - 1)];
}

void TF_PesquisaGlobal::FormShow(ui::Component*) {
    Pesquisar1->Enabled = WordSearch;
    Word_Search->SetText("");
    if (WordSearch) {
        Panel1->SetVisible(true);
        FocusControl(Word_Search);
        LigaWordSearch();
    } else {
        Panel1->SetVisible(false);
    }
    Query->Close();
    Query->Open();
}

void TF_PesquisaGlobal::LigaWordSearch() {
    std::string texto = frame::pesquisa::Apara(frame::pesquisa::Maiusculas(Word_Search->Text()));
    std::string valor = RadioButton2->Checked() ? texto + "%" : RadioButton3->Checked() ? "%" + texto : "%" + texto + "%";
    Query->Query().ParamByName("WordSearch").SetAsString(valor);
    Query->Close();
    Query->Open();
}

void TF_PesquisaGlobal::B_PesquisaClick(ui::Component*) { LigaWordSearch(); }

void TF_PesquisaGlobal::Pesquisar2Click(ui::Component* sender) {
    B_PesquisaClick(sender);
    FocusControl(DBGrid1);
}

void TF_PesquisaGlobal::DBGrid1TitleClick(ui::GridColumn* Column) { frame::OrdenaGridPorColuna(DBGrid1, Column); }
