// TF_PesquisaGlobal5Report: the bare search dialog; creating it touches no database.
#include "frame/forms/TF_PesquisaGlobal5Report.h"

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(ui::Component* owner) : ui::Form(owner) { Name = "F_PesquisaGlobal5Report"; }
