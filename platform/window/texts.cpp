// The window texts' table and the toolkit's language (see texts.h).
#include "platform/window/texts.h"

#include <glib.h>

#include <clocale>

#include "platform/ui/application.h"

namespace window {

namespace {
struct Row {
    const char* pt;
    const char* es;
    const char* en;
};
// Portuguese, Spanish, English; the accelerator marks stay on a letter of each word.
const Row kTexts[] = {
    {"Aviso", "Aviso", "Warning"},
    {"Informação", "Información", "Information"},
    {"Erro", "Error", "Error"},
    {"Confirmação", "Confirmación", "Confirmation"},
    {"&Sim", "&Sí", "&Yes"},
    {"&Não", "&No", "&No"},
    {"Cancelar", "Cancelar", "Cancel"},
    {"&Anular", "&Anular", "&Abort"},
    {"&Repetir", "&Reintentar", "&Retry"},
    {"&Ignorar", "&Ignorar", "&Ignore"},
    {"Imprimir", "Imprimir", "Print"},
    {"Impre&ssora:", "Impre&sora:", "Print&er:"},
    {"Páginas", "Páginas", "Pages"},
    {"&Todas", "&Todas", "&All"},
    {"&Intervalo", "&Intervalo", "&Range"},
    {"&De:", "&Desde:", "&From:"},
    {"A&té:", "&Hasta:", "&To:"},
    {"Nº de &cópias:", "Nº de &copias:", "&Copies:"},
    {"Escolha uma impressora.", "Elija una impresora.", "Choose a printer."},
    {"O número de cópias vai de 1 a 999.", "El número de copias va de 1 a 999.", "Copies go from 1 to 999."},
    {"Intervalo de páginas inválido", "Intervalo de páginas no válido", "Invalid page range"},
    {"de", "de", "from"},
    {"a", "a", "to"},
    {"Salvar como", "Guardar como", "Save as"},
    {"Processando", "Procesando", "Processing"},
    {"Registros lidos: ", "Registros leídos: ", "Records read: "},
    {"Consultando o banco de dados", "Consultando la base de datos", "Querying the database"},
};

int Language() {
    const int l = ui::App().Language;
    return l >= 1 && l <= 3 ? l : 1;
}
}  // namespace

std::string Tr(const std::string& pt) {
    const int l = Language();
    if (l == 1) return pt;
    for (const Row& r : kTexts)
        if (pt == r.pt) return l == 2 ? r.es : r.en;
    return pt;
}

void FollowLanguage() {
    static int applied = 0;
    const int l = Language();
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
