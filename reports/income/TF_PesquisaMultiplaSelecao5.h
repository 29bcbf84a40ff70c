// TF_PesquisaMultiplaSelecao5: the income statement's look-up for filters of several codes
// (warehouses, accounts, product groups, purchase categories): TF_PesquisaGlobal5 with rows marked
// in a multi-select grid and a list for a result. A caller makes one per search, with no owner.
#pragma once

#include <memory>
#include <string>

#include "frame/forms/TF_PesquisaGlobal5.h"
#include "platform/rtl/string_list.h"
#include "reports/income/TF_PesquisaMultiplaSelecao5_members.h"

enum pgStyleMultiplaSelecao { pgSingleMultiplaSelecao = 0, pgWordSearchMultiplaSelecao = 1 };

class TF_PesquisaMultiplaSelecao5 : public TF_PesquisaGlobal5, public TF_PesquisaMultiplaSelecao5_Members {
public:
    explicit TF_PesquisaMultiplaSelecao5(ui::Component* owner);
    const char* ClassName() const override { return "TF_PesquisaMultiplaSelecao5"; }

    ui::QueryComponent* QueryConsulta;

    // The result field (from 1) of each marked row, in the order they were marked; with none
    // marked the current row's (a confirmed choice is never empty; an empty result gives an empty
    // list). nullptr when the dialog was cancelled or closed.
    std::unique_ptr<rtl::TStringList> Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                           pgStyleMultiplaSelecao Style, const std::string& OrderField);

    void QueryConsultaAfterOpen(db::Query& dataSet);
    void B_SelecionarTudoClick(ui::Component* sender);
};

// One look-up as the callers make it: a dialog with no owner, freed on return, also on failure.
std::unique_ptr<rtl::TStringList> PesquisaMultiplaSelecao5(const std::string& SQL, int ResultField, int DefaultField,
                                                           int DefaultOperator, pgStyleMultiplaSelecao Style,
                                                           const std::string& OrderField);
