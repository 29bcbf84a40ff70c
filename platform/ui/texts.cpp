// The table of our windows' texts in the three languages (see texts.h).
#include "platform/ui/texts.h"

#include "platform/ui/application.h"

namespace ui {

namespace {
// One text in the three languages; a lookup finds its row by the Portuguese text.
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
    {"Páginas montadas: ", "Páginas montadas: ", "Pages built: "},
    {"Registros processados: %1 de %2", "Registros procesados: %1 de %2", "Records processed: %1 of %2"},
};

}  // namespace

// An out-of-range setting, such as 0 or 4, reads as 1, Portuguese.
int TextLanguage() {
    const int l = App().Language;
    return l >= 1 && l <= 3 ? l : 1;
}

// Portuguese returns the text untouched; otherwise the table is searched for an exact match of the
// whole string, and a text with any difference, even a trailing blank, comes back as given.
std::string Tr(const std::string& pt) {
    const int l = TextLanguage();
    if (l == 1) return pt;
    for (const Row& r : kTexts)
        if (pt == r.pt) return l == 2 ? r.es : r.en;
    return pt;
}

// The text is translated before the marks are filled, so the values follow the translated order:
// "Registros processados: %1 de %2" with {"5", "10"} reads "Records processed: 5 of 10" in
// English.
std::string Tr(const std::string& pt, std::initializer_list<std::string> values) {
    std::string out = Tr(pt);
    int n = 0;
    for (const std::string& v : values) {
        const std::string mark = "%" + std::to_string(++n);
        // Only the first occurrence of each mark is filled; a value without a mark is dropped.
        if (const size_t at = out.find(mark); at != std::string::npos) out.replace(at, mark.size(), v);
    }
    return out;
}

}  // namespace ui
