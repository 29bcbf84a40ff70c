// TF_PesquisaGlobal2's handlers: the search of TF_PesquisaGlobal5 without its shortcuts.
#include "frame/forms/TF_PesquisaGlobal2.h"

#include "platform/rtl/exception.h"
#include "platform/ui/application.h"

extern const unsigned char frame_forms_TF_PesquisaGlobal2_form[];
extern const unsigned char frame_forms_TF_PesquisaGlobal2_lang[];

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

namespace {
using ui::Need;

// This dialog's own operator order.
const char* const kOperadores[] = {"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"};
}  // namespace

TF_PesquisaGlobal2::TF_PesquisaGlobal2(ui::Component* owner) : TF_Global_Form5(owner) {
    Bind("FormShow", [this](ui::Component* s) { FormShow(s); });
    Bind("B_PesquisaClick", [this](ui::Component* s) { B_PesquisaClick(s); });
    Bind("B_OKClick", [this](ui::Component* s) { B_OKClick(s); });
    Bind("B_CancelaClick", [this](ui::Component* s) { B_CancelaClick(s); });
    Bind("Localizar1Click", [this](ui::Component* s) { Localizar1Click(s); });
    BindKey("DBGrid1KeyDown", [this](ui::Component* s, ui::Key& k, unsigned sh) { DBGrid1KeyDown(s, k, sh); });
    Bind("DBGrid1DblClick", [this](ui::Component* s) { DBGrid1DblClick(s); });
    BindTitleClick("DBGrid1TitleClick", [this](ui::GridColumn* c) { DBGrid1TitleClick(c); });
    frame::LoadLayer(*this, *siLang, frame_forms_TF_PesquisaGlobal2_form, frame_forms_TF_PesquisaGlobal2_lang);
    Name = "F_PesquisaGlobal2";
    B_OK = Need<ui::SpeedButton>(*this, "B_OK");
    B_Cancela = Need<ui::SpeedButton>(*this, "B_Cancela");
    B_Pesquisa = Need<ui::SpeedButton>(*this, "B_Pesquisa");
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
}

rtl::Variant TF_PesquisaGlobal2::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                      pgStyle Style) {
    struct Fecha {
        ui::QueryComponent* q;
        ~Fecha() { q->Close(); }
    } fecha{Query};
    Query->Close();
    Query->Query().SQL().SetText("SELECT * FROM (\n" + SQL + "\n)\n" + frame::pesquisa::kMarcaWhere + "\n" +
                                 frame::pesquisa::kMarcaOrderBy);
    Query->Open();
    campos_ = frame::pesquisa::NomesCampos(Query->Query());
    wordSearch_ = Style == pgWordSearch;
    Panel1->SetVisible(wordSearch_);
    B_Pesquisa->SetVisible(wordSearch_);
    Pesquisar1->Enabled = wordSearch_;
    if (wordSearch_) {
        ComboBox1->Items = campos_;
        frame::pesquisa::Preseleciona(ComboBox1, DefaultField - 1);
        frame::pesquisa::Preseleciona(ComboBox2, DefaultOperator - 1);
    }
    rtl::Variant result = rtl::Variant::Null();
    if (ShowModal() == ui::mrOk && Query->Query().Active() && !Query->Query().IsEmpty())
        result = Query->Query().Fields(ResultField - 1).AsVariant();
    return result;
}

void TF_PesquisaGlobal2::FormShow(ui::Component*) {
    if (Word_Search->CanFocus()) FocusControl(Word_Search);
}

void TF_PesquisaGlobal2::B_PesquisaClick(ui::Component*) {
    ui::CursorGuard hourglass(ui::crHourGlass);
    int op = ComboBox2->ItemIndex();
    if (op < 0 || op >= static_cast<int>(std::size(kOperadores))) throw rtl::Exception("Selecione o operador da pesquisa.");
    std::string campo = frame::pesquisa::CampoDaLista(campos_, ComboBox1->Text());
    frame::pesquisa::AplicaFiltro(Query->Query(), campo, frame::pesquisa::CaixaEscolhida(RadioMaiuscula, RadioMinuscula),
                                  kOperadores[op], Word_Search->Text());
    Query->Open();
}

void TF_PesquisaGlobal2::Localizar1Click(ui::Component* sender) {
    B_PesquisaClick(sender);
    FocusControl(DBGrid1);
}

void TF_PesquisaGlobal2::DBGrid1KeyDown(ui::Component* sender, ui::Key& key, unsigned) {
    if (key == ui::vk::Return) {
        key = 0;
        B_OKClick(sender);
    }
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(ui::GridColumn* Column) {
    ui::CursorGuard hourglass(ui::crHourGlass);
    std::string campo = frame::pesquisa::CampoDaLista(frame::pesquisa::NomesCampos(Query->Query()), Column->FieldName);
    frame::pesquisa::AplicaOrdem(Query->Query(), campo);
    Query->Open();
}
