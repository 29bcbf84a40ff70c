// Mapping between the ERP's slip data and the JSON fields of an outside slip-registration
// service: five ordered lists of entries (dataset column, service field, JSON type), built at
// library load from the data file beside this one and freed at unload.
#pragma once

#include <memory>
#include <string>

#include "platform/rtl/classes.h"
#include "platform/rtl/string_list.h"

namespace boleto {

enum TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

class TDeDadosParaJSON : public rtl::TObject {
public:
    TDeDadosParaJSON(std::string ANomeColunaDataSet, std::string ANomeColunaAPI, TJSONTipoCampo ATipoDoCampoJSon) :
        nomeColunaDataSet_(std::move(ANomeColunaDataSet)), nomeColunaAPI_(std::move(ANomeColunaAPI)),
        tipo_(ATipoDoCampoJSon) {}

    const std::string& NomeColunaDataSet() const { return nomeColunaDataSet_; }
    void SetNomeColunaDataSet(std::string v) { nomeColunaDataSet_ = std::move(v); }
    const std::string& NomeColunaAPI() const { return nomeColunaAPI_; }
    void SetNomeColunaAPI(std::string v) { nomeColunaAPI_ = std::move(v); }
    TJSONTipoCampo TipoDoCampoJSON() const { return tipo_; }
    void SetTipoDoCampoJSON(TJSONTipoCampo v) { tipo_ = v; }

private:
    std::string nomeColunaDataSet_, nomeColunaAPI_;
    TJSONTipoCampo tipo_;
};

using ListaCampos = std::unique_ptr<rtl::TStringList>;

// The five lists; each holds no list before load and after unload. Items own their entries.
extern ListaCampos ListaCamposTitulo;
extern ListaCampos ListaCamposImpressao;
extern ListaCampos ListaCamposCedente;
extern ListaCampos ListaCamposConta;
extern ListaCampos ListaCamposConvenio;

// Destroys the entries one by one (an error on one does not stop the others), leaves the variable
// holding no list, then destroys the list.
void FreeListWithObjects(ListaCampos& lista);

// Load and unload of the module: build the five lists in order / free them in the same order.
void CriarListasCampos();
void LiberarListasCampos();

// The entry of an item of one of the lists.
const TDeDadosParaJSON& EntradaCampo(const rtl::TStringList& lista, int indice);

}  // namespace boleto
