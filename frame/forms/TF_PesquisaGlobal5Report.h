// TF_PesquisaGlobal5Report: a search dialog the library creates at start-up as `F_PesquisaGlobal5Report` and frees in LibExit.
// Its fields, grid and handlers come with the search dialogs' own work; here it is the bare form.
#pragma once

#include "platform/ui/form.h"

class TF_PesquisaGlobal5Report : public ui::Form {
public:
    explicit TF_PesquisaGlobal5Report(ui::Component* owner);
    const char* ClassName() const override { return "TF_PesquisaGlobal5Report"; }
};

extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;
