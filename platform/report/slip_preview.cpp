// The slip preview window's wiring: fit-to-page zoom, save as PDF, print, close.
#include "platform/report/slip_preview.h"

#include "platform/report/devices.h"
#include "platform/report/report.h"
#include "platform/rtl/exception.h"
#include "platform/ui/form_data.h"

extern const unsigned char report_slip_preview_form[];

namespace report {

namespace {
}  // namespace

SlipPreview::SlipPreview(ui::Component* owner) : ui::Form(owner) {
    ui::LoadFormData(*this, report_slip_preview_form);
    SlipPreview_Members::BindMembers(*this);
    viewer.OnStatusChange = [this] { L_Status->SetCaption(viewer.Status()); };
    B_Salvar->OnClick = [this](ui::Component*) {
        if (!viewer.Pages()) return;
        // The pages the viewer shows are the report's prepared ones, read from its page store.
        if (SaveDialog1->Execute()) WritePreparedPdf(*viewer.GetReport(), SaveDialog1->FileName);
    };
    B_Imprimir->OnClick = [this](ui::Component*) { viewer.Print(); };
    B_Fechar->OnClick = [this](ui::Component*) { Close(); };
}

void ShowSlipPreview(Report& r, bool fitPage) {
    ui::Owned<SlipPreview> w(ui::CreateForm<SlipPreview>(nullptr));
    if (!r.settings.title.empty()) w->SetCaption(r.settings.title);
    w->viewer.SetReport(&r);
    w->viewer.PrintToDevices();
    if (fitPage) w->viewer.SetZoomSetting(ZoomSetting::WholePage);
    w->ShowModal();
}

}  // namespace report
