// TF_PesquisaGlobal5's handlers: Open rebuilds the query around the caller's select, the search
// replaces the filter between the marker lines and confirms a single hit at once.
#include "frame/forms/TF_PesquisaGlobal5.h"

#include "platform/rtl/exception.h"
#include "platform/ui/application.h"

extern const unsigned char frame_forms_TF_PesquisaGlobal5_form[];
extern const unsigned char frame_forms_TF_PesquisaGlobal5_lang[];

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

namespace {
using ui::Need;

// Operators in the order of ComboBox2.
const char* const kOperadores[] = {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"};
}  // namespace

namespace frame::pesquisa {
Caixa CaixaEscolhida(const ui::RadioButton* maiusculas, const ui::RadioButton* minusculas) {
    if (maiusculas->Checked()) return Caixa::Maiusculas;
    if (minusculas->Checked()) return Caixa::Minusculas;
    return Caixa::Identico;
}

void Preseleciona(ui::ComboBox* combo, int index) {
    combo->SetItemIndex(index >= 0 && index < static_cast<int>(combo->Items.size()) ? index : -1);
}
}  // namespace frame::pesquisa

TF_PesquisaGlobal5::TF_PesquisaGlobal5(ui::Component* owner) : TF_Global_Form5(owner) {
    Bind("FormShow", [this](ui::Component* s) { FormShow(s); });
    Bind("B_LocalizaClick", [this](ui::Component* s) { B_LocalizaClick(s); });
    Bind("B_OKClick", [this](ui::Component* s) { B_OKClick(s); });
    Bind("B_CancelaClick", [this](ui::Component* s) { B_CancelaClick(s); });
    Bind("Pesquisar1Click", [this](ui::Component* s) { Pesquisar1Click(s); });
    Bind("OK1Click", [this](ui::Component* s) { OK1Click(s); });
    Bind("Cancela1Click", [this](ui::Component* s) { Cancela1Click(s); });
    Bind("Localizar1Click", [this](ui::Component* s) { Localizar1Click(s); });
    Bind("Word_SearchChange", [this](ui::Component* s) { Word_SearchChange(s); });
    BindKey("Word_SearchKeyDown", [this](ui::Component* s, ui::Key& k, unsigned sh) { Word_SearchKeyDown(s, k, sh); });
    Bind("DBGrid1DblClick", [this](ui::Component* s) { DBGrid1DblClick(s); });
    BindTitleClick("DBGrid1TitleClick", [this](ui::GridColumn* c) { DBGrid1TitleClick(c); });
    frame::LoadLayer(*this, *siLang, frame_forms_TF_PesquisaGlobal5_form, frame_forms_TF_PesquisaGlobal5_lang);
    Name = "F_PesquisaGlobal5";
    B_OK = Need<ui::SpeedButton>(*this, "B_OK");
    B_Cancela = Need<ui::SpeedButton>(*this, "B_Cancela");
    B_Localiza = Need<ui::SpeedButton>(*this, "B_Localiza");
    B_Tabela = Need<ui::SpeedButton>(*this, "B_Tabela");
    Panel1 = Need<ui::Panel>(*this, "Panel1");
    ComboBox1 = Need<ui::ComboBox>(*this, "ComboBox1");
    ComboBox2 = Need<ui::ComboBox>(*this, "ComboBox2");
    Word_Search = Need<ui::Edit>(*this, "Word_Search");
    RadioMaiuscula = Need<ui::RadioButton>(*this, "RadioMaiuscula");
    RadioMinuscula = Need<ui::RadioButton>(*this, "RadioMinuscula");
    RadioIdentico = Need<ui::RadioButton>(*this, "RadioIdentico");
    DBGrid1 = Need<ui::DBGrid>(*this, "DBGrid1");
    DataSource1 = Need<ui::DataSource>(*this, "DataSource1");
    Query = Need<ui::QueryComponent>(*this, "Query");
    PopupMenu1 = Need<ui::PopupMenu>(*this, "PopupMenu1");
    PopupMenu2 = Need<ui::PopupMenu>(*this, "PopupMenu2");
    Pesquisar1 = Need<ui::MenuItem>(*this, "Pesquisar1");
    OK1 = Need<ui::MenuItem>(*this, "OK1");
    Cancela1 = Need<ui::MenuItem>(*this, "Cancela1");
    Localizar1 = Need<ui::MenuItem>(*this, "Localizar1");
    Query->Query().AfterOpen = [this](db::Query& q) { QueryAfterOpen(q); };
}

rtl::Variant TF_PesquisaGlobal5::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                      pgStyle Style, const std::string& OrderField) {
    // The query is closed again however the look-up ends.
    struct Fecha {
        ui::QueryComponent* q;
        ~Fecha() { q->Close(); }
    } fecha{Query};
    rtl::Variant result = rtl::Variant::Null();
    if (Abre(SQL, DefaultField, DefaultOperator, Style, OrderField) == ui::mrOk && Query->Query().Active() &&
        !Query->Query().IsEmpty())
        result = Query->Query().Fields(ResultField - 1).AsVariant();
    return result;
}

int TF_PesquisaGlobal5::Abre(const std::string& SQL, int DefaultField, int DefaultOperator, pgStyle Style,
                             const std::string& OrderField) {
    Query->Close();
    db::SqlLines& sql = Query->Query().SQL();
    sql.Clear();
    sql.Add("SELECT * FROM (");
    sql.Add(SQL);
    sql.Add(")");
    sql.Add(frame::pesquisa::kMarcaWhere);
    sql.Add(frame::pesquisa::kMarcaOrderBy);
    std::string ordem = frame::pesquisa::Apara(OrderField);
    if (!ordem.empty()) sql.Add("ORDER BY " + frame::pesquisa::Aspas(ordem));
    Query->Open();
    campos_ = frame::pesquisa::NomesCampos(Query->Query());
    // A quoted name that is no column would sort by a constant without a word from the database.
    if (!ordem.empty()) frame::pesquisa::CampoDaLista(campos_, ordem);

    if (Style == pgWordSearch) {
        B_Localiza->SetVisible(true);
        Panel1->SetVisible(true);
        Pesquisar1->Enabled = true;
        ComboBox1->Items = campos_;
        frame::pesquisa::Preseleciona(ComboBox1, DefaultField - 1);
        // The preselection counts ROWID; removing it afterwards keeps the same entry chosen.
        for (size_t i = 0; i < ComboBox1->Items.size(); ++i) {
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

    return ShowModal();
}

void TF_PesquisaGlobal5::FormShow(ui::Component*) {
    if (wordSearch_) {
        FocusControl(Word_Search);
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
    int op = ComboBox2->ItemIndex();
    if (op < 0 || op >= static_cast<int>(std::size(kOperadores))) throw rtl::Exception("Selecione o operador da pesquisa.");
    std::string campo = frame::pesquisa::CampoDaLista(campos_, ComboBox1->Text());
    frame::pesquisa::AplicaFiltro(Query->Query(), campo, frame::pesquisa::CaixaEscolhida(RadioMaiuscula, RadioMinuscula),
                                  kOperadores[op], Word_Search->Text());
    Query->Open();
    int hits = frame::pesquisa::ContaAteDois(Query->Query());
    if (hits >= 2) rtl::Abort();
    if (hits == 1) AcertoUnico();
}

void TF_PesquisaGlobal5::B_OKClick(ui::Component*) { SetModalResult(ui::mrOk); }

void TF_PesquisaGlobal5::B_CancelaClick(ui::Component*) { SetModalResult(ui::mrCancel); }

void TF_PesquisaGlobal5::Localizar1Click(ui::Component* sender) {
    // Several hits end the search silently; the user then picks one in the grid.
    try {
        B_LocalizaClick(sender);
    } catch (const rtl::EAbort&) {
        FocusControl(DBGrid1);
        throw;
    }
    FocusControl(DBGrid1);
}

void TF_PesquisaGlobal5::Word_SearchChange(ui::Component*) { B_Localiza->SetEnabled(!Word_Search->Text().empty()); }

void TF_PesquisaGlobal5::Word_SearchKeyDown(ui::Component* sender, ui::Key& key, unsigned) {
    // Enter reaches the box only when its menu does not take it first.
    if (key != ui::vk::Return) return;
    key = 0;
    Localizar1Click(sender);
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(ui::GridColumn* Column) {
    ui::CursorGuard hourglass(ui::crHourGlass);
    std::string campo = frame::pesquisa::CampoDaLista(frame::pesquisa::NomesCampos(Query->Query()), Column->FieldName);
    frame::pesquisa::AplicaOrdem(Query->Query(), campo);
    Query->Open();
}
