// Builds and frees the five field-mapping lists from the embedded table.
#include "boleto/mapping/dedadosparajson.h"

#include <string_view>

#include "platform/rtl/exception.h"

// The embedded table comes as raw bytes plus a separate length, so it is read as a sized view and
// never as a null-terminated text.
extern const unsigned char boleto_campos_json_tsv[];
extern const unsigned long boleto_campos_json_tsv_size;

namespace boleto {

// Each list holds no list until CriarListasCampos reaches the first table row that names it.
ListaCampos ListaCamposTitulo;
ListaCampos ListaCamposImpressao;
ListaCampos ListaCamposCedente;
ListaCampos ListaCamposConta;
ListaCampos ListaCamposConvenio;

namespace {

// The type is the name's position in kTipos, so that array must keep the enum's order; "tpDate" is
// at index 4 and becomes tpDate. An unknown name throws and stops the load.
TJSONTipoCampo TipoDe(std::string_view nome) {
    static constexpr std::string_view kTipos[] = {"tpString", "tpNumeric", "tpInteger", "tpBoolean",
                                                  "tpDate",   "tpDateTime", "tpMoney"};
    for (std::size_t i = 0; i < std::size(kTipos); ++i)
        if (kTipos[i] == nome) return static_cast<TJSONTipoCampo>(i);
    throw rtl::Exception("Tipo de campo JSON desconhecido: " + std::string(nome));
}

// Turns a row's first column into the global list it fills; any other name gives null.
ListaCampos* VariavelDe(std::string_view nome) {
    if (nome == "ListaCamposTitulo") return &ListaCamposTitulo;
    if (nome == "ListaCamposImpressao") return &ListaCamposImpressao;
    if (nome == "ListaCamposCedente") return &ListaCamposCedente;
    if (nome == "ListaCamposConta") return &ListaCamposConta;
    if (nome == "ListaCamposConvenio") return &ListaCamposConvenio;
    return nullptr;
}

}  // namespace

void FreeListWithObjects(ListaCampos& lista) {
    // A list never built, or already freed, is left alone.
    if (!lista) return;
    for (int i = 0; i < lista->Count(); ++i) {
        try {
            lista->ExtractObject(i).reset();
        } catch (...) {
            // One damaged entry must not keep the others from being freed.
        }
    }
    // The list is moved out first, so the global already holds no list while the list is
    // destroyed.
    std::unique_ptr<rtl::TStringList> l = std::move(lista);
    lista = nullptr;
    l.reset();
}

void CriarListasCampos() {
    if (ListaCamposTitulo) return;  // already built: a second load call adds nothing
    // The table is in list order, so each list is made and filled before the next one.
    std::string_view texto(reinterpret_cast<const char*>(boleto_campos_json_tsv), boleto_campos_json_tsv_size);
    while (!texto.empty()) {
        const std::size_t fim = texto.find('\n');
        std::string_view linha = texto.substr(0, fim);
        // A last line without a newline makes find return npos, and the loop ends after that line.
        texto = fim == std::string_view::npos ? std::string_view() : texto.substr(fim + 1);
        if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
        if (linha.empty() || linha.front() == '#') continue;
        // A row's five tab-separated columns are the list name, the item text, the dataset column,
        // the service field and the type name. A row with fewer tabs leaves the missing columns
        // empty, so TipoDe throws on the empty type. Text past a fifth tab is dropped.
        std::string_view col[5];
        for (int k = 0; k < 5; ++k) {
            const std::size_t tab = linha.find('\t');
            col[k] = linha.substr(0, tab);
            linha = tab == std::string_view::npos ? std::string_view() : linha.substr(tab + 1);
        }
        ListaCampos* v = VariavelDe(col[0]);
        if (!v) throw rtl::Exception("Lista de campos desconhecida: " + std::string(col[0]));
        if (!*v) *v = std::make_unique<rtl::TStringList>();
        (*v)->AddObject(std::string(col[1]),
                        std::make_unique<TDeDadosParaJSON>(std::string(col[2]), std::string(col[3]), TipoDe(col[4])));
    }
}

void LiberarListasCampos() {
    FreeListWithObjects(ListaCamposTitulo);
    FreeListWithObjects(ListaCamposImpressao);
    FreeListWithObjects(ListaCamposCedente);
    FreeListWithObjects(ListaCamposConta);
    FreeListWithObjects(ListaCamposConvenio);
}

// An item whose object is of another class makes the reference cast throw std::bad_cast.
const TDeDadosParaJSON& EntradaCampo(const rtl::TStringList& lista, int indice) {
    return dynamic_cast<const TDeDadosParaJSON&>(*lista.Objects(indice));
}

}  // namespace boleto
