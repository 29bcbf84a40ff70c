// The toolkit's language following the run's (see texts.h).
#include "platform/window/texts.h"

#include <glib.h>

#include <clocale>

#include "platform/ui/texts.h"

namespace window {

void FollowLanguage() {
    static int applied = 0;
    const int l = ui::TextLanguage();
    if (applied == l) return;
    applied = l;
    static const char* const kLocales[3][2] = {
        {"pt_BR.UTF-8", "pt_BR.utf8"}, {"es_ES.UTF-8", "es_ES.utf8"}, {"en_US.UTF-8", "en_US.utf8"}};
    static const char* const kCatalogues[3] = {"pt_BR", "es", "en"};
    bool found = false;
    for (const char* name : kLocales[l - 1])
        if (std::setlocale(LC_MESSAGES, name)) {
            found = true;
            break;
        }
    // Without that locale on the machine the catalogues are still found by name, which the C
    // library reads under any locale but the plain C one.
    if (!found) std::setlocale(LC_MESSAGES, "C.UTF-8");
    g_setenv("LANGUAGE", kCatalogues[l - 1], TRUE);
}

std::string ToolkitText(const char* text) {
    FollowLanguage();
    return g_dgettext("gtk30", text);
}

}  // namespace window
