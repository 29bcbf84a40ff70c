// TF_Erro: where every exception that escapes a handler ends once the frame installs Translate as
// the application's exception handler. It shows the database's user message for the error and
// keeps the raw text for support; a "CTB_ONLINE" error lists the accounting inconsistencies.
#pragma once

#include <exception>
#include <string>

#include "frame/forms/TF_Erro_members.h"
#include "platform/i18n/lang.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/menu.h"

class TF_Erro : public ui::Form, public TF_Erro_Members {
public:
    explicit TF_Erro(ui::Component* owner);
    const char* ClassName() const override { return "TF_Erro"; }

    i18n::Translator* siLang_F_Erro;

    // The application's exception handler; the exception counts as handled when it returns.
    void Translate(ui::Component* Sender, const std::exception& E);
    void SpeedButton1Click(ui::Component* sender);
    void Copiarinformaestcnicas1Click(ui::Component* sender);

    const std::string& MensagemTecnica() const { return sMensagemTecnica; }

private:
    // The user message of M; `segundo` is a later failure kept in the technical text.
    void ShowUserMessage(const std::string& M, const std::string& segundo);
    void ListInconsistencies(const std::string& M);
    std::string sMensagemTecnica;
};

// The library's error form (created at start-up, freed by LibExit).
extern TF_Erro* F_Erro;
