// TF_PesquisaGlobal5: the bare search dialog; creating it touches no database.
#include "frame/forms/TF_PesquisaGlobal5.h"

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(ui::Component* owner) : ui::Form(owner) { Name = "F_PesquisaGlobal5"; }
