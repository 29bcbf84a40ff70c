// The desktop user and window system: one window per shown form, the modal loop, popup menus,
// and the entry points of desktop.h.
#include "platform/window/desktop.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/fetch_progress.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/menu.h"
#include "platform/window/desktop_dialogs.h"
#include "platform/window/desktop_services.h"
#include "platform/window/desktop_state.h"
#include "platform/window/form_window.h"
#include "platform/window/keymap.h"
#include "platform/window/progress.h"
#include "platform/window/texts.h"

namespace window {
namespace {

class Desktop : public ui::UserAgent, public ui::WindowSystem {
public:
    ~Desktop() override { CloseAll(); }

    // ---- UserAgent
    // A form or dialog that meets the user ends the long work's busy state: the person answers it.
    int AnswerMessage(const ui::MessageRecord& message) override {
        progress_.Done();
        return RunMessageBox(message);
    }

    void RunModal(ui::Form& form) override {
        // Work done while the form was shown (a preview lays its pages out on show) has ended.
        progress_.Done();
        bool alive = true;
        int note = form.AddFreeNotification([&alive] { alive = false; });
        auto it = windows_.find(&form);
        if (it != windows_.end()) it->second->Present();
        // The nested loop: the modal window takes the input until the form has a result, hides
        // or is freed.
        while (alive && form.ModalResult() == ui::mrNone && form.Visible() && windows_.count(&form))
            gtk_main_iteration_do(TRUE);
        if (alive) form.RemoveFreeNotification(note);
    }

    std::optional<std::string> AnswerSaveDialog(const ui::SaveDialogRequest& request) override {
        progress_.Done();
        return RunSaveDialog(request);
    }

    bool AnswerPrintDialog(ui::PrintDialogRequest& request) override {
        progress_.Done();
        return RunPrintDialog(request);
    }

    // ---- WindowSystem
    void FormShown(ui::Form& form) override {
        if (windows_.count(&form)) return;
        progress_.Done();
        FormWindow* parent = form.IsModal() ? TopWindow() : nullptr;
        auto w = std::make_unique<FormWindow>(form, parent ? parent->Gtk() : nullptr);
        FormWindow* raw = w.get();
        order_.push_back(&form);
        windows_[&form] = std::move(w);
        raw->Present();
        // The window is up before the form's show handler runs; what that handler changes (a
        // form that shrinks by a hidden panel) reaches the window on the loop's next turn.
        ScheduleIdle();
    }

    void FormHidden(ui::Form& form) override {
        auto it = windows_.find(&form);
        if (it == windows_.end()) return;
        // Its open list, its popup menu and their grabs go now: nothing of a hidden or freed
        // form may stay on the screen holding the input. The window may be inside its own
        // event: it goes once the event is over.
        CloseMenu(&form);
        it->second->Detach();
        graveyard_.push_back(std::move(it->second));
        windows_.erase(it);
        std::erase(order_, &form);
        gtk_widget_hide(GTK_WIDGET(graveyard_.back()->Gtk()));
        // Off the screen now, not when the loop next runs: work that follows (a file written
        // after a preview) must not leave the window up, taking the keys meant for the form below.
        gdk_display_flush(gdk_display_get_default());
        ScheduleIdle();
    }

    void Invalidate() override { RedrawAll(); }

    void ShowPopupMenu(ui::PopupMenu& menu, ui::Form& form, int x, int y) override;

    bool KeepAlive(const std::string& status) override { return progress_.Step(status); }
    void WorkDone() override { progress_.Done(); }

    // The popup menu open over a form (nullptr: any), closed without its deactivate handler,
    // which would reach the form's menu.
    void CloseMenu(ui::Form* form) {
        if (!menu_ || (form && menuForm_ != form)) return;
        GtkWidget* m = menu_;
        menu_ = nullptr;
        menuForm_ = nullptr;
        g_signal_handlers_disconnect_matched(m, G_SIGNAL_MATCH_ID, g_signal_lookup("deactivate", GTK_TYPE_MENU_SHELL), 0,
                                             nullptr, nullptr, nullptr);
        gtk_menu_popdown(GTK_MENU(m));
        gtk_widget_destroy(m);
    }

    void CloseAll() {
        CloseMenu(nullptr);
        order_.clear();
        for (auto& [f, w] : windows_) graveyard_.push_back(std::move(w));
        windows_.clear();
        graveyard_.clear();
        progress_.Done();
    }

    void Idle() {
        graveyard_.clear();
        ReplayKeys();
        // Posted work and released forms wait while long work runs: the forms it uses stay.
        if (progress_.Running()) {
            idleDeferred_ = true;
            return;
        }
        try {
            ui::App().ProcessMessages();
        } catch (...) {
        }
        RedrawAll();
    }

    // Keys typed while long work ran, for the forms they were typed into (cleared when a form goes).
    struct Pending {
        ui::Form* form;
        int note;
        KeyStroke key;
    };
    std::vector<Pending> pendingKeys_;

    void ForgetKeysOf(ui::Form* form) {
        std::erase_if(pendingKeys_, [form](const Pending& p) { return p.form == form; });
    }

    void ReplayKeys() {
        // Each key runs as its own input event; one that starts long work leaves the rest waiting.
        while (!pendingKeys_.empty() && !progress_.Running()) {
            Pending p = pendingKeys_.front();
            pendingKeys_.erase(pendingKeys_.begin());
            p.form->RemoveFreeNotification(p.note);
            ui::Form& f = *p.form;
            const KeyStroke k = p.key;
            RunInput(f, [&f, k] {
                if ((!k.key || f.KeyDown(k.key, k.shift)) && k.ch) f.KeyPress(k.ch);
            });
        }
    }

    std::map<ui::Form*, std::unique_ptr<FormWindow>> windows_;
    std::vector<ui::Form*> order_;
    std::vector<std::unique_ptr<FormWindow>> graveyard_;
    Progress progress_;
    bool idleQueued_ = false;
    bool idleDeferred_ = false;
    GtkWidget* menu_ = nullptr;
    ui::Form* menuForm_ = nullptr;
};

std::unique_ptr<Desktop>& TheDesktop() {
    static std::unique_ptr<Desktop> d;
    return d;
}

// A GTK menu of the model's items; choosing one clicks the item once the menu has closed.
void AddItems(GtkWidget* gmenu, const std::vector<ui::MenuItem*>& items, ui::Form& form) {
    for (ui::MenuItem* item : items) {
        if (!item->Visible) continue;
        std::string label;
        for (size_t i = 0; i < item->Caption.size(); ++i) {
            if (item->Caption[i] == '&') {
                if (i + 1 < item->Caption.size() && item->Caption[i + 1] == '&') { label += "&"; ++i; }
                else label += '_';
                continue;
            }
            if (item->Caption[i] == '_') label += '_';
            label += item->Caption[i];
        }
        if (item->Caption == "-") {
            gtk_menu_shell_append(GTK_MENU_SHELL(gmenu), gtk_separator_menu_item_new());
            continue;
        }
        GtkWidget* gi = item->Checked ? gtk_check_menu_item_new_with_mnemonic(label.c_str())
                                      : gtk_menu_item_new_with_mnemonic(label.c_str());
        if (item->Checked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(gi), TRUE);
        gtk_widget_set_sensitive(gi, item->Enabled);
        if (item->Shortcut) {
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(gi));
            if (GTK_IS_ACCEL_LABEL(child)) {
                const ui::Key k = static_cast<ui::Key>(item->Shortcut & 0xFFFF);
                const unsigned sh = item->Shortcut >> 16;
                guint keyval = k >= 'A' && k <= 'Z' ? GDK_KEY_a + (k - 'A') : k == ui::vk::Escape ? GDK_KEY_Escape
                             : k == ui::vk::Return ? GDK_KEY_Return : k >= ui::vk::F1 && k <= ui::vk::F12 ? GDK_KEY_F1 + (k - ui::vk::F1) : 0;
                GdkModifierType mods = static_cast<GdkModifierType>((sh & ui::ssCtrl ? GDK_CONTROL_MASK : 0) |
                                                                    (sh & ui::ssShift ? GDK_SHIFT_MASK : 0) |
                                                                    (sh & ui::ssAlt ? GDK_MOD1_MASK : 0));
                if (keyval) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), keyval, mods);
            }
        }
        auto subs = item->Items();
        if (!subs.empty()) {
            GtkWidget* sub = gtk_menu_new();
            AddItems(sub, subs, form);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(gi), sub);
        } else {
            g_object_set_data(G_OBJECT(gi), "relp-item", item);
            g_object_set_data(G_OBJECT(gi), "relp-form", &form);
            g_signal_connect(gi, "activate", G_CALLBACK(+[](GtkMenuItem* mi, gpointer) {
                auto* it = static_cast<ui::MenuItem*>(g_object_get_data(G_OBJECT(mi), "relp-item"));
                auto* f = static_cast<ui::Form*>(g_object_get_data(G_OBJECT(mi), "relp-form"));
                RunInput(*f, [it] { it->Click(); });
            }), nullptr);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(gmenu), gi);
    }
}

}  // namespace

void Desktop::ShowPopupMenu(ui::PopupMenu& menu, ui::Form& form, int x, int y) {
    auto it = windows_.find(&form);
    if (it == windows_.end()) return;
    CloseMenu(nullptr);
    FollowLanguage();  // the shortcuts' key names in the run's language
    GtkWidget* gmenu = gtk_menu_new();
    menu_ = gmenu;
    menuForm_ = &form;
    AddItems(gmenu, menu.Items(), form);
    gtk_widget_show_all(gmenu);
    GtkWidget* area = it->second->Area();
    gtk_menu_attach_to_widget(GTK_MENU(gmenu), area, nullptr);
    g_signal_connect(gmenu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer m) {
        static_cast<ui::PopupMenu*>(m)->CloseUp();
        if (Desktop* d = TheDesktop().get(); d && d->menu_ == GTK_WIDGET(shell)) {
            d->menu_ = nullptr;
            d->menuForm_ = nullptr;
        }
        // The menu is destroyed once its item (if any) has run.
        g_idle_add(+[](gpointer w) -> gboolean { gtk_widget_destroy(GTK_WIDGET(w)); return G_SOURCE_REMOVE; }, shell);
    }), &menu);
    GdkRectangle at{x, y, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(gmenu), gtk_widget_get_window(area), &at, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
}

bool Busy() { return TheDesktop() && TheDesktop()->progress_.Running(); }

bool IsProgressForm(const ui::Form& form) { return TheDesktop() && TheDesktop()->progress_.IsProgressForm(&form); }

void RedrawAll() {
    if (!TheDesktop()) return;
    const int cursor = Busy() ? ui::crHourGlass : ui::App().Cursor;
    for (auto& [f, w] : TheDesktop()->windows_) {
        w->SetCursor(f == ui::App().WorkForm() ? ui::crDefault : cursor);
        w->Redraw();
    }
}

void ScheduleIdle() {
    Desktop* d = TheDesktop().get();
    if (!d || d->idleQueued_) return;
    d->idleQueued_ = true;
    g_idle_add(+[](gpointer) -> gboolean {
        if (Desktop* d = TheDesktop().get()) {
            d->idleQueued_ = false;
            d->Idle();
        }
        return G_SOURCE_REMOVE;
    }, nullptr);
}

FormWindow* TopWindow() {
    Desktop* d = TheDesktop().get();
    if (!d) return nullptr;
    // The innermost modal form's window, else the last shown form's.
    const auto& modal = ui::App().ModalStack();
    for (auto it = modal.rbegin(); it != modal.rend(); ++it) {
        auto w = d->windows_.find(*it);
        if (w != d->windows_.end()) return w->second.get();
    }
    for (auto it = d->order_.rbegin(); it != d->order_.rend(); ++it) {
        auto w = d->windows_.find(*it);
        if (w != d->windows_.end()) return w->second.get();
    }
    return nullptr;
}

std::string LastProgressStatus() { return TheDesktop() ? TheDesktop()->progress_.Status() : std::string(); }

void CancelWork() {
    if (TheDesktop()) TheDesktop()->progress_.Cancel();
}

void RunInput(ui::Form& form, const std::function<void()>& action) {
    // While long work runs, input to the forms is dropped; only the progress window takes it, and
    // the form that shows the work itself.
    if (Busy() && !TheDesktop()->progress_.IsProgressForm(&form) && ui::App().WorkForm() != &form) return;
    const bool workBefore = Busy();
    // A long read in the handler is long work too: the windows repaint between its rows, the
    // progress window counts them and its Cancel stops the read.
    struct ReadProgress {
        ReadCount count;
        db::FetchProgressHook previous = db::SetFetchProgressHook(
            [this](int64_t rows) {
                const int64_t total = count.Add(rows);
                ui::App().Progress(total ? Tr("Registros lidos: ") + std::to_string(total) : Tr("Consultando o banco de dados"));
            });
        ~ReadProgress() { db::SetFetchProgressHook(std::move(previous)); }
    } reads;
    try {
        ui::App().Dispatch(&form, action);
    } catch (const std::exception& e) {
        // A script failure has no caller here; it must not unwind through GTK's C frames.
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "erro desconhecido num evento da janela\n");
    }
    // Long work runs inside the handler of one event: once that event is over, so is the work.
    if (!workBefore && TheDesktop()) {
        TheDesktop()->progress_.Done();
        TheDesktop()->idleDeferred_ = false;
    }
    RedrawAll();
    ScheduleIdle();
}

void QueueKey(ui::Form& form, const KeyStroke& key) {
    Desktop* d = TheDesktop().get();
    if (!d || d->pendingKeys_.size() >= 256) return;
    ui::Form* f = &form;
    const int note = form.AddFreeNotification([f] {
        if (Desktop* d = TheDesktop().get()) d->ForgetKeysOf(f);
    });
    d->pendingKeys_.push_back({f, note, key});
}

bool InstallDesktop() {
    if (TheDesktop()) return true;
    if (!gtk_init_check(nullptr, nullptr)) return false;
    TheDesktop() = std::make_unique<Desktop>();
    ui::App().SetUser(TheDesktop().get());
    ui::App().SetWindowSystem(TheDesktop().get());
    InstallDesktopServices(ui::App().GetServices());
    return true;
}

void UninstallDesktop() {
    if (!TheDesktop()) return;
    ui::App().SetWindowSystem(nullptr);
    if (&ui::App().User() == TheDesktop().get()) ui::App().SetUser(nullptr);
    TheDesktop()->CloseAll();
    TheDesktop().reset();
    // Nothing of this library may stay queued in the loop once it is unloaded.
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

bool DesktopInstalled() { return TheDesktop() != nullptr; }

void ProcessPendingEvents() {
    for (int i = 0; i < 10000 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
}

bool FormScreenOrigin(const ui::Form& form, int& x, int& y) {
    Desktop* d = TheDesktop().get();
    if (!d) return false;
    auto it = d->windows_.find(const_cast<ui::Form*>(&form));
    if (it == d->windows_.end()) return false;
    GtkWidget* area = it->second->Area();
    if (!gtk_widget_get_mapped(area)) return false;
    gdk_window_get_origin(gtk_widget_get_window(area), &x, &y);
    return true;
}

void RunWhileWindowsShown() {
    if (!gtk_init_check(nullptr, nullptr)) return;
    auto anyShown = [] {
        GList* all = gtk_window_list_toplevels();
        bool shown = false;
        for (GList* l = all; l; l = l->next)
            if (gtk_widget_get_visible(GTK_WIDGET(l->data)) &&
                gtk_window_get_window_type(GTK_WINDOW(l->data)) == GTK_WINDOW_TOPLEVEL)
                shown = true;
        g_list_free(all);
        return shown;
    };
    while (anyShown()) gtk_main_iteration_do(TRUE);
}

}  // namespace window
