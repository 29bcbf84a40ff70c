// The shared parts of the look-up dialogs: finding their common components after the form's data
// is loaded, the chosen row's field, and the search, sort and key handling of the search panel.
#include "frame/forms/pesquisa_base.h"

#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/keys.h"
#include "platform/rtl/utf8.h"

namespace frame::pesquisa {
Caixa CaixaEscolhida(const ui::RadioButton* maiusculas, const ui::RadioButton* minusculas) {
    // If both radio buttons are checked, Maiusculas wins; if neither is, the comparison is
    // Identico.
    if (maiusculas->Checked()) return Caixa::Maiusculas;
    if (minusculas->Checked()) return Caixa::Minusculas;
    return Caixa::Identico;
}

void Preseleciona(ui::ComboBox* combo, int index) {
    // Any index outside the items, such as -1 from a field number of 0, leaves the box with no
    // selection.
    combo->SetItemIndex(index >= 0 && index < static_cast<int>(combo->Items.size()) ? index : -1);
}
}  // namespace frame::pesquisa

TF_PesquisaBase::TF_PesquisaBase(ui::Component* owner) : TF_Global_Form5(owner) {
    Bind("B_OKClick", [this](ui::Component* s) { B_OKClick(s); });
    // Only OK and Cancel are bound here; each descendant binds its own handlers and then loads its
    // form through CarregaFormulario.
    Bind("B_CancelaClick", [this](ui::Component* s) { B_CancelaClick(s); });
}

void TF_PesquisaBase::CarregaFormulario(const unsigned char* form, const unsigned char* lang, const char* nome) {
    frame::LoadLayer(*this, *siLang, form, lang);
    Name = nome;
    // The members are bound after the load so they find the components that the form data created.
    TF_PesquisaBase_Members::BindMembers(*this);
}

void TF_PesquisaBase::ConferePalavra() {
    // The length is measured by rtl::utf8::Length, not by the string's byte size; anything over
    // kMaxPalavra is refused.
    if (rtl::utf8::Length(Word_Search->Text()) > kMaxPalavra)
        RecusaPalavra("A palavra de pesquisa não pode ter mais de 10.000 caracteres.");
}

void TF_PesquisaBase::RecusaPalavra(const std::string& mensagem) {
    ui::MessageDlg(mensagem, ui::MsgKind::Warning, ui::mbOK);
    FocusControl(Word_Search);
    // The throw stops the calling search after the warning, with the focus back on the word box.
    throw PalavraRecusada();
}

void TF_PesquisaBase::AjustaColunas(ui::DBGrid& grade) {
    std::vector<ui::GridColumn*> visiveis;
    for (ui::GridColumn* c : grade.Columns())
        if (c->Visible) visiveis.push_back(c);
    // The visible columns are sized together, and true is passed when more than three of them
    // show.
    ui::SizeColumns(grade, visiveis, visiveis.size() > 3);
}

rtl::Variant TF_PesquisaBase::CampoEscolhido(int modalResult, int ResultField) {
    db::Query& q = Query->Query();
    // A null result means the dialog was not confirmed, the query is closed, or there are no rows.
    if (modalResult != ui::mrOk || !q.Active() || q.IsEmpty()) return rtl::Variant::Null();
    // ResultField counts from 1 over the current row: 1 reads Fields(0).
    return q.Fields(ResultField - 1).AsVariant();
}

void TF_PesquisaPalavra::CarregaFormulario(const unsigned char* form, const unsigned char* lang, const char* nome) {
    TF_PesquisaBase::CarregaFormulario(form, lang, nome);
    // The base members are bound first, then the word-search panel's own members.
    TF_PesquisaPalavra_Members::BindMembers(*this);
}

void TF_PesquisaPalavra::AplicaPesquisa(const char* const* operadores, size_t quantos) {
    ConferePalavra();
    int op = ComboBox2->ItemIndex();
    // The chosen operator must index the caller's table; -1 (nothing chosen) or any index past
    // `quantos` is refused.
    if (op < 0 || static_cast<size_t>(op) >= quantos) throw rtl::Exception("Selecione o operador da pesquisa.");
    std::string campo = frame::pesquisa::CampoDaLista(campos_, ComboBox1->Text());
    const frame::pesquisa::Caixa caixa = frame::pesquisa::CaixaEscolhida(RadioMaiuscula, RadioMinuscula);
    rtl::TDateTime data = 0;
    // When the field and operator call for a date comparison, a word that does not read as a date
    // is refused before any filter is applied.
    if (frame::pesquisa::ComparaComoData(Query->Query(), campo, caixa, operadores[op]) &&
        !frame::pesquisa::PalavraData(Word_Search->Text(), data)) {
        RecusaPalavra("Informe uma data (dd/mm/aaaa) para comparar com a coluna " + campo + ".");
    }
    frame::pesquisa::AplicaFiltro(Query->Query(), campo, caixa, operadores[op], Word_Search->Text());
}

void TF_PesquisaPalavra::PesquisaEFocaGrade(ui::Control* grade, const std::function<void()>& pesquisa) {
    // Several hits end the search silently; the user then picks one in the grid.
    try {
        pesquisa();
    } catch (const PalavraRecusada&) {
        // A refused word is caught first and rethrown without moving the focus, so the focus stays
        // on the word box that RecusaPalavra focused.
        throw;
    } catch (const rtl::EAbort&) {
        FocusControl(grade);
        // On the silent abort of several hits, the grid gets the focus before the abort goes on;
        // other exceptions pass without moving the focus.
        throw;
    }
    FocusControl(grade);
}

void TF_PesquisaPalavra::OrdenaPorTitulo(ui::GridColumn* Column) {
    ui::CursorGuard hourglass(ui::crHourGlass);
    // The clicked column's field name is looked up among the query's current fields before the
    // order is applied.
    std::string campo = frame::pesquisa::CampoDaLista(frame::pesquisa::NomesCampos(Query->Query()), Column->FieldName);
    frame::pesquisa::AplicaOrdem(Query->Query(), campo);
    Query->Open();
}

void TF_PesquisaPalavra::EnterPesquisa(ui::Key& key, const std::function<void()>& localizar) {
    // Enter reaches the box only when its menu does not take it first.
    if (key != ui::vk::Return) return;
    // The key is cleared before the search runs, so the Enter does not also reach the box.
    key = 0;
    localizar();
}
