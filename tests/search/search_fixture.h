// The look-up dialogs' test bed: the shared seeded database, a few customers of our own whose names hold quotes, wildcards and
// accents, and a user that plays a script inside the modal dialog and then notes what the grid shows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/engine.h"
#include "platform/db/query.h"
#include "platform/rtl/string_list.h"
#include "platform/ui/grid.h"
#include "tests/support/seeded_db.h"

// The items of a dialog's result list, in order; none for no list.
inline std::vector<std::string> Itens(const std::unique_ptr<rtl::TStringList>& l) {
    std::vector<std::string> out;
    for (int i = 0; l && i < l->Count(); ++i) out.push_back((*l)[i]);
    return out;
}

// Plays its script inside the modal dialog, lets `look` read the form, and cancels the dialog
// when the script did not close it.
class DialogUser : public ui::ScriptedUser {
public:
    explicit DialogUser(const std::string& script) : ui::ScriptedUser(script) { Attach(); }
    void RunModal(ui::Form& form) override {
        ++modals;
        RunAll();
        if (look) look(form);
        if (form.ModalResult() == ui::mrNone) form.SetModalResult(ui::mrCancel);
    }
    std::function<void(ui::Form&)> look;
    int modals = 0;
};

class SearchTest : public SeededDbTest {
protected:
    static void SetUpTestSuite() { CreateSeededDb("search"); }

    void SetUp() override {
        SeededDbTest::SetUp();
        struct Cliente {
            int codigo;
            const char* razao;
            const char* cidade;
            int ativo;
        };
        for (const Cliente& c : std::initializer_list<Cliente>{
                 {900001, "D'ÁVILA COMÉRCIO LTDA", "Ouro Preto", 1},
                 {900002, "Padaria São João", "São Paulo", 1},
                 {900003, "100% NATURAL ALIMENTOS", "Curitiba", 1},
                 {900004, "LOJA_CENTRAL", "Recife", 0},
                 {900005, "LOJA CENTRAL", "Recife", 1},
                 {900006, "ÁGUA LIMPA SA", "Belém", 1},
                 {900007, "água viva me", "Natal", 0},
             })
            conn->Execute(
                "INSERT INTO DRAVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE, ATIVO) VALUES (:c, :r, :cid, :a)",
                {{"c", rtl::Variant(c.codigo)}, {"r", rtl::Variant(c.razao)}, {"cid", rtl::Variant(c.cidade)},
                 {"a", rtl::Variant(c.ativo)}});
    }

    // Rows changed on this connection so far (inserts, updates and deletes of every table).
    int64_t Changes() { return conn->GetEngine().TotalChanges(); }

    // The values of one field over every row of an open query, in row order.
    static std::vector<std::string> Column(db::Query& q, const std::string& field) {
        std::vector<std::string> out;
        if (!q.Active()) return out;
        int saved = q.RecNo();
        for (q.First(); !q.Eof(); q.Next()) out.push_back(q.FieldByName(field).AsString());
        if (saved > 0) q.MoveTo(saved);
        return out;
    }
};

// The select of our own customers, as a caller hands it to a dialog.
inline const char* kClientesTeste =
    "SELECT CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE FROM DRAVO_FIN.CLIENTE WHERE CODIGO_CLIENTE >= 900000";
