// TF_PesquisaGlobal2: the bare search dialog; creating it touches no database.
#include "frame/forms/TF_PesquisaGlobal2.h"

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(ui::Component* owner) : ui::Form(owner) { Name = "F_PesquisaGlobal2"; }
