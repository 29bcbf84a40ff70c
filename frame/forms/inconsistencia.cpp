// The inconsistency list's creation: its query opens, and the header's company and period are
// taken from the session company and the server date.
#include "frame/forms/inconsistencia.h"

#include "frame/data/U_RotinasBanco.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/variant.h"

extern const unsigned char frame_forms_inconsistencia_form[];
extern const unsigned char frame_forms_inconsistencia_lang[];

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(ui::Component* owner)
    : TF_Single_Form5(owner) {
    Bind("FormCreate", [this](ui::Component* s) { FormCreate(s); });
    Bind("FormShow", [this](ui::Component* s) { FormShow(s); });
    frame::LoadLayer(*this, *siLang, frame_forms_inconsistencia_form, frame_forms_inconsistencia_lang);
    TF_ProcessarContabilizacaoInconsistencia_Members::BindMembers(*this);
    CriaRelatorio();
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(ui::Component* sender) {
    TF_Single_Form5::FormCreate(sender);
    Q_Inconsistencia->Open();
    // The session company's name (upper case), "<Todas>" for no company.
    sEmpresaContabil = frame::RetornaNomeEmpresa(frame::EmpresaAtual().ToDouble());
    // Both ends of the period are the server's current date, read once each.
    std::string inicio = rtl::DateToStr(frame::DataHoraServidor());
    sPeriodoContabil = inicio + " a " + rtl::DateToStr(frame::DataHoraServidor());
}
