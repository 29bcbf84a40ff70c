// TF_Preview: the modal window in which a report is looked at page by page. It renders the report
// once per showing (when the page box first takes the focus), showing the first page while the
// rest is laid out, moves between pages, zooms (the list, Ctrl+wheel, Ctrl+plus/minus/0), finds
// text across the pages, scrolls with the keys of the page box, and prints through its viewer.
#pragma once

#include "frame/forms/TF_Preview_members.h"
#include "platform/i18n/lang.h"
#include "platform/report/viewer.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/menu.h"

class TNumEdit;

namespace report {
class Report;
}

class TF_Preview : public ui::Form, public TF_Preview_Members {
public:
    explicit TF_Preview(ui::Component* owner);
    const char* ClassName() const override { return "TF_Preview"; }

    report::Viewer ppViewer1;
    // The viewer's scroll box, filling the client area between the tool bar and the status panel.
    report::ViewerControl* ViewerBox;
    i18n::Translator* siLang_F_Preview;

    // Shows the report modally; returns when the window closes. The caller keeps the report.
    void Execute(report::Report& Report);

    void FormShow(ui::Component* sender);
    void B_SairClick(ui::Component* sender);
    void B_ImprimeClick(ui::Component* sender);
    // Stops laying out pages; those made so far stay on show.
    void B_PararClick(ui::Component* sender);
    // The window's own keys before the focused control's: Ctrl+F to the find box, F3 and
    // Shift+F3 the next and previous match, Ctrl+plus, Ctrl+minus and Ctrl+0 the zoom.
    void FormKeyDown(ui::Component* sender, ui::Key& key, unsigned shift);
    // Enter finds the next match, Shift+Enter the previous.
    void E_LocalizarKeyDown(ui::Component* sender, ui::Key& key, unsigned shift);
    // Finds the find box's text; a plain message when no page holds it.
    void FindText(bool forward);
    // One item of the zoom list up or down (the percentages in it), or back to the page width.
    void ZoomByKey(int direction);
    void NumEdit1Enter(ui::Component* sender);
    void NumEdit1Exit(ui::Component* sender);
    void NumEdit1KeyDown(ui::Component* sender, ui::Key& key, unsigned shift);
    void AdrockComboBox1Change(ui::Component* sender);
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    // Ctrl+wheel changed the zoom: the zoom list shows the percentage now in effect.
    void ViewerBoxZoomChange();
    // Ctrl+Home and Ctrl+End: that page, and its number in the box.
    void GoToPageShown(int page);
    // Bound by no control: printing through the viewer and closing, as the buttons do.
    void ImprimirClick(ui::Component* sender) { B_ImprimeClick(sender); }
    void FecharClick(ui::Component* sender) { B_SairClick(sender); }

    bool Executed() const { return Executed_; }
    // The viewer's status texts come from the form's text table, as F_Preview.StatusGerando and
    // F_Preview.StatusPagina.
    bool SetProperty(const std::string& name, const std::string& value) override;

private:
    // After each page laid out while the window is up: its controls follow the run, and a window
    // that was closed meanwhile stops it.
    void PagesGrow();
    bool Executed_ = false;
    std::string notFound_ = "O texto \"{0}\" não foi encontrado.";
};

namespace frame {
// Connects the report engine's screen device and print dialog to the frame's windows and the
// user's dialogs: "Screen" output opens a TF_Preview, printing asks through the print dialog.
void InstallReportDevices();
}  // namespace frame
