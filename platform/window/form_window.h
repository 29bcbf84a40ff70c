// One top-level GTK window showing one form of the model: its client area is a drawing area
// painted by the UI layer's painter, and its key, mouse and close events go to the form.
#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace ui {
class Form;
}

namespace window {

class FormWindow {
public:
    // `parent` (may be null): the window a modal form stays above.
    FormWindow(ui::Form& form, GtkWindow* parent);
    ~FormWindow();
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    ui::Form& Form() const { return form_; }
    GtkWindow* Gtk() const { return GTK_WINDOW(window_); }
    // The drawing area that shows the form (inside a scroller when the form outgrows the screen).
    GtkWidget* Area() const { return area_; }
    void Present();
    void Redraw();
    // The window's title and size follow the form's caption and size.
    void Sync();
    void SetCursor(int cursor);
    // The form hides or goes: its open list and the list's grab go at once, and no event of the
    // window reaches the form any more (the window itself may be destroyed later).
    void Detach();

private:
    static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);
    static gboolean OnKey(GtkWidget*, GdkEventKey* ev, gpointer self);
    static gboolean OnButton(GtkWidget*, GdkEventButton* ev, gpointer self);
    static gboolean OnMotion(GtkWidget*, GdkEventMotion* ev, gpointer self);
    static gboolean OnScroll(GtkWidget*, GdkEventScroll* ev, gpointer self);
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
    static void OnSize(GtkWidget*, GdkRectangle* alloc, gpointer self);
    static gboolean OnDropDraw(GtkWidget*, cairo_t* cr, gpointer self);
    static gboolean OnDropButton(GtkWidget*, GdkEventButton* ev, gpointer self);
    static gboolean OnDropMotion(GtkWidget*, GdkEventMotion* ev, gpointer self);
    // The open list of a combo box as a popup window of its own, so it may reach past the form.
    void SyncDropDown();
    void CloseDropDown();
    // Screen coordinates to the form's client pixels.
    void FormPoint(double rootX, double rootY, int& x, int& y) const;
    GtkWidget* drop_ = nullptr;
    bool detached_ = false;
    int dropX_ = 0, dropY_ = 0;

    ui::Form& form_;
    GtkWidget* window_ = nullptr;
    GtkWidget* area_ = nullptr;
    int cursor_ = 0;
    // The last press, to tell the second press of a double click.
    guint32 lastPressTime_ = 0;
    double lastX_ = -1000, lastY_ = -1000;
    guint lastButton_ = 0;
    bool pendingDouble_ = false;
};

// Runs one input event of a window: on the model through the application's dispatch (an
// exception reaches the application's handler, never GTK's C code), then repaints every window
// and lets released forms go once the event is over. Ignored while long work runs.
void RunInput(ui::Form& form, const std::function<void()>& action);

}  // namespace window
