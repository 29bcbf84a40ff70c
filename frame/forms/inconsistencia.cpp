// The inconsistency list's creation: its query opens, and the header's company and period are
// taken from the session company and the server date.
#include "frame/forms/inconsistencia.h"

#include <cctype>

#include "platform/rtl/exception.h"
#include "platform/rtl/variant.h"

extern const unsigned char frame_forms_inconsistencia_form[];
extern const unsigned char frame_forms_inconsistencia_lang[];

namespace {
template <class T>
T* Need(ui::Form& f, const char* name) {
    T* c = f.Find<T>(name);
    if (!c) throw rtl::Exception(std::string("Componente ausente nos dados do formulário: ") + name);
    return c;
}

// A one-row select on "Data_Base" through a query of its own; the first field of the row.
rtl::Variant SelectOne(ui::Component* owner, const std::string& sql, const std::string& param = "", double value = 0) {
    ui::Owned<ui::QueryComponent> q(new ui::QueryComponent(owner));
    q->Query().DatabaseName = "Data_Base";
    q->Query().SQL().Add(sql);
    if (!param.empty()) q->Query().ParamByName(param).SetAsFloat(value);
    q->Open();
    if (q->Query().IsEmpty()) return rtl::Variant::Null();
    return q->Query().Fields(0).AsVariant();
}
}  // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(ui::Component* owner)
    : TF_Single_Form5(owner) {
    Bind("FormCreate", [this](ui::Component* s) { FormCreate(s); });
    Bind("FormShow", [this](ui::Component* s) { FormShow(s); });
    frame::LoadLayer(*this, *siLang, frame_forms_inconsistencia_form, frame_forms_inconsistencia_lang);
    B_Imprime = Need<ui::SpeedButton>(*this, "B_Imprime");
    Q_Inconsistencia = Need<ui::QueryComponent>(*this, "Q_Inconsistencia");
    DS_Inconsistencia = Need<ui::DataSource>(*this, "DS_Inconsistencia");
    cxGrid1 = Need<ui::DBGrid>(*this, "cxGrid1");
    CriaRelatorio();
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(ui::Component* sender) {
    TF_Single_Form5::FormCreate(sender);
    Q_Inconsistencia->Open();
    // The session company's name (upper case), "<Todas>" for no company.
    double empresa = SelectOne(this, "select DRAVO.PKG_DRAVO.Get_Empresa EMPRESA from dual").ToDouble();
    if (empresa <= 0) {
        sEmpresaContabil = "<Todas>";
    } else {
        std::string nome = SelectOne(this, "select RAZAO_SOCIAL NOME from DRAVO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa",
                                     "empresa", empresa).ToString();
        for (size_t i = 0; i < nome.size(); ++i) {
            auto ch = static_cast<unsigned char>(nome[i]);
            if (ch < 0x80) nome[i] = static_cast<char>(std::toupper(ch));
            // Accented Latin letters in UTF-8 (à..þ → À..Þ, except the division sign).
            else if (ch == 0xC3 && i + 1 < nome.size()) {
                auto next = static_cast<unsigned char>(nome[i + 1]);
                if (next >= 0xA0 && next <= 0xBE && next != 0xB7) nome[i + 1] = static_cast<char>(next - 0x20);
                ++i;
            }
        }
        sEmpresaContabil = nome;
    }
    // Both ends of the period are the server's current date, read once each.
    auto serverDate = [this] { return rtl::DateToStr(SelectOne(this, "select SYSDATE \"Data\" from dual").ToDate()); };
    std::string inicio = serverDate();
    sPeriodoContabil = inicio + " a " + serverDate();
}
