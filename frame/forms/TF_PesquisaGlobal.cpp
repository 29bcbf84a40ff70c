// TF_PesquisaGlobal's handlers: the typed word bound to the caller's WordSearch parameter, the
// ascending/descending title sort, and every field of the confirmed row kept for GetResults.
#include "frame/forms/TF_PesquisaGlobal.h"

#include "frame/forms/OrdenaGridPorColuna.h"
#include "platform/rtl/exception.h"

// Form and language data that CarregaFormulario reads under the name F_PesquisaGlobal.
extern const unsigned char frame_forms_TF_PesquisaGlobal_form[];
extern const unsigned char frame_forms_TF_PesquisaGlobal_lang[];

// Stays null until the instance is created.
TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

// Handlers are registered by event name before the form data is loaded, and BindMembers runs only
// after loading.
TF_PesquisaGlobal::TF_PesquisaGlobal(ui::Component* owner) : TF_PesquisaBase(owner) {
    Bind("FormShow", [this](ui::Component* s) { FormShow(s); });
    Bind("B_PesquisaClick", [this](ui::Component* s) { B_PesquisaClick(s); });
    Bind("Pesquisar2Click", [this](ui::Component* s) { Pesquisar2Click(s); });
    Bind("DBGrid1DblClick", [this](ui::Component* s) { DBGrid1DblClick(s); });
    BindTitleClick("DBGrid1TitleClick", [this](ui::GridColumn* c) { DBGrid1TitleClick(c); });
    CarregaFormulario(frame_forms_TF_PesquisaGlobal_form, frame_forms_TF_PesquisaGlobal_lang, "F_PesquisaGlobal");
    TF_PesquisaGlobal_Members::BindMembers(*this);
}

// On cancel, Null is returned before Results is touched, so GetResults still gives the previously
// confirmed row. On OK, Results is rebuilt from every field of the current row, or left empty when
// the query is closed or has no rows.
rtl::Variant TF_PesquisaGlobal::Open() {
    FechaConsulta fecha{Query};
    const int resultado = ShowModal();
    if (resultado != ui::mrOk) return rtl::Variant::Null();
    db::Query& q = Query->Query();
    Results.clear();
    if (!q.Active() || q.IsEmpty()) return rtl::Variant::Null();
    for (int i = 0; i < q.FieldCount(); ++i) Results.push_back(q.Fields(i).AsVariant());
    return CampoEscolhido(resultado, ResultField);
}

rtl::Variant TF_PesquisaGlobal::GetResults(int index) const {
    // Indexes count from 1: with three fields kept, 1 gives Results[0] and 3 gives Results[2],
    // while 0 or 4 give Null.
    if (index < 1 || index > static_cast<int>(Results.size())) return rtl::Variant::Null();
    return Results[static_cast<size_t>(index - 1)];
}

void TF_PesquisaGlobal::FormShow(ui::Component*) {
    Pesquisar1->Enabled = WordSearch;
    Word_Search->SetText("");
    // In search mode the box was just emptied, so LigaWordSearch binds "%%" and every row is
    // listed; otherwise the caller's own parameter value stands. Either way the query is reopened
    // before the columns are sized.
    if (WordSearch) {
        Panel1->SetVisible(true);
        FocusControl(Word_Search);
        LigaWordSearch();
    } else {
        Panel1->SetVisible(false);
    }
    Query->Close();
    Query->Open();
    AjustaColunas(*DBGrid1);
}

void TF_PesquisaGlobal::LigaWordSearch() {
    std::string texto = frame::pesquisa::Apara(frame::pesquisa::Maiusculas(Word_Search->Text()));
    // A typed " abc " becomes "ABC": RadioButton2 binds "ABC%", RadioButton3 binds "%ABC", and
    // neither binds "%ABC%".
    std::string valor = RadioButton2->Checked() ? texto + "%" : RadioButton3->Checked() ? "%" + texto : "%" + texto + "%";
    Query->Query().ParamByName("WordSearch").SetAsString(valor);
    Query->Close();
    Query->Open();
}

void TF_PesquisaGlobal::B_PesquisaClick(ui::Component*) {
    // ConferePalavra runs before the word is bound.
    ConferePalavra();
    LigaWordSearch();
}

void TF_PesquisaGlobal::Pesquisar2Click(ui::Component* sender) {
    B_PesquisaClick(sender);
    FocusControl(DBGrid1);
}

// Sorts through OrdenaGridPorColuna directly, not OrdenaPorTitulo.
void TF_PesquisaGlobal::DBGrid1TitleClick(ui::GridColumn* Column) { frame::OrdenaGridPorColuna(DBGrid1, Column); }
