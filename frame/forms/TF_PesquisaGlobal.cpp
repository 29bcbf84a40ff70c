// TF_PesquisaGlobal: the bare search dialog; creating it touches no database.
#include "frame/forms/TF_PesquisaGlobal.h"

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(ui::Component* owner) : ui::Form(owner) { Name = "F_PesquisaGlobal"; }
