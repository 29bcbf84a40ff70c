// The desktop's clipboard, beep and printer list (see desktop_services.h).
#include "platform/window/desktop_services.h"

#include <gtk/gtk.h>

#include "platform/report/printer.h"

namespace window {

// gtk_clipboard_wait_for_text runs a nested main loop until the clipboard's owner answers; a NULL
// answer (no text on the clipboard) becomes the empty string, and g_free accepts that NULL.
std::string DesktopClipboard::GetText() {
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gchar* text = gtk_clipboard_wait_for_text(cb);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

void DesktopClipboard::SetText(const std::string& text) {
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(cb, text.c_str(), static_cast<gint>(text.size()));
    // The text stays on the desktop's clipboard after the library is unloaded.
    gtk_clipboard_set_can_store(cb, nullptr, 0);
    gtk_clipboard_store(cb);
}

void DesktopSound::Beep() {
    if (GdkDisplay* d = gdk_display_get_default()) gdk_display_beep(d);
}

std::vector<std::string> SystemPrinters::Names() { return report::Printers(); }

int SystemPrinters::DefaultIndex() { return report::DefaultPrinterIndex(); }

// Each of these four slots gets a new object, and the one it held before is destroyed by the
// unique_ptr assignment; any other member of services stays as it was.
void InstallDesktopServices(ui::Services& services) {
    services.clipboard = std::make_unique<DesktopClipboard>();
    services.sound = std::make_unique<DesktopSound>();
    services.printers = std::make_unique<SystemPrinters>();
    services.opener = std::make_unique<ui::DesktopOpener>();
}

}  // namespace window
