// Work area and the placing of windows inside it (see work_area.h).
#include "platform/window/work_area.h"

#include <algorithm>

namespace window {

GdkRectangle WorkArea() {
    GdkRectangle area{0, 0, 720, 480};
    if (GdkDisplay* disp = gdk_display_get_default()) {
        GdkMonitor* m = gdk_display_get_primary_monitor(disp);
        if (!m && gdk_display_get_n_monitors(disp) > 0) m = gdk_display_get_monitor(disp, 0);
        if (m) gdk_monitor_get_workarea(m, &area);
    }
    return area;
}

namespace {
void Fit(GtkWidget* w) {
    GdkWindow* gw = gtk_widget_get_window(w);
    if (!gw || !gtk_widget_get_mapped(w)) return;
    const GdkRectangle area = WorkArea();
    GdkRectangle frame;
    gdk_window_get_frame_extents(gw, &frame);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(w), &width, &height);
    // The frame and title bar the window manager adds, from what it reports once the window is up.
    const int dw = std::max(0, frame.width - width), dh = std::max(0, frame.height - height);
    const int maxW = std::max(1, area.width - dw), maxH = std::max(1, area.height - dh);
    if ((width > maxW || height > maxH) && gtk_window_get_resizable(GTK_WINDOW(w))) {
        gtk_window_resize(GTK_WINDOW(w), std::min(width, maxW), std::min(height, maxH));
        width = std::min(width, maxW);
        height = std::min(height, maxH);
    }
    const int fw = width + dw, fh = height + dh;
    const int x = std::clamp(frame.x, area.x, std::max(area.x, area.x + area.width - fw));
    const int y = std::clamp(frame.y, area.y, std::max(area.y, area.y + area.height - fh));
    if (x != frame.x || y != frame.y) gtk_window_move(GTK_WINDOW(w), x, y);
}

gboolean OnConfigure(GtkWidget* w, GdkEventConfigure*, gpointer) {
    Fit(w);
    return FALSE;
}

// The window manager places a window and says how wide its frame is a moment after the map:
// the window is fitted again then.
gboolean OnMap(GtkWidget* w, GdkEvent*, gpointer) {
    g_timeout_add(150, +[](gpointer p) -> gboolean {
        auto* widget = static_cast<GtkWidget*>(p);
        if (!gtk_widget_in_destruction(widget)) Fit(widget);
        g_object_unref(widget);
        return G_SOURCE_REMOVE;
    }, g_object_ref(w));
    return FALSE;
}
}  // namespace

void KeepInsideWorkArea(GtkWindow* window) {
    g_signal_connect(window, "configure-event", G_CALLBACK(OnConfigure), nullptr);
    g_signal_connect(window, "map-event", G_CALLBACK(OnMap), nullptr);
}

}  // namespace window
