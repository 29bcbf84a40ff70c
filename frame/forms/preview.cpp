// TF_Preview's handlers: render once per showing (the window answering while the pages are laid
// out), page moves, zoom, find, scroll keys, print, close; and the glue that routes the report
// engine's screen output and print dialog to the frame.
#include "frame/forms/preview.h"

#include "frame/controls/numedit.h"
#include "frame/forms/base_forms5.h"
#include "platform/report/printer.h"
#include "platform/report/report.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/services.h"

extern const unsigned char frame_forms_preview_form[];
extern const unsigned char frame_forms_preview_lang[];

TF_Preview::TF_Preview(ui::Component* owner) : ui::Form(owner) {
    RegisterNumEdit();
    frame::InstallReportDevices();
    Bind("FormShow", [this](ui::Component* s) { FormShow(s); });
    Bind("B_SairClick", [this](ui::Component* s) { B_SairClick(s); });
    Bind("B_ImprimeClick", [this](ui::Component* s) { B_ImprimeClick(s); });
    Bind("B_PararClick", [this](ui::Component* s) { B_PararClick(s); });
    BindKey("FormKeyDown", [this](ui::Component* s, ui::Key& k, unsigned sh) { FormKeyDown(s, k, sh); });
    BindKey("E_LocalizarKeyDown", [this](ui::Component* s, ui::Key& k, unsigned sh) { E_LocalizarKeyDown(s, k, sh); });
    Bind("SpeedButton3Click", [this](ui::Component*) { ppViewer1.FirstPage(); });
    Bind("SpeedButton4Click", [this](ui::Component*) { ppViewer1.PriorPage(); });
    Bind("SpeedButton5Click", [this](ui::Component*) { ppViewer1.NextPage(); });
    Bind("SpeedButton6Click", [this](ui::Component*) { ppViewer1.LastPage(); });
    Bind("NumEdit1Enter", [this](ui::Component* s) { NumEdit1Enter(s); });
    Bind("NumEdit1Exit", [this](ui::Component* s) { NumEdit1Exit(s); });
    BindKey("NumEdit1KeyDown", [this](ui::Component* s, ui::Key& k, unsigned sh) { NumEdit1KeyDown(s, k, sh); });
    Bind("AdrockComboBox1Change", [this](ui::Component* s) { AdrockComboBox1Change(s); });
    Bind("Imprime1Click", [this](ui::Component*) { B_Imprime->Click(); });
    Bind("Irparapgina1Click", [this](ui::Component*) { NumEdit1->SetFocus(); });
    Bind("Zoom1Click", [this](ui::Component*) { AdrockComboBox1->SetFocus(); });
    Bind("Sair1Click", [this](ui::Component*) { B_Sair->Click(); });
    siLang_F_Preview = new i18n::Translator(this);
    siLang_F_Preview->Name = "siLang_F_Preview";
    frame::LoadLayer(*this, *siLang_F_Preview, frame_forms_preview_form, frame_forms_preview_lang);
    TF_Preview_Members::BindMembers(*this);
    ViewerBox = new report::ViewerControl(this, ppViewer1);
    ViewerBox->Name = "ppViewer1";
    ViewerBox->Align = ui::Align::Client;
    ViewerBox->SetParent(this);
    ViewerBox->OnZoomChange = [this] { ViewerBoxZoomChange(); };
    ppViewer1.OnPageChange = [this] { ppViewer1PageChange(); };
    ppViewer1.OnStatusChange = [this] { ppViewer1StatusChange(); };
    ppViewer1.OnPagesGrow = [this] { PagesGrow(); };
}

void TF_Preview::Execute(report::Report& Report) {
    ppViewer1.SetReport(&Report);
    ShowModal();
}

void TF_Preview::FormShow(ui::Component*) {
    Executed_ = false;
    AdrockComboBox1->SetItemIndex(0);  // by code: the viewer already starts at page width
    ppViewer1.SetZoomSetting(report::ZoomSetting::PageWidth);
}

void TF_Preview::NumEdit1Enter(ui::Component*) {
    if (Executed_) return;
    // Marked first: a report that fails to render is not tried again at every later focus.
    Executed_ = true;
    struct Run {
        TF_Preview& p;
        ui::Form* before = ui::App().WorkForm();
        explicit Run(TF_Preview& f) : p(f) { p.B_Imprime->SetEnabled(false); }
        ~Run() {
            ui::App().SetWorkForm(before);
            p.B_Parar->SetEnabled(false);
            p.B_Imprime->SetEnabled(true);
        }
    } run(*this);
    ppViewer1.PrintToDevices();
}

void TF_Preview::PagesGrow() {
    // Closed (Escape, "Sair", the close box) while the pages were laid out: the run ends now.
    if (ModalResult() != ui::mrNone || !Visible()) return ppViewer1.Stop();
    if (ui::App().WorkForm() != this) {
        // The first page is on show: from here on the window takes input while the run goes on.
        ui::App().SetWorkForm(this);
        B_Parar->SetEnabled(true);
    }
    ui::App().User().WhileWorking(*this);
    if (ModalResult() != ui::mrNone) ppViewer1.Stop();
}

void TF_Preview::B_PararClick(ui::Component*) { ppViewer1.Stop(); }

void TF_Preview::FormKeyDown(ui::Component*, ui::Key& key, unsigned shift) {
    const unsigned mods = shift & (ui::ssCtrl | ui::ssAlt | ui::ssShift);
    const bool ctrl = (mods & ~ui::ssShift) == ui::ssCtrl;  // Ctrl, with Shift or not (Ctrl++ is Shift+= on many keyboards)
    switch (key) {
        case ui::vk::F3:
            if (mods & ~ui::ssShift) return;
            FindText(!(mods & ui::ssShift));
            break;
        case 'F':
            if (mods != ui::ssCtrl) return;
            E_Localizar->SetFocus();
            E_Localizar->SelectAll();
            break;
        case 187: case 107:  // plus, main block and keypad
            if (!ctrl) return;
            ZoomByKey(1);
            break;
        case 189: case 109:  // minus
            if (!ctrl) return;
            ZoomByKey(-1);
            break;
        case '0': case 96:
            if (!ctrl) return;
            ZoomByKey(0);
            break;
        default: return;
    }
    key = 0;
}

void TF_Preview::E_LocalizarKeyDown(ui::Component*, ui::Key& key, unsigned shift) {
    if (key != ui::vk::Return || (shift & (ui::ssCtrl | ui::ssAlt))) return;
    key = 0;
    FindText(!(shift & ui::ssShift));
}

void TF_Preview::FindText(bool forward) {
    const std::string text = E_Localizar->Text();
    if (text.empty() || !ppViewer1.Rendered()) {
        E_Localizar->SetFocus();
        return;
    }
    if (ppViewer1.Find(text, forward)) return;
    std::string message;
    const std::string& t = notFound_;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t.compare(i, 3, "{0}") == 0) {
            message += text;
            i += 2;
        } else {
            message += t[i];
        }
    }
    ui::MessageDlg(message, ui::MsgKind::Information);
}

void TF_Preview::ZoomByKey(int direction) {
    if (!ppViewer1.Rendered()) return;
    ViewerBox->Zoom(-1, -1, [&] {
        if (direction) ppViewer1.ZoomStep(direction);
        else ppViewer1.SetZoomSetting(report::ZoomSetting::PageWidth);
    });
    if (!direction) AdrockComboBox1->SetItemIndex(0);
}

void TF_Preview::NumEdit1Exit(ui::Component*) {
    if (!ppViewer1.Rendered()) return;
    double typed = NumEdit1->Value();
    ppViewer1.GotoPage(typed);
    // A page number outside the report went to the nearest page: the box shows where we are.
    if (typed != static_cast<double>(ppViewer1.AbsolutePageNo())) NumEdit1->SetValue(ppViewer1.AbsolutePageNo());
}

void TF_Preview::NumEdit1KeyDown(ui::Component* sender, ui::Key& key, unsigned shift) {
    report::Viewer& v = ppViewer1;
    const bool exactlyCtrl = shift == ui::ssCtrl;
    // The keys of the table are the viewer's: none of them also moves the caret of the box, or
    // the number typed next would land beside the page shown instead of replacing it.
    const ui::Key pressed = key;
    key = 0;
    switch (pressed) {
        case ui::vk::Return: NumEdit1Exit(sender); break;
        case ui::vk::Down: v.SetVertPosition(v.vert.position + v.vert.increment); break;
        case ui::vk::Up: v.SetVertPosition(v.vert.position - v.vert.increment); break;
        case ui::vk::Right: v.SetHorzPosition(v.horz.position + v.horz.increment); break;
        case ui::vk::Left: v.SetHorzPosition(v.horz.position - v.horz.increment); break;
        case ui::vk::Next:
            if (v.vert.position >= v.VertMax()) {
                v.NextPage();
                v.SetVertPosition(0);
            } else {
                v.SetVertPosition(v.vert.position + 10 * v.vert.increment);
            }
            break;
        case ui::vk::Prior:
            if (v.vert.position == 0) {
                v.PriorPage();
                v.SetVertPosition(v.VertMax());
            } else {
                v.SetVertPosition(v.vert.position - 10 * v.vert.increment);
            }
            break;
        case ui::vk::Home:
            if (exactlyCtrl) GoToPageShown(1);
            else v.SetVertPosition(0);
            break;
        case ui::vk::End:
            if (exactlyCtrl) GoToPageShown(v.PageCount());
            else v.SetVertPosition(v.VertMax());
            break;
        default: key = pressed; break;  // left to the edit box
    }
}

void TF_Preview::AdrockComboBox1Change(ui::Component*) {
    static const int percents[] = {0, 0, 100, 10, 25, 50, 75, 100, 150};
    int i = AdrockComboBox1->ItemIndex();
    if (i == 0) ppViewer1.SetZoomSetting(report::ZoomSetting::PageWidth);
    else if (i == 1) ppViewer1.SetZoomSetting(report::ZoomSetting::WholePage);
    else if (i >= 2 && i < 9) ppViewer1.SetZoomPercentage(percents[i]);
    NumEdit1->SetFocus();
}

void TF_Preview::GoToPageShown(int page) {
    ppViewer1.GotoPage(page);
    // Also when the page was already on show: the box then holds its number, all selected, and
    // not a number half typed.
    if (ppViewer1.Rendered()) NumEdit1->SetValue(ppViewer1.AbsolutePageNo());
}

void TF_Preview::ViewerBoxZoomChange() {
    // The list's percentages start at its fourth item; a zoom between them leaves the list as it was.
    static const int percents[] = {10, 25, 50, 75, 100, 150};
    const int now = ppViewer1.ZoomPercentage();
    for (int i = 0; i < 6; ++i)
        if (percents[i] == now) AdrockComboBox1->SetItemIndex(3 + i);
}

void TF_Preview::ppViewer1PageChange() { NumEdit1->SetValue(ppViewer1.AbsolutePageNo()); }
void TF_Preview::ppViewer1StatusChange() { L_Status->SetCaption(ppViewer1.Status()); }

bool TF_Preview::SetProperty(const std::string& name, const std::string& value) {
    report::Viewer::StatusTexts t = ppViewer1.GetStatusTexts();
    if (ui::SameName(name, "StatusGerando")) t.generating = value;
    else if (ui::SameName(name, "StatusPagina")) t.page = value;
    else if (ui::SameName(name, "StatusParcial")) t.pageSoFar = value;
    else if (ui::SameName(name, "StatusInterrompido")) t.stopped = value;
    else if (ui::SameName(name, "TextoNaoEncontrado")) return notFound_ = value, true;
    else return ui::Form::SetProperty(name, value);
    ppViewer1.SetStatusTexts(std::move(t));
    return true;
}

void TF_Preview::B_ImprimeClick(ui::Component*) {
    // The report is busy laying out the pages on show: its print waits for the run to end.
    if (ppViewer1.Running()) return;
    ppViewer1.Print();
}

void TF_Preview::B_SairClick(ui::Component*) { Close(); }

namespace frame {

void InstallReportDevices() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    report::SetScreenHandler([](report::Report& r) {
        ui::Owned<TF_Preview> p(ui::CreateForm<TF_Preview>(nullptr));
        p->Execute(r);
    });
    report::SetPrintDialog([](report::PrintJob& job, const std::vector<std::string>& printers) {
        ui::PrintDialogRequest rq;
        rq.pageNumbers = true;
        rq.copies = job.copies;
        rq.fromPage = job.fromPage;
        rq.toPage = job.toPage;
        if (job.pageCount > 0) {
            rq.minPage = 1;
            rq.maxPage = job.pageCount;
        }
        int idx = job.printerIndex >= 0 ? job.printerIndex : report::DefaultPrinterIndex();
        if (idx >= 0 && idx < static_cast<int>(printers.size())) rq.printer = printers[static_cast<size_t>(idx)];
        if (!ui::ExecutePrintDialog(rq)) return false;
        job.copies = rq.copies;
        job.fromPage = rq.fromPage;
        job.toPage = rq.toPage;
        for (size_t i = 0; i < printers.size(); ++i)
            if (printers[i] == rq.printer) job.printerIndex = static_cast<int>(i);
        if (printers[static_cast<size_t>(std::max(0, job.printerIndex))] == report::kFilePrinter) {
            // Printing to file: the file comes from the save dialog, as a PDF.
            ui::SaveDialogRequest sd;
            sd.filter = "PDF (*.pdf)|*.pdf";
            sd.defaultExt = "pdf";
            // A first print to file proposes the report's own name; later ones the file chosen last.
            sd.fileName = !job.fileName.empty() || job.name.empty() ? job.fileName : job.name + ".pdf";
            std::optional<std::string> f = ui::ExecuteSaveDialog(sd);
            if (!f) return false;
            job.printToFile = true;
            job.fileName = *f;
        }
        return true;
    });
}

}  // namespace frame
