// The progress window and the event loop between steps of long work (see progress.h).
#include "platform/window/progress.h"

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/window/desktop_state.h"
#include "platform/window/form_window.h"
#include "platform/window/texts.h"

namespace window {

namespace {
// The window shows only for work that lasts: a quick run does not flash it.
constexpr gint64 kShowAfterUs = 400 * 1000;
constexpr gint64 kPumpEveryUs = 40 * 1000;
}  // namespace

Progress::Progress() = default;
Progress::~Progress() { Done(); }

bool Progress::Step(const std::string& status) {
    const gint64 now = g_get_monotonic_time();
    if (!running_) {
        running_ = true;
        cancelled_ = false;
        started_ = now;
        lastPump_ = 0;
    }
    status_ = status;
    // The seconds so far: a person sees that work which reports no count yet is still alive.
    const std::string shown = status + " (" + std::to_string((now - started_) / 1000000) + " s)";
    if (label_) label_->SetCaption(shown);
    if (ui::App().WorkForm()) {
        // A form shows the work itself from here on (and stops it): no window over it.
        window_.reset();
        label_ = nullptr;
        form_.reset();
    } else if (!window_ && now - started_ >= kShowAfterUs) {
        form_ = std::make_unique<ui::Form>(nullptr);
        form_->Name = "F_Progresso";
        form_->SetCaption(Tr("Processando"));
        form_->BorderStyle = ui::BorderStyle::Dialog;
        form_->Position = ui::FormPosition::MainFormCenter;
        form_->Width = 360;
        form_->Height = 96;
        label_ = new ui::Label(form_.get());
        label_->Name = "L_Status";
        label_->SetParent(form_.get());
        label_->AutoSize = false;
        label_->Left = 12, label_->Top = 14, label_->Width = 336, label_->Height = 20;
        label_->SetCaption(shown);
        auto* cancel = new ui::Button(form_.get());
        cancel->Name = "B_Cancelar";
        cancel->SetParent(form_.get());
        cancel->SetCaption(Tr("Cancelar"));
        cancel->Cancel = true;
        cancel->Left = 142, cancel->Top = 56, cancel->Width = 76, cancel->Height = 25;
        cancel->OnClick = [this](ui::Component*) { Cancel(); };
        form_->SetVisible(true);
        FormWindow* top = TopWindow();
        window_ = std::make_unique<FormWindow>(*form_, top ? top->Gtk() : nullptr);
        // Modal over every other window: the forms take no input while the work runs, and a
        // modal report form's own grab does not keep the Cancel button from the mouse.
        gtk_window_set_modal(window_->Gtk(), TRUE);
        window_->Present();
    }
    if (now - lastPump_ >= kPumpEveryUs) {
        lastPump_ = now;
        Pump();
    }
    return !cancelled_;
}

void Progress::Pump() {
    RedrawAll();
    if (window_) {
        window_->SetCursor(ui::crHourGlass);
        window_->Redraw();
    }
    // Bounded: a flood of events cannot hold the work up for long.
    for (int i = 0; i < 200 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
}

void Progress::Done() {
    if (!running_ && !window_) return;
    running_ = false;
    cancelled_ = false;
    window_.reset();
    label_ = nullptr;
    form_.reset();
    RedrawAll();
}

}  // namespace window
