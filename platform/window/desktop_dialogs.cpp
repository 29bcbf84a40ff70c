// Message boxes and the print dialog as model forms, the save dialog as the desktop's file chooser.
#include "platform/window/desktop_dialogs.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string_view>

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/render.h"
#include "platform/ui/self_painted.h"
#include "platform/window/desktop_state.h"
#include "platform/window/form_window.h"
#include "platform/window/texts.h"
#include "platform/window/work_area.h"

namespace window {

namespace {

// Creates a control with the form as both owner and parent, then names it and sets its bounds;
// every dialog control below comes from here except the kind icon.
template <class T>
T* Add(ui::Form& f, const char* name, int left, int top, int width, int height) {
    auto* c = new T(&f);
    c->Name = name;
    c->SetParent(&f);
    c->Left = left;
    c->Top = top;
    c->Width = width;
    c->Height = height;
    return c;
}

// The picture of a message's kind: a blue "i", a yellow warning triangle, a red cross, a blue
// question mark; a plain message has none.
class KindIcon : public ui::Control, public ui::SelfPainted {
public:
    KindIcon(ui::Component* owner, ui::MsgKind kind) : ui::Control(owner), kind_(kind) {}
    const char* ClassName() const override { return "TImage"; }
    // Draws in a square of side s, the smaller of w and h, from the top-left corner; Confirmation
    // keeps the starting fill and differs from Information only by its glyph.
    void Paint(cairo_t* cr, int w, int h, bool) const override {
        const double s = std::min(w, h);
        uint32_t fill = 0x1E6FD9;
        const char* glyph = "i";
        if (kind_ == ui::MsgKind::Warning) {
            fill = 0xF2C200;
            glyph = "!";
        } else if (kind_ == ui::MsgKind::Error) {
            fill = 0xD93025;
            glyph = "×";
        } else if (kind_ == ui::MsgKind::Confirmation) {
            glyph = "?";
        }
        // Unpacks the 0xRRGGBB fill into three channels from 0 to 1.
        cairo_set_source_rgb(cr, ((fill >> 16) & 0xFF) / 255.0, ((fill >> 8) & 0xFF) / 255.0, (fill & 0xFF) / 255.0);
        // A warning is a triangle whose apex is at the top middle; every other kind is a circle.
        // Both stay one pixel inside the square.
        if (kind_ == ui::MsgKind::Warning) {
            cairo_move_to(cr, s / 2, 1);
            cairo_line_to(cr, s - 1, s - 2);
            cairo_line_to(cr, 1, s - 2);
            cairo_close_path(cr);
        } else {
            cairo_arc(cr, s / 2, s / 2, s / 2 - 1, 0, 2 * G_PI);
        }
        cairo_fill(cr);
        // The warning glyph's box starts a fifth lower, so it sits in the triangle's wider lower
        // part: s = 32 gives top 6 and a 32×26 box. The glyph is dark on the warning fill and
        // white on the others.
        const int top = kind_ == ui::MsgKind::Warning ? static_cast<int>(s / 5) : 0;
        ui::PaintText(cr, glyph, {0, top, static_cast<int>(s), static_cast<int>(s) - top},
                      kind_ == ui::MsgKind::Warning ? 0x202020 : 0xFFFFFF, ui::Alignment::Center, true, 14);
    }

private:
    ui::MsgKind kind_;
};

// The caption used when the message brings none: the translated kind name, or the application's
// title for Custom or any other value outside the switch.
std::string KindCaption(const ui::MessageRecord& m) {
    switch (m.kind) {
    case ui::MsgKind::Warning: return Tr("Aviso");
    case ui::MsgKind::Information: return Tr("Informação");
    case ui::MsgKind::Error: return Tr("Erro");
    case ui::MsgKind::Confirmation: return Tr("Confirmação");
    case ui::MsgKind::Custom: break;
    }
    return ui::App().Title;
}

// Splits a text at its line breaks and wraps each line at `width` pixels by words.
std::vector<std::string> WrapLines(const std::string& text, const ui::Font& font, int width) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // Drops the '\r' of a CRLF break so it is neither measured nor shown.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string cur;
        size_t p = 0;
        // The `<=` lets an empty line or a trailing space still produce one (empty) word, so each
        // source line yields at least one row.
        while (p <= line.size()) {
            size_t sp = line.find(' ', p);
            std::string word = line.substr(p, sp == std::string::npos ? std::string::npos : sp - p);
            std::string tryLine = cur.empty() ? word : cur + " " + word;
            // The `!cur.empty()` test means a row's first word is always taken, whatever its
            // width.
            if (!cur.empty() && ui::TextWidth(tryLine, font) > width) {
                out.push_back(cur);
                cur = word;
            } else {
                cur = tryLine;
            }
            if (sp == std::string::npos) break;
            p = sp + 1;
        }
        out.push_back(cur);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

// The chooser's folder buttons and its places (the folder it opens on is one) ask for their whole
// name's width, so one long folder name made the window wider than the screen: their labels
// shorten in the middle instead, now and whenever the bar or the list rebuilds its rows.
void ShortenLabels(GtkWidget* w, gpointer) {
    if (GTK_IS_LABEL(w)) {
        // Short names stay whole; only a long one gives way.
        if (g_utf8_strlen(gtk_label_get_text(GTK_LABEL(w)), -1) <= 28) return;
        // Clears any fixed size request so the ellipsized label can actually shrink; the max width
        // then caps its natural width at 28 characters.
        gtk_widget_set_size_request(w, -1, -1);
        gtk_label_set_ellipsize(GTK_LABEL(w), PANGO_ELLIPSIZE_MIDDLE);
        gtk_label_set_max_width_chars(GTK_LABEL(w), 28);
    } else if (GTK_IS_CONTAINER(w)) {
        // forall also visits a container's internal children, where the chooser keeps these
        // labels.
        gtk_container_forall(GTK_CONTAINER(w), ShortenLabels, nullptr);
    }
}

// Walks the chooser's widget tree. The path bar is matched by its runtime type name and the places
// by being a list box. Each match gets an after-handler on "add", so rows built later are
// shortened too, and its present children are shortened at once.
void ShortenFolderButtons(GtkWidget* w, gpointer) {
    if (std::string_view(G_OBJECT_TYPE_NAME(w)) == "GtkPathBar" || GTK_IS_LIST_BOX(w)) {
        // The unary plus turns the captureless lambda into a plain function pointer that
        // G_CALLBACK can cast.
        g_signal_connect_after(w, "add", G_CALLBACK(+[](GtkContainer*, GtkWidget* child, gpointer) {
            ShortenLabels(child, nullptr);
        }), nullptr);
        gtk_container_forall(GTK_CONTAINER(w), ShortenLabels, nullptr);
    } else if (GTK_IS_CONTAINER(w)) {
        gtk_container_forall(GTK_CONTAINER(w), ShortenFolderButtons, nullptr);
    }
}

}  // namespace

// The form has no owner and belongs to the returned pointer. Buttons always appear in the table's
// order, whatever the order of the flag bits: mbYes|mbNo|mbCancel gives Sim, Não, Cancelar. No
// flag at all gives one OK.
std::unique_ptr<ui::Form> BuildMessageForm(const ui::MessageRecord& m) {
    auto f = std::make_unique<ui::Form>(nullptr);
    f->Name = "F_Mensagem";
    f->SetCaption(m.caption.empty() ? KindCaption(m) : m.caption);
    f->BorderStyle = ui::BorderStyle::Dialog;
    f->Position = ui::FormPosition::MainFormCenter;
    static const std::pair<unsigned, std::pair<const char*, int>> order[] = {
        {ui::mbYes, {"&Sim", ui::mrYes}},          {ui::mbNo, {"&Não", ui::mrNo}},
        {ui::mbOK, {"OK", ui::mrOk}},              {ui::mbCancel, {"Cancelar", ui::mrCancel}},
        {ui::mbAbort, {"&Anular", ui::mrAbort}},   {ui::mbRetry, {"&Repetir", ui::mrRetry}},
        {ui::mbIgnore, {"&Ignorar", ui::mrIgnore}}};
    std::vector<std::pair<const char*, int>> buttons;
    for (auto& [bit, b] : order)
        if (m.buttons & bit) buttons.push_back(b);
    if (buttons.empty()) buttons.push_back({"OK", ui::mrOk});

    ui::Font font;
    // Wraps at 420 px; the form's width then follows the widest wrapped row rather than the whole
    // text.
    std::vector<std::string> lines = WrapLines(m.text, font, 420);
    int textW = 0;
    for (auto& l : lines) textW = std::max(textW, ui::TextWidth(l, font));
    const int lineH = 16, bw = 80, gap = 8, icon = 32;
    const bool withIcon = m.kind != ui::MsgKind::Custom;
    const int textX = withIcon ? 20 + icon + 14 : 20;
    const int buttonsW = static_cast<int>(buttons.size()) * bw + (static_cast<int>(buttons.size()) - 1) * gap;
    // With an icon textX is 66, so a 300 px text gives 386. Three buttons need 3×80 + 2×8 = 256,
    // plus 40 is 296, and the floor is 220, so the width is 386.
    f->Width = std::max({textX + textW + 20, buttonsW + 40, 220});
    // The text block is at least the icon's height, or one row without an icon. Three rows give
    // 48, and the height is 20+48+20+25+14 = 127.
    const int textH = std::max(withIcon ? icon : 1, std::max(1, static_cast<int>(lines.size())) * lineH);
    f->Height = 20 + textH + 20 + 25 + 14;
    if (withIcon) {
        auto* pic = new KindIcon(f.get(), m.kind);
        pic->Name = "I_Icone";
        pic->SetParent(f.get());
        pic->Left = 20, pic->Top = 20, pic->Width = icon, pic->Height = icon;
    }
    // One line beside the icon stands at its middle.
    const int textY = withIcon && lines.size() == 1 ? 20 + (icon - lineH) / 2 : 20;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Each row label reaches to 20 px before the right edge and is named L_Linha1, L_Linha2
        // and so on.
        auto* l = Add<ui::Label>(*f, ("L_Linha" + std::to_string(i + 1)).c_str(), textX, textY + static_cast<int>(i) * lineH,
                                 f->Width - textX - 20, lineH);
        // Ampersands in a message are text, not accelerators.
        std::string t;
        for (char ch : lines[i]) t += ch == '&' ? std::string("&&") : std::string(1, ch);
        l->SetCaption(t);
    }
    // The button row is centred and starts 20 px below the text block.
    int x = (f->Width - buttonsW) / 2;
    const int y = 20 + textH + 20;
    // The cancelling button is Cancelar if present, else Não, else the only button; otherwise
    // none. With Sim/OK, for example, no button cancels.
    int cancelIndex = -1;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].second == ui::mrCancel) cancelIndex = static_cast<int>(i);
    if (cancelIndex < 0)
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].second == ui::mrNo) cancelIndex = static_cast<int>(i);
    if (cancelIndex < 0 && buttons.size() == 1) cancelIndex = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto* b = Add<ui::Button>(*f, ("B_" + std::to_string(buttons[i].second)).c_str(), x, y, bw, 25);
        b->SetCaption(Tr(buttons[i].first));
        b->ModalResult = buttons[i].second;
        b->TabOrder = static_cast<int>(i);
        // The first button is always the default.
        b->Default = i == 0;
        b->Cancel = static_cast<int>(i) == cancelIndex;
        x += bw + gap;
    }
    f->SetActiveControl(f->TabOrderList().front());
    return f;
}

int RunMessageBox(const ui::MessageRecord& message) {
    auto f = BuildMessageForm(message);
    int r = f->ShowModal();
    // Closed by its close box: the cancelling button's answer, else the first button's.
    if (r == ui::mrCancel && !(message.buttons & ui::mbCancel)) {
        // Sim/Não closed this way answers mrNo; a lone OK answers mrOk.
        for (auto* c : f->TabOrderList())
            if (auto* b = dynamic_cast<ui::Button*>(c); b && b->Cancel) return b->ModalResult;
        if (auto* b = dynamic_cast<ui::Button*>(f->TabOrderList().front())) return b->ModalResult;
    }
    return r;
}

// ReadPrintForm finds these controls by name, so renaming one breaks it. OK closes only after
// validation; Cancel closes with mrCancel.
std::unique_ptr<ui::Form> BuildPrintForm(const ui::PrintDialogRequest& rq) {
    auto f = std::make_unique<ui::Form>(nullptr);
    f->Name = "F_Imprimir";
    f->SetCaption(Tr("Imprimir"));
    f->BorderStyle = ui::BorderStyle::Dialog;
    f->Position = ui::FormPosition::MainFormCenter;
    f->Width = 380;
    f->Height = 226;
    auto* lp = Add<ui::Label>(*f, "L_Impressora", 12, 14, 80, 21);
    lp->SetCaption(Tr("Impre&ssora:"));
    auto* printers = Add<ui::ComboBox>(*f, "CB_Impressora", 96, 14, 272, 21);
    printers->Style = ui::ComboStyle::DropDownList;
    printers->TabOrder = 0;
    lp->FocusControl = printers;
    printers->Items = ui::GetServices().printers->Names();
    // Picks the requested printer by name, else the services' default, floored at 0. An index past
    // the list falls back to 0, and an empty list leaves -1, which ReadPrintForm refuses.
    int idx = printers->Items.empty() ? -1 : printers->IndexOf(rq.printer);
    if (idx < 0 && !printers->Items.empty()) idx = std::max(0, ui::GetServices().printers->DefaultIndex());
    if (idx >= static_cast<int>(printers->Items.size())) idx = printers->Items.empty() ? -1 : 0;
    printers->SetItemIndex(idx);

    auto* range = Add<ui::RadioGroup>(*f, "RG_Paginas", 12, 48, 200, 86);
    range->SetCaption(Tr("Páginas"));
    range->Items = {Tr("&Todas"), Tr("&Intervalo")};
    range->TabOrder = 1;
    // The range is preselected only when page numbers are allowed and the request carried a from
    // or to page. Without page numbers the group and both edits are disabled.
    range->SetItemIndex(rq.pageNumbers && (rq.fromPage > 0 || rq.toPage > 0) ? 1 : 0);
    range->SetEnabled(rq.pageNumbers);
    auto* lFrom = Add<ui::Label>(*f, "L_De", 220, 72, 28, 21);
    lFrom->SetCaption(Tr("&De:"));
    auto* from = Add<ui::Edit>(*f, "E_De", 250, 72, 40, 21);
    from->TabOrder = 2;
    lFrom->FocusControl = from;
    auto* lTo = Add<ui::Label>(*f, "L_Ate", 296, 72, 28, 21);
    lTo->SetCaption(Tr("A&té:"));
    auto* to = Add<ui::Edit>(*f, "E_Ate", 326, 72, 40, 21);
    to->TabOrder = 3;
    lTo->FocusControl = to;
    // With fromPage 0 and minPage 0 the start is 1. With toPage 0 and maxPage 10 the end is 10.
    // When maxPage and toPage are both 0, the end edit stays empty.
    const int first = rq.fromPage > 0 ? rq.fromPage : std::max(1, rq.minPage);
    const int last = rq.toPage > 0 ? rq.toPage : std::max(first, rq.maxPage);
    from->SetText(std::to_string(first));
    to->SetText(rq.maxPage > 0 || rq.toPage > 0 ? std::to_string(last) : "");
    from->SetEnabled(rq.pageNumbers);
    to->SetEnabled(rq.pageNumbers);
    // Typing a page number chooses the range.
    auto toRange = [range](ui::Component*) {
        // The check avoids setting the item again on every keystroke once the range is chosen.
        if (range->ItemIndex() != 1) range->SetItemIndex(1);
    };
    from->OnChange = toRange;
    to->OnChange = toRange;
    auto* lCopies = Add<ui::Label>(*f, "L_Copias", 220, 108, 100, 21);
    lCopies->SetCaption(Tr("Nº de &cópias:"));
    auto* copies = Add<ui::Edit>(*f, "E_Copias", 326, 108, 40, 21);
    copies->TabOrder = 4;
    lCopies->FocusControl = copies;
    // Proposes at least one copy even when the request asks for 0 or fewer.
    copies->SetText(std::to_string(std::max(1, rq.copies)));

    auto* ok = Add<ui::Button>(*f, "B_OK", 196, 186, 80, 25);
    ok->SetCaption("OK");
    ok->Default = true;
    ok->TabOrder = 5;
    auto* cancel = Add<ui::Button>(*f, "B_Cancelar", 284, 186, 84, 25);
    cancel->SetCaption(Tr("Cancelar"));
    cancel->Cancel = true;
    cancel->ModalResult = ui::mrCancel;
    cancel->TabOrder = 6;
    ui::Form* form = f.get();
    auto* err = Add<ui::Label>(*f, "L_Erro", 12, 146, 356, 32);
    err->AutoSize = false;
    err->WordWrap = true;
    err->Font.Color = 0xC00000;
    // Validates into a fresh request, leaving the caller's untouched until RunPrintDialog reads
    // the form. An empty answer closes with mrOk; otherwise the reason shows in L_Erro and the
    // dialog stays open.
    ok->OnClick = [form, err](ui::Component*) {
        ui::PrintDialogRequest probe;
        std::string why = ReadPrintForm(*form, probe);
        err->SetCaption(why);
        if (why.empty()) form->SetModalResult(ui::mrOk);
    };
    f->SetActiveControl(printers);
    return f;
}

namespace {
// The whole string must be a decimal int. Empty text, leading spaces, a '+', trailing characters
// or an out-of-range value fail. "-5" parses, and the callers reject it by range.
bool ReadInt(const std::string& s, int& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

// Checks the printer, then copies from 1 to 999, then the range, and returns the first translated
// reason with rq unchanged. Only on success, answered by "", are printer, copies and pages
// written.
std::string ReadPrintForm(ui::Form& f, ui::PrintDialogRequest& rq) {
    auto* printers = f.Find<ui::ComboBox>("CB_Impressora");
    auto* range = f.Find<ui::RadioGroup>("RG_Paginas");
    auto* from = f.Find<ui::Edit>("E_De");
    auto* to = f.Find<ui::Edit>("E_Ate");
    auto* copies = f.Find<ui::Edit>("E_Copias");
    if (printers->ItemIndex() < 0) return Tr("Escolha uma impressora.");
    int n = 0;
    if (!ReadInt(copies->Text(), n) || n < 1 || n > 999) return Tr("O número de cópias vai de 1 a 999.");
    int a = 0, b = 0;
    if (range->ItemIndex() == 1) {
        if (!ReadInt(from->Text(), a) || !ReadInt(to->Text(), b) || a < 1 || b < a ||
            (rq.maxPage > 0 && b > rq.maxPage) || (rq.minPage > 0 && a < rq.minPage)) {
            // With minPage 0 and maxPage 10 the answer reads "Intervalo de páginas inválido (de 1
            // a 10)."; without maxPage there is no bracket.
            std::string limit = rq.maxPage > 0 ? " (" + Tr("de") + " " + std::to_string(std::max(1, rq.minPage)) + " " +
                                                     Tr("a") + " " + std::to_string(rq.maxPage) + ")" : "";
            return Tr("Intervalo de páginas inválido") + limit + ".";
        }
    }
    rq.printer = printers->Items[static_cast<size_t>(printers->ItemIndex())];
    rq.copies = n;
    // With "Todas" chosen, a and b stay 0, so the request carries no page range.
    rq.fromPage = a;
    rq.toPage = b;
    return "";
}

// True only when OK closed the dialog and the form reads cleanly against the caller's request,
// whose limits then apply. On cancel the request is left as it was.
bool RunPrintDialog(ui::PrintDialogRequest& request) {
    auto f = BuildPrintForm(request);
    if (f->ShowModal() != ui::mrOk) return false;
    return ReadPrintForm(*f, request).empty();
}

// Runs the toolkit's chooser in its own nested loop, modal and over the top window. It answers the
// chosen path, or nullopt on cancel, on close, or when no local file name is given.
std::optional<std::string> RunSaveDialog(const ui::SaveDialogRequest& rq) {
    // The chooser's own texts and its two buttons in the toolkit's words, in the run's language.
    const std::string title = rq.title.empty() ? Tr("Salvar como") : rq.title;
    const std::string cancel = ToolkitText("_Cancel"), save = ToolkitText("_Save");
    GtkWidget* d = gtk_file_chooser_dialog_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, cancel.c_str(),
                                               GTK_RESPONSE_CANCEL, save.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
    if (FormWindow* top = TopWindow()) gtk_window_set_transient_for(GTK_WINDOW(d), top->Gtk());
    gtk_window_set_position(GTK_WINDOW(d), GTK_WIN_POS_CENTER_ON_PARENT);
    // Never larger than the work area of the screen it opens on, so its buttons stay in reach.
    const GdkRectangle area = WorkArea();
    // 720×480 at most, and never beyond the work area's size.
    gtk_window_set_default_size(GTK_WINDOW(d), std::min(720, area.width), std::min(480, area.height));
    // Runs after the dialog is built so its children exist; the "add" handlers cover rows the
    // chooser builds later.
    ShortenFolderButtons(d, nullptr);
    KeepInsideWorkArea(GTK_WINDOW(d));
    gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
    gtk_window_set_modal(GTK_WINDOW(d), TRUE);
    namespace fs = std::filesystem;
    // The folder comes from initialDir, else from the parent of fileName, else from the current
    // directory. Only the file name part is proposed as the name.
    fs::path name(rq.fileName);
    std::string folder = rq.initialDir;
    if (folder.empty() && name.has_parent_path()) folder = name.parent_path().string();
    // Without a folder of its own the chooser would open on its recent files, where a name
    // cannot be saved: the proposal lands in the folder the host runs in.
    std::error_code ec;
    // If current_path fails, ec is set and the empty result leaves the chooser's folder alone.
    if (folder.empty()) folder = fs::current_path(ec).string();
    if (!folder.empty()) gtk_file_chooser_set_current_folder(fc, folder.c_str());
    gtk_file_chooser_set_current_name(fc, name.filename().string().c_str());
    // "PDF (*.pdf)|*.pdf|Todos|*.*": pairs of a name and its patterns.
    size_t p = 0;
    // A trailing label without a '|' is dropped. Patterns split at ';', so "*.jpg;*.jpeg" adds two
    // patterns to one filter.
    while (p < rq.filter.size()) {
        size_t bar = rq.filter.find('|', p);
        if (bar == std::string::npos) break;
        size_t end = rq.filter.find('|', bar + 1);
        std::string label = rq.filter.substr(p, bar - p);
        std::string pats = rq.filter.substr(bar + 1, end == std::string::npos ? std::string::npos : end - bar - 1);
        GtkFileFilter* ff = gtk_file_filter_new();
        gtk_file_filter_set_name(ff, label.c_str());
        size_t q = 0;
        while (q <= pats.size()) {
            size_t semi = pats.find(';', q);
            gtk_file_filter_add_pattern(ff, pats.substr(q, semi == std::string::npos ? std::string::npos : semi - q).c_str());
            if (semi == std::string::npos) break;
            q = semi + 1;
        }
        gtk_file_chooser_add_filter(fc, ff);
        if (end == std::string::npos) break;
        p = end + 1;
    }
    std::optional<std::string> out;
    if (gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_ACCEPT) {
        // The toolkit answers a newly allocated string, or null for a file with no local path;
        // g_free accepts null.
        gchar* file = gtk_file_chooser_get_filename(fc);
        if (file) out = file;
        g_free(file);
    }
    // Pending events are then run, so the window leaves the screen before the caller goes on.
    gtk_widget_destroy(d);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    // A default extension is added only when the chosen name has none: "relatorio" with "pdf"
    // becomes "relatorio.pdf".
    if (out && !rq.defaultExt.empty() && fs::path(*out).extension().empty()) *out += "." + rq.defaultExt;
    return out;
}

}  // namespace window
