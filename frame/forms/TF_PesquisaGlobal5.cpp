// TF_PesquisaGlobal5's handlers: Open rebuilds the query around the caller's select, the search
// replaces the filter between the marker lines and confirms a single hit at once.
#include "frame/forms/TF_PesquisaGlobal5.h"

#include "platform/rtl/exception.h"
#include "platform/ui/application.h"

extern const unsigned char frame_forms_TF_PesquisaGlobal5_form[];
extern const unsigned char frame_forms_TF_PesquisaGlobal5_lang[];

// Stays null until the instance is created.
TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(ui::Component* owner) : TF_PesquisaPalavra(owner) {
    Bind("FormShow", [this](ui::Component* s) { FormShow(s); });
    Bind("B_LocalizaClick", [this](ui::Component* s) { B_LocalizaClick(s); });
    Bind("Pesquisar1Click", [this](ui::Component* s) { Pesquisar1Click(s); });
    Bind("OK1Click", [this](ui::Component* s) { OK1Click(s); });
    Bind("Cancela1Click", [this](ui::Component* s) { Cancela1Click(s); });
    Bind("Localizar1Click", [this](ui::Component* s) { Localizar1Click(s); });
    Bind("Word_SearchChange", [this](ui::Component* s) { Word_SearchChange(s); });
    BindKey("Word_SearchKeyDown", [this](ui::Component* s, ui::Key& k, unsigned sh) { Word_SearchKeyDown(s, k, sh); });
    Bind("DBGrid1DblClick", [this](ui::Component* s) { DBGrid1DblClick(s); });
    BindTitleClick("DBGrid1TitleClick", [this](ui::GridColumn* c) { DBGrid1TitleClick(c); });
    CarregaFormulario(frame_forms_TF_PesquisaGlobal5_form, frame_forms_TF_PesquisaGlobal5_lang, "F_PesquisaGlobal5");
    TF_PesquisaGlobal5_Members::BindMembers(*this);
    // AfterOpen is set once the form and members are bound. It runs on every open of this query,
    // including those made by searches and title sorts.
    Query->Query().AfterOpen = [this](db::Query& q) { QueryAfterOpen(q); };
}

rtl::Variant TF_PesquisaGlobal5::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                      pgStyle Style, const std::string& OrderField, const VinculosPesquisa& binds) {
    // fecha lives until CampoEscolhido has read the chosen row.
    FechaConsulta fecha{Query};
    return CampoEscolhido(Abre(SQL, DefaultField, DefaultOperator, Style, OrderField, binds), ResultField);
}

int TF_PesquisaGlobal5::Abre(const std::string& SQL, int DefaultField, int DefaultOperator, pgStyle Style,
                             const std::string& OrderField, const VinculosPesquisa& binds) {
    Query->Close();
    db::SqlLines& sql = Query->Query().SQL();
    sql.Clear();
    // Example: SQL "select cod, nome from cli" with OrderField " NOME " gives the lines SELECT *
    // FROM (, the select, ), the WHERE marker, the ORDER BY marker, and ORDER BY with NOME quoted.
    sql.Add("SELECT * FROM (");
    sql.Add(SQL);
    sql.Add(")");
    sql.Add(frame::pesquisa::kMarcaWhere);
    sql.Add(frame::pesquisa::kMarcaOrderBy);
    std::string ordem = frame::pesquisa::Apara(OrderField);
    if (!ordem.empty()) sql.Add("ORDER BY " + frame::pesquisa::Aspas(ordem));
    // The caller's values are set before the first open, and the header states they stay bound for
    // later filters and sorts.
    for (const auto& [nome, valor] : binds) Query->Query().ParamByName(nome).SetAsVariant(valor);
    Query->Open();
    campos_ = frame::pesquisa::NomesCampos(Query->Query());
    // A quoted name that is no column would sort by a constant without a word from the database.
    if (!ordem.empty()) frame::pesquisa::CampoDaLista(campos_, ordem);
    AjustaColunas(*DBGrid1);

    if (Style == pgWordSearch) {
        B_Localiza->SetVisible(true);
        Panel1->SetVisible(true);
        Pesquisar1->Enabled = true;
        ComboBox1->Items = campos_;
        frame::pesquisa::Preseleciona(ComboBox1, DefaultField - 1);
        // The preselection counts ROWID; removing it afterwards keeps the same entry chosen.
        for (size_t i = 0; i < ComboBox1->Items.size(); ++i) {
            // Example: items ROWID, COD, NOME with DefaultField 2 select COD at index 1; removing
            // ROWID at 0 moves the selection to 0, which is still COD. DefaultField 1 selects
            // ROWID itself, which leaves nothing chosen. Only the first ROWID, in any letter case,
            // is removed.
            if (frame::pesquisa::Maiusculas(ComboBox1->Items[i]) != "ROWID") continue;
            int sel = ComboBox1->ItemIndex();
            ComboBox1->Items.erase(ComboBox1->Items.begin() + static_cast<long>(i));
            int idx = static_cast<int>(i);
            ComboBox1->SetItemIndex(sel == idx ? -1 : sel > idx ? sel - 1 : sel);
            break;
        }
        frame::pesquisa::Preseleciona(ComboBox2, DefaultOperator - 1);
        wordSearch_ = true;
    } else {
        B_Localiza->SetVisible(false);
        Panel1->SetVisible(false);
        Pesquisar1->Enabled = false;
        wordSearch_ = false;
    }

    // wordSearch_ is set in both branches before ShowModal, because FormShow reads it to choose
    // where focus goes.
    return ShowModal();
}

void TF_PesquisaGlobal5::FormShow(ui::Component*) {
    if (wordSearch_) {
        FocusControl(Word_Search);
        // The previous word stays in the box, selected whole.
        Word_Search->SelectAll();
    } else {
        FocusControl(DBGrid1);
    }
}

void TF_PesquisaGlobal5::QueryAfterOpen(db::Query& dataSet) {
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (frame::pesquisa::Maiusculas(dataSet.Fields(i).FieldName()) == "ROWID") dataSet.Fields(i).Visible = false;
}

void TF_PesquisaGlobal5::B_LocalizaClick(ui::Component*) {
    ui::CursorGuard hourglass(ui::crHourGlass);
    AplicaPesquisa(frame::pesquisa::kOperadores, std::size(frame::pesquisa::kOperadores));
    Query->Open();
    // Counting stops at two. Two or more rows end the handler through rtl::Abort with the list
    // left to choose from; exactly one goes to AcertoUnico, which by default clicks B_OK; none
    // does nothing more.
    int hits = frame::pesquisa::ContaAteDois(Query->Query());
    if (hits >= 2) rtl::Abort();
    if (hits == 1) AcertoUnico();
}

void TF_PesquisaGlobal5::Localizar1Click(ui::Component* sender) {
    // The search is handed to PesquisaEFocaGrade as a callback, together with the grid.
    PesquisaEFocaGrade(DBGrid1, [this, sender] { B_LocalizaClick(sender); });
}

// B_Localiza stays disabled while the box is empty.
void TF_PesquisaGlobal5::Word_SearchChange(ui::Component*) { B_Localiza->SetEnabled(!Word_Search->Text().empty()); }

void TF_PesquisaGlobal5::Word_SearchKeyDown(ui::Component* sender, ui::Key& key, unsigned) {
    // EnterPesquisa gets the key and takes Localizar1Click as its action.
    EnterPesquisa(key, [this, sender] { Localizar1Click(sender); });
}
