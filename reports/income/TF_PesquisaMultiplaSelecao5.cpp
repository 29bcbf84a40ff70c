// TF_PesquisaMultiplaSelecao5's handlers: the marks of the grid make the result list.
#include "reports/income/TF_PesquisaMultiplaSelecao5.h"

#include <algorithm>

#include "platform/rtl/exception.h"

// Layout and translation data linked in as byte arrays; LoadLayer reads them in the constructor.
extern const unsigned char income_TF_PesquisaMultiplaSelecao5_form[];
extern const unsigned char income_TF_PesquisaMultiplaSelecao5_lang[];

TF_PesquisaMultiplaSelecao5::TF_PesquisaMultiplaSelecao5(ui::Component* owner) : TF_PesquisaGlobal5(owner) {
    Name = "F_PesquisaMultiplaSelecao5";
    // Bound by name before the layer loads, so the form data can wire its button to
    // "B_SelecionarTudoClick".
    Bind("B_SelecionarTudoClick", [this](ui::Component* s) { B_SelecionarTudoClick(s); });
    frame::LoadLayer(*this, *siLang, income_TF_PesquisaMultiplaSelecao5_form, income_TF_PesquisaMultiplaSelecao5_lang);
    // Must follow LoadLayer: the member pointers (B_Localiza, B_Tabela, DBGrid1) are found among
    // the components the layer created.
    TF_PesquisaMultiplaSelecao5_Members::BindMembers(*this);
    // The tool bar lays its buttons out in order: the search buttons go after "Selecionar &Tudo".
    for (ui::Control* b : {static_cast<ui::Control*>(B_Localiza), static_cast<ui::Control*>(B_Tabela)}) {
        // Taking each button off its bar and putting it straight back moves it to the end of the
        // bar's order, behind the select-all button the layer added.
        ui::Control* bar = b->Parent();
        b->SetParent(nullptr);
        b->SetParent(bar);
    }
    // QueryConsulta is the inherited Query component under a second name, not a second query.
    // Renaming it and hooking AfterOpen makes the base dialog's own query act as this form's.
    QueryConsulta = Query;
    QueryConsulta->Name = "QueryConsulta";
    QueryConsulta->Query().Name = "QueryConsulta";
    QueryConsulta->Query().AfterOpen = [this](db::Query& q) { QueryConsultaAfterOpen(q); };
    DBGrid1->MultiSelect = true;
}

void TF_PesquisaMultiplaSelecao5::QueryConsultaAfterOpen(db::Query& dataSet) {
    QueryAfterOpen(dataSet);
    DBGrid1->ClearMarks();  // marks name rows of the result they were made on
}

// Keeps every mark already made and toggles only rows not yet marked, because toggling a marked
// row would unmark it. The loop leaves the cursor at Eof.
void TF_PesquisaMultiplaSelecao5::B_SelecionarTudoClick(ui::Component*) {
    db::Query& q = QueryConsulta->Query();
    // With no open query there are no rows to mark.
    if (!q.Active()) return;
    const auto& marcas = DBGrid1->MarkedRows();
    for (q.First(); !q.Eof(); q.Next())
        if (std::find(marcas.begin(), marcas.end(), q.RecNo()) == marcas.end()) DBGrid1->ToggleMark(q.RecNo());
}

std::unique_ptr<rtl::TStringList> TF_PesquisaMultiplaSelecao5::Open(const std::string& SQL, int ResultField,
                                                                   int DefaultField, int DefaultOperator,
                                                                   pgStyleMultiplaSelecao Style,
                                                                   const std::string& OrderField) {
    FechaConsulta fecha{QueryConsulta};
    // Maps the multi-selection styles onto the base dialog's: word search stays word search, and
    // every other value becomes pgSingle.
    pgStyle estilo = Style == pgWordSearchMultiplaSelecao ? pgWordSearch : pgSingle;
    // Any modal result other than mrOk (cancel, close) gives nullptr, which keeps a cancelled
    // search apart from an empty list.
    if (Abre(SQL, DefaultField, DefaultOperator, estilo, OrderField) != ui::mrOk) return nullptr;
    auto lista = std::make_unique<rtl::TStringList>();
    db::Query& q = QueryConsulta->Query();
    // No result rows: an empty list, not nullptr, since the search itself was confirmed.
    if (!q.Active() || q.IsEmpty()) return lista;
    const auto& marcas = DBGrid1->MarkedRows();
    if (marcas.empty()) {
        // A confirmed choice is never empty: with no row marked (Enter on a row, a single hit the
        // search confirmed by itself) it is the current row.
        lista->Add(q.Fields(ResultField - 1).AsString());
        return lista;
    }
    // The current row is saved and restored, so reading the marked rows leaves the grid's cursor
    // where the person left it.
    int atual = q.RecNo();
    for (int r : marcas) {
        // Marks are record numbers, so MoveTo jumps straight to each one. Example: rows marked 3
        // and then 1 add row 3's value, then row 1's.
        q.MoveTo(r);
        lista->Add(q.Fields(ResultField - 1).AsString());
    }
    q.MoveTo(atual);
    return lista;
}

std::unique_ptr<rtl::TStringList> PesquisaMultiplaSelecao5(const std::string& SQL, int ResultField, int DefaultField,
                                                           int DefaultOperator, pgStyleMultiplaSelecao Style,
                                                           const std::string& OrderField) {
    // Owned frees the dialog when this function returns or throws. The list lives in its own
    // unique_ptr, so it outlives the dialog.
    ui::Owned<TF_PesquisaMultiplaSelecao5> dialogo(ui::CreateForm<TF_PesquisaMultiplaSelecao5>(nullptr));
    return dialogo->Open(SQL, ResultField, DefaultField, DefaultOperator, Style, OrderField);
}
