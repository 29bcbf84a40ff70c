// The ascending/descending column sort of a grid over a query, by rewriting its WHERE and ORDER BY.
#include "frame/forms/OrdenaGridPorColuna.h"

#include <string>
#include <vector>

#include "frame/forms/pesquisa_filtro.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/services.h"

namespace frame {

namespace {
// The keyword must already be in lower case, since only the text is lowered; the first match
// anywhere in the text is returned, or npos.
size_t Acha(const std::string& texto, const std::string& palavra) {
    return pesquisa::Minusculas(texto).find(palavra);
}
std::string SemQuebraFinal(std::string s) {
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}
}  // namespace

void OrdenaGridPorColuna(ui::DBGrid* grid, ui::GridColumn* column) {
    ui::CursorGuard hourglass(ui::crHourGlass);
    // A click does nothing when any link from grid to column to dataset is missing.
    if (!grid || !column || !grid->DataSource || !grid->DataSource->DataSet) return;
    ui::QueryComponent& qc = *grid->DataSource->DataSet;
    db::Query& q = qc.Query();
    // Only a column of the query's own can be sorted by.
    std::string campo = pesquisa::CampoDaLista(pesquisa::NomesCampos(q), column->FieldName);

    const std::string t = q.SQL().Text();
    std::vector<std::pair<std::string, rtl::Variant>> params;
    // The parameter values in force are saved by name before the text changes, and troca puts them
    // back after each SetText; a name that the new text no longer has is skipped.
    for (int i = 0; i < q.ParamCount(); ++i) params.emplace_back(q.Params(i).Name(), q.Params(i).Value());

    size_t where = Acha(t, "where"), order = Acha(t, "order by");
    std::string cabeca, filtro, ordem;
    if (where != std::string::npos) {
        cabeca = t.substr(0, where);
        size_t fim = order != std::string::npos && order > where ? order : std::string::npos;
        // The +6 and +9 step past "where" or "order by" and the one character after it; the filter
        // runs up to ORDER BY when that comes later, and otherwise to the end of the text.
        filtro = fim == std::string::npos ? SemQuebraFinal(t.substr(where + 6)) : t.substr(where + 6, fim - where - 6);
    } else {
        cabeca = order != std::string::npos ? t.substr(0, order) : SemQuebraFinal(t);
    }
    if (order != std::string::npos) ordem = SemQuebraFinal(t.substr(order + 9));

    std::string novo = cabeca;
    if (where != std::string::npos) novo += " where " + pesquisa::Apara(filtro);
    std::string aspas = pesquisa::Aspas(campo);
    std::string direcao = t.find(" order by " + aspas + " ASC /* ORDER ASC */") != std::string::npos
                              ? " DESC /* ORDER DESC */"
                              : " ASC /* ORDER ASC */";
    // When the old ORDER BY clause is exactly the bare quoted column, as a plain ORDER BY line
    // leaves it, the new text gets no ORDER BY at all.
    if (ordem != aspas) novo += " order by " + aspas + direcao;

    auto troca = [&](const std::string& texto) {
        qc.Close();
        q.SQL().SetText(texto);
        for (auto& [nome, valor] : params)
            if (db::Param* p = q.FindParam(nome)) p->SetAsVariant(valor);
        qc.Open();
    };
    // If the new text fails, the user sees the message, the old text without its final newline is
    // reopened with the saved values, and the abort ends the handler.
    try {
        troca(novo);
    } catch (const std::exception&) {
        ui::MessageDlg("Erro no filtro!", ui::MsgKind::Error, ui::mbOK);
        troca(SemQuebraFinal(t));
        rtl::Abort();
    }
}

}  // namespace frame
