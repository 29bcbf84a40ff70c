// What the look-up dialogs share: the components all four of their forms have, OK and Cancel,
// the query closed however a look-up ends; and, for the generations with a search panel, the
// filter by column, operator and case, the title sort and the keys that run a search.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "frame/forms/TF_PesquisaBase_members.h"
#include "frame/forms/TF_PesquisaPalavra_members.h"
#include "frame/forms/base_forms5.h"
#include "frame/forms/pesquisa_filtro.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/variant.h"

class TF_PesquisaBase : public TF_Global_Form5, public TF_PesquisaBase_Members {
public:
    void B_OKClick(ui::Component*) { SetModalResult(ui::mrOk); }
    void B_CancelaClick(ui::Component*) { SetModalResult(ui::mrCancel); }

protected:
    explicit TF_PesquisaBase(ui::Component* owner);
    // Loads the form's data once the dialog has bound its own handlers, names the form and
    // finds the shared components.
    void CarregaFormulario(const unsigned char* form, const unsigned char* lang, const char* nome);
    // The grid's visible columns fitted to their content when there are more than three of them,
    // sharing the grid's width otherwise; run once a look-up has opened its query.
    static void AjustaColunas(ui::DBGrid& grade);
    // A search word of more than kMaxPalavra characters is refused before any SQL runs: a message
    // box, the focus back in the search box, and the silent abort.
    static constexpr size_t kMaxPalavra = 10000;
    void ConferePalavra();
    // The silent abort of a refused search word: the focus stays in the search box.
    struct PalavraRecusada : rtl::EAbort {};
    [[noreturn]] void RecusaPalavra(const std::string& mensagem);
    // Field ResultField (from 1) of the current row when the dialog closed with OK over a row; Null otherwise.
    rtl::Variant CampoEscolhido(int modalResult, int ResultField);

    // The dialog's query is closed again however the look-up ends.
    struct FechaConsulta {
        ui::QueryComponent* q;
        ~FechaConsulta() { q->Close(); }
    };
};

class TF_PesquisaPalavra : public TF_PesquisaBase, public TF_PesquisaPalavra_Members {
protected:
    explicit TF_PesquisaPalavra(ui::Component* owner) : TF_PesquisaBase(owner) {}
    void CarregaFormulario(const unsigned char* form, const unsigned char* lang, const char* nome);
    // Puts the filter of the chosen column, operator (ComboBox2's entry in `operadores`) and case
    // option with the typed word into the query, which is left closed.
    void AplicaPesquisa(const char* const* operadores, size_t quantos);
    // Runs a search and then focuses the grid, also when several hits end it with a silent abort.
    void PesquisaEFocaGrade(ui::Control* grade, const std::function<void()>& pesquisa);
    // Sorts the query by the column whose title was clicked and opens it again.
    void OrdenaPorTitulo(ui::GridColumn* Column);
    // Enter in the search box runs `localizar`; the key goes no further.
    static void EnterPesquisa(ui::Key& key, const std::function<void()>& localizar);

    std::vector<std::string> campos_;  // the opened query's field names, for the column checks
};

namespace frame::pesquisa {
// The operators of the two fifth-generation dialogs, in the order of their drop-down.
inline constexpr const char* kOperadores[] = {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"};
// The case option of the three radio buttons of a search panel.
Caixa CaixaEscolhida(const ui::RadioButton* maiusculas, const ui::RadioButton* minusculas);
// Selects entry `index` (from 0) of a drop-down list; none when the list has no such entry.
void Preseleciona(ui::ComboBox* combo, int index);
}  // namespace frame::pesquisa
