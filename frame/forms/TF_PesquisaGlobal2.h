// TF_PesquisaGlobal2: a search dialog the library creates at start-up as `F_PesquisaGlobal2` and frees in LibExit.
// Its fields, grid and handlers come with the search dialogs' own work; here it is the bare form.
#pragma once

#include "platform/ui/form.h"

class TF_PesquisaGlobal2 : public ui::Form {
public:
    explicit TF_PesquisaGlobal2(ui::Component* owner);
    const char* ClassName() const override { return "TF_PesquisaGlobal2"; }
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
