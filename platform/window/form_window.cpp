// The window of a form: painting through the shared painter, input to the model (see form_window.h).
#include "platform/window/form_window.h"

#include <cstdio>
#include <cstdlib>

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/render.h"
#include "platform/window/desktop_state.h"
#include "platform/window/keymap.h"
#include "platform/window/work_area.h"

namespace window {

// The window keeps a reference to the form, not ownership: every handler connected below reads
// form_, so the form must stay alive until Detach or the destructor disconnects them.
FormWindow::FormWindow(ui::Form& form, GtkWindow* parent) : form_(form) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // ref_sink takes the toplevel's floating reference, so window_ stays a valid object until the
    // destructor's unref, even after gtk_widget_destroy.
    g_object_ref_sink(window_);
    area_ = gtk_drawing_area_new();
    gtk_widget_set_can_focus(area_, TRUE);
    gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                     GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK);
    // A fixed-size form taller or wider than the work area scrolls inside a window that fits it.
    const GdkRectangle work = WorkArea();
    const bool sizeable = form.BorderStyle == ui::BorderStyle::Sizeable;
    // Example: a fixed-size 1200x900 form on an 800-high work area has 900 + kFrameGuessHeight >
    // 800, so it scrolls; a Sizeable or Maximized form never scrolls.
    const bool scrolls = !sizeable && form.WindowState != ui::WindowState::Maximized &&
                         (form.Width + kFrameGuessWidth > work.width || form.Height + kFrameGuessHeight > work.height);
    if (scrolls) {
        GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
        // Without overlay scrolling the scrollbars take space of their own instead of lying over
        // the form's edges.
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroller), FALSE);
        gtk_container_add(GTK_CONTAINER(scroller), area_);
        gtk_container_add(GTK_CONTAINER(window_), scroller);
    } else {
        gtk_container_add(GTK_CONTAINER(window_), area_);
    }
    // Draw, mouse and size signals come from the drawing area, keys and close from the toplevel;
    // each one carries this as its data, which is what Detach disconnects by.
    g_signal_connect(area_, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(area_, "button-press-event", G_CALLBACK(OnButton), this);
    g_signal_connect(area_, "button-release-event", G_CALLBACK(OnButton), this);
    g_signal_connect(area_, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(area_, "scroll-event", G_CALLBACK(OnScroll), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(area_, "size-allocate", G_CALLBACK(OnSize), this);

    // A fixed form that fits gets a window it cannot resize, sized by the area's request; a
    // scrolling one may be resized, so its window can be smaller than the form.
    gtk_window_set_resizable(Gtk(), sizeable || scrolls);
    if (form.BorderStyle == ui::BorderStyle::None) gtk_window_set_decorated(Gtk(), FALSE);
    if (form.BorderStyle == ui::BorderStyle::Dialog) gtk_window_set_type_hint(Gtk(), GDK_WINDOW_TYPE_HINT_DIALOG);
    if (parent) gtk_window_set_transient_for(Gtk(), parent);
    if (form.IsModal()) gtk_window_set_modal(Gtk(), TRUE);
    // The max(1, ...) keeps a zero or negative form size from reaching GTK; in a scroller this
    // request sizes the scrolled content, not the window.
    gtk_widget_set_size_request(area_, std::max(1, form.Width), std::max(1, form.Height));
    if (sizeable) {
        // A sizeable window may shrink below its designed size; the form re-lays its controls.
        gtk_widget_set_size_request(area_, 1, 1);
        // The default size is capped by the work area less the frame guess: a form 1600 wide on a
        // work area 1280 wide opens 1280 - kFrameGuessWidth wide, and never below 1.
        gtk_window_set_default_size(Gtk(), std::max(1, std::min(form.Width, work.width - kFrameGuessWidth)),
                                    std::max(1, std::min(form.Height, work.height - kFrameGuessHeight)));
    } else if (scrolls) {
        // Example: a 1200x900 form opens at min(1220, work.width - kFrameGuessWidth) by min(920,
        // work.height - kFrameGuessHeight).
        gtk_window_set_default_size(Gtk(), std::min(form.Width + 20, work.width - kFrameGuessWidth),
                                    std::min(form.Height + 20, work.height - kFrameGuessHeight));
    }
    KeepInsideWorkArea(Gtk());
    switch (form.Position) {
    case ui::FormPosition::ScreenCenter: gtk_window_set_position(Gtk(), GTK_WIN_POS_CENTER); break;
    case ui::FormPosition::MainFormCenter:
        // With no parent window, MainFormCenter falls back to centring on the screen.
        gtk_window_set_position(Gtk(), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
        break;
    case ui::FormPosition::Designed: gtk_window_move(Gtk(), form.Left, form.Top); break;
    }
    if (form.WindowState == ui::WindowState::Maximized) gtk_window_maximize(Gtk());
    Sync();
}

// Detach comes first, so no handler reaches form_ while GTK tears the window down; the unref then
// drops the reference taken by ref_sink.
FormWindow::~FormWindow() {
    Detach();
    gtk_widget_destroy(window_);
    g_object_unref(window_);
}

// The open list is closed, then every handler of this object on the area and the window is
// disconnected; detached_ makes any later Redraw return at once. A second call finds nothing left
// to close or disconnect.
void FormWindow::Detach() {
    CloseDropDown();
    g_signal_handlers_disconnect_by_data(area_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
    detached_ = true;
}

// Shows the window and all its children, raises it, and puts keyboard focus on the drawing area.
void FormWindow::Present() {
    // The form's show handler may have changed its size or caption since the window was made.
    Sync();
    gtk_widget_show_all(window_);
    gtk_window_present(Gtk());
    gtk_widget_grab_focus(area_);
}

void FormWindow::Redraw() {
    if (detached_) return;
    Sync();
    SyncDropDown();
    gtk_widget_queue_draw(area_);
    if (drop_) gtk_widget_queue_draw(drop_);
}

// Handlers are disconnected before the destroy, so nothing the popup emits on the way out reaches
// this object; the unref pairs the ref_sink in SyncDropDown, and a null drop_ means no list is
// open.
void FormWindow::CloseDropDown() {
    if (!drop_) return;
    g_signal_handlers_disconnect_by_data(drop_, this);
    gtk_widget_destroy(drop_);
    g_object_unref(drop_);
    drop_ = nullptr;
}

void FormWindow::SyncDropDown() {
    const ui::ComboBox* combo = form_.DroppedDown();
    // Before the area is realized it has no GdkWindow to take a screen origin from, so the list
    // stays closed until then.
    if (!combo || !gtk_widget_get_realized(area_)) {
        CloseDropDown();
        return;
    }
    const ui::Rect list = ui::DropDownRect(*combo);
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(area_), &ox, &oy);
    // OnDropDraw translates by the dropX_ and dropY_ recorded when the popup was made, so when the
    // list's place in the form changes, the popup is rebuilt rather than moved.
    if (drop_ && (dropX_ != list.x || dropY_ != list.y)) CloseDropDown();
    if (!drop_) {
        drop_ = gtk_window_new(GTK_WINDOW_POPUP);
        g_object_ref_sink(drop_);
        gtk_window_set_transient_for(GTK_WINDOW(drop_), Gtk());
        gtk_window_set_type_hint(GTK_WINDOW(drop_), GDK_WINDOW_TYPE_HINT_COMBO);
        gtk_widget_set_app_paintable(drop_, TRUE);
        gtk_widget_add_events(drop_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
        g_signal_connect(drop_, "draw", G_CALLBACK(OnDropDraw), this);
        g_signal_connect(drop_, "button-press-event", G_CALLBACK(OnDropButton), this);
        g_signal_connect(drop_, "button-release-event", G_CALLBACK(OnDropButton), this);
        g_signal_connect(drop_, "motion-notify-event", G_CALLBACK(OnDropMotion), this);
        g_signal_connect(drop_, "key-press-event", G_CALLBACK(OnKey), this);
        dropX_ = list.x;
        dropY_ = list.y;
    }
    // Size and place are refreshed on every sync: a list at (40, 120) in the form, with the area's
    // origin at (300, 200) on the screen, is moved to (340, 320).
    gtk_window_resize(GTK_WINDOW(drop_), std::max(1, list.w), std::max(1, list.h));
    gtk_widget_set_size_request(drop_, std::max(1, list.w), std::max(1, list.h));
    gtk_window_move(GTK_WINDOW(drop_), ox + list.x, oy + list.y);
    if (!gtk_widget_get_visible(drop_)) {
        // The list is a window group of its own: a modal form's grab does not keep the mouse
        // from it, and it holds no grab itself, so the form's keys and its close box still work.
        GtkWindowGroup* group = gtk_window_group_new();
        gtk_window_group_add_window(group, GTK_WINDOW(drop_));
        // The window holds its own reference to the group, so this unref only gives up the
        // creator's one.
        g_object_unref(group);
        gtk_widget_show(drop_);
    }
}

// The list's events arrive in the popup's coordinates; the root position minus the area's screen
// origin puts them in the form's client pixels, with fractions truncated.
void FormWindow::FormPoint(double rootX, double rootY, int& x, int& y) const {
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(area_), &ox, &oy);
    x = static_cast<int>(rootX) - ox;
    y = static_cast<int>(rootY) - oy;
}

// The painter draws the list where it lies in the form; translating by -dropX_, -dropY_ brings
// that place to the popup's origin. Exceptions stop here, before GTK's C code.
gboolean FormWindow::OnDropDraw(GtkWidget*, cairo_t* cr, gpointer self) {
    auto* w = static_cast<FormWindow*>(self);
    if (const ui::ComboBox* combo = w->form_.DroppedDown()) {
        cairo_translate(cr, -w->dropX_, -w->dropY_);
        try {
            ui::PaintDropDownList(*combo, cr);
        } catch (...) {
        }
    }
    return TRUE;
}

gboolean FormWindow::OnDropButton(GtkWidget*, GdkEventButton* ev, gpointer self) {
    auto* w = static_cast<FormWindow*>(self);
    if (ev->type != GDK_BUTTON_PRESS) return TRUE;  // the press chooses; the release is the list's
    ui::Form& f = w->form_;
    int x = 0, y = 0;
    w->FormPoint(ev->x_root, ev->y_root, x, y);
    // Button 3 chooses as Right and every other button as Left; the shift state is always 0, so
    // neither modifiers nor a double click reach a choice in the list.
    const ui::MouseButton b = ev->button == 3 ? ui::MouseButton::Right : ui::MouseButton::Left;
    RunInput(f, [&f, b, x, y] { f.PointerDown(b, 0, x, y); });
    return TRUE;
}

gboolean FormWindow::OnDropMotion(GtkWidget*, GdkEventMotion* ev, gpointer self) {
    auto* w = static_cast<FormWindow*>(self);
    ui::Form& f = w->form_;
    int x = 0, y = 0;
    w->FormPoint(ev->x_root, ev->y_root, x, y);
    // Unlike button-less moves over the form, every move over the list goes through RunInput, so
    // all windows repaint and the highlighted row follows the pointer.
    RunInput(f, [&f, x, y] { f.PointerMove(0, x, y); });
    return TRUE;
}

void FormWindow::Sync() {
    std::string title;
    const std::string& c = form_.Caption();
    // A doubled '&' in the caption becomes one in the title, and a lone '&' is kept: "Save &&
    // Exit" gives "Save & Exit". The title is only set when it differs from the current one.
    for (size_t i = 0; i < c.size(); ++i) {
        if (c[i] == '&' && i + 1 < c.size() && c[i + 1] == '&') ++i;
        title += c[i];
    }
    const char* now = gtk_window_get_title(Gtk());
    if (!now || title != now) gtk_window_set_title(Gtk(), title.c_str());
    // For fixed forms, the area follows sizes the code gives the form; for sizeable forms the size
    // flows the other way, from the window to the form, in OnSize.
    if (form_.BorderStyle != ui::BorderStyle::Sizeable) {
        int w = 0, h = 0;
        gtk_widget_get_size_request(area_, &w, &h);
        if (w != form_.Width || h != form_.Height) gtk_widget_set_size_request(area_, std::max(1, form_.Width), std::max(1, form_.Height));
    }
}

// cursor_ skips setting the same cursor twice; before realization nothing is stored, so a later
// call tries again. Only the hourglass and hand have named cursors; any other value sets nullptr,
// which makes the area use its parent's cursor.
void FormWindow::SetCursor(int cursor) {
    if (cursor == cursor_ || !gtk_widget_get_realized(area_)) return;
    cursor_ = cursor;
    GdkDisplay* d = gtk_widget_get_display(area_);
    GdkCursor* cur = cursor == ui::crHourGlass ? gdk_cursor_new_from_name(d, "wait")
                   : cursor == ui::crHandPoint ? gdk_cursor_new_from_name(d, "pointer") : nullptr;
    gdk_window_set_cursor(gtk_widget_get_window(area_), cur);
    if (cur) g_object_unref(cur);
}

gboolean FormWindow::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
    auto* w = static_cast<FormWindow*>(self);
    // The whole area in the form's colour first: a window manager may make it larger than the form.
    const uint32_t c = w->form_.Color;
    // Color is split as 0xRRGGBB: 0x336699 paints red 0x33/255, green 0x66/255, blue 0x99/255.
    cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
    cairo_paint(cr);
    try {
        ui::PaintFormClient(w->form_, cr, false);  // an open list has a window of its own
    } catch (const std::exception& e) {
        std::fprintf(stderr, "erro ao desenhar %s: %s\n", w->form_.Name.c_str(), e.what());
    } catch (...) {
    }
    return TRUE;
}

// Order of checks: modifier-only strokes and strokes with neither key nor character are dropped;
// Escape during work cancels it unless this form shows the work; other keys during work wait in
// the queue; otherwise KeyDown runs, then KeyPress with the character when there is no key code or
// KeyDown returned true. The list popup routes its keys here too.
gboolean FormWindow::OnKey(GtkWidget*, GdkEventKey* ev, gpointer self) {
    auto* w = static_cast<FormWindow*>(self);
    KeyStroke k = MapKey(ev->keyval, ev->state);
    if (k.key == ui::vk::Shift || k.key == ui::vk::Control || k.key == ui::vk::Menu) return TRUE;
    if (!k.key && !k.ch) return TRUE;
    if (Busy() && k.key == ui::vk::Escape && ui::App().WorkForm() != &w->form_) {
        CancelWork();
        return TRUE;
    }
    ui::Form& f = w->form_;
    // the form that shows the work itself (a preview laying out its pages) takes its keys at once
    if (Busy() && !IsProgressForm(f) && ui::App().WorkForm() != &f) {
        QueueKey(f, k);
        return TRUE;
    }
    RunInput(f, [&f, k] {
        if ((!k.key || f.KeyDown(k.key, k.shift)) && k.ch) f.KeyPress(k.ch);
    });
    return TRUE;
}

namespace {
// GDK button 3 is Right, 2 is Middle, and every other number is Left.
ui::MouseButton ButtonOf(guint b) {
    return b == 3 ? ui::MouseButton::Right : b == 2 ? ui::MouseButton::Middle : ui::MouseButton::Left;
}
// Only Shift, Ctrl and Alt (Mod1) reach the form; every other modifier bit is dropped.
unsigned ShiftOf(guint state) {
    unsigned s = 0;
    if (state & GDK_SHIFT_MASK) s |= ui::ssShift;
    if (state & GDK_CONTROL_MASK) s |= ui::ssCtrl;
    if (state & GDK_MOD1_MASK) s |= ui::ssAlt;
    return s;
}
}  // namespace

gboolean FormWindow::OnButton(GtkWidget* widget, GdkEventButton* ev, gpointer self) {
    auto* w = static_cast<FormWindow*>(self);
    // GDK sends its 2BUTTON and 3BUTTON events in addition to the ordinary presses, so dropping
    // them keeps one PointerDown for each press.
    if (ev->type == GDK_2BUTTON_PRESS || ev->type == GDK_3BUTTON_PRESS) return TRUE;  // told by time below
    gtk_widget_grab_focus(widget);
    ui::Form& f = w->form_;
    const int x = static_cast<int>(ev->x), y = static_cast<int>(ev->y);
    unsigned shift = ShiftOf(ev->state);
    const ui::MouseButton b = ButtonOf(ev->button);
    if (ev->type == GDK_BUTTON_PRESS) {
        // The second press within the desktop's double-click time and distance is a double click.
        gint time = 400, distance = 5;
        g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &time, "gtk-double-click-distance",
                     &distance, nullptr);
        // Example: presses of the same button at 1000 ms and 1300 ms, 3 px apart, with a 400 ms
        // setting make the second a double; pendingDouble_ is then true, so a third press at 1500
        // ms is not a double but starts a new pair.
        const bool dbl = !w->pendingDouble_ && ev->button == w->lastButton_ &&
                         ev->time - w->lastPressTime_ <= static_cast<guint32>(time) &&
                         std::abs(ev->x - w->lastX_) <= distance && std::abs(ev->y - w->lastY_) <= distance;
        w->pendingDouble_ = dbl;
        w->lastPressTime_ = ev->time;
        w->lastX_ = ev->x;
        w->lastY_ = ev->y;
        w->lastButton_ = ev->button;
        if (dbl) shift |= ui::ssDouble;
        RunInput(f, [&f, b, shift, x, y] { f.PointerDown(b, shift, x, y); });
    } else {
        // Releases keep the modifier bits but never carry ssDouble.
        RunInput(f, [&f, b, shift, x, y] { f.PointerUp(b, shift, x, y); });
    }
    return TRUE;
}

gboolean FormWindow::OnMotion(GtkWidget*, GdkEventMotion* ev, gpointer self) {
    auto* w = static_cast<FormWindow*>(self);
    ui::Form& f = w->form_;
    const int x = static_cast<int>(ev->x), y = static_cast<int>(ev->y);
    const unsigned shift = ShiftOf(ev->state);
    // Moves without a button held change nothing a person sees: no repaint for them.
    if (!(ev->state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) && !f.DroppedDown()) {
        if (!Busy() || ui::App().WorkForm() == &f) {
            try {
                ui::App().Dispatch(&f, [&] { f.PointerMove(shift, x, y); });
            } catch (...) {
            }
        }
        return TRUE;
    }
    RunInput(f, [&f, shift, x, y] { f.PointerMove(shift, x, y); });
    return TRUE;
}

gboolean FormWindow::OnScroll(GtkWidget*, GdkEventScroll* ev, gpointer self) {
    auto* w = static_cast<FormWindow*>(self);
    int delta = 0;
    // Up is +1 and down is -1. Smooth scrolling keeps only the sign of dy, so dy = -0.3 is one
    // notch up; horizontal scrolls give 0 and are ignored.
    if (ev->direction == GDK_SCROLL_UP) delta = 1;
    else if (ev->direction == GDK_SCROLL_DOWN) delta = -1;
    else if (ev->direction == GDK_SCROLL_SMOOTH) {
        double dx = 0, dy = 0;
        gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(ev), &dx, &dy);
        delta = dy < 0 ? 1 : dy > 0 ? -1 : 0;
    }
    if (!delta) return TRUE;
    ui::Form& f = w->form_;
    const int x = static_cast<int>(ev->x), y = static_cast<int>(ev->y);
    const unsigned shift = ShiftOf(ev->state);
    RunInput(f, [&f, shift, delta, x, y] { f.PointerWheel(shift, delta, x, y); });
    return TRUE;
}

gboolean FormWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* w = static_cast<FormWindow*>(self);
    ui::Form& f = w->form_;
    // The close box is the form's own close: its close query and close handler decide; the
    // window goes when the form hides or is freed.
    RunInput(f, [&f] { f.Close(); });
    // TRUE stops GTK's default handling of delete-event, which would destroy the window; the
    // window can only be removed through the form.
    return TRUE;
}

// Only sizeable forms follow their window: an allocation of 800x600 sets Width 800 and Height 600
// and queues a repaint, and an allocation equal to the form's size changes nothing.
void FormWindow::OnSize(GtkWidget*, GdkRectangle* alloc, gpointer self) {
    auto* w = static_cast<FormWindow*>(self);
    if (w->form_.BorderStyle != ui::BorderStyle::Sizeable) return;
    if (alloc->width == w->form_.Width && alloc->height == w->form_.Height) return;
    w->form_.Width = alloc->width;
    w->form_.Height = alloc->height;
    gtk_widget_queue_draw(w->area_);
}

}  // namespace window
