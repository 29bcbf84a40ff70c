// TF_PesquisaGlobal: a search dialog the library creates at start-up as `F_PesquisaGlobal` and frees in LibExit.
// Its fields, grid and handlers come with the search dialogs' own work; here it is the bare form.
#pragma once

#include "platform/ui/form.h"

class TF_PesquisaGlobal : public ui::Form {
public:
    explicit TF_PesquisaGlobal(ui::Component* owner);
    const char* ClassName() const override { return "TF_PesquisaGlobal"; }
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;
