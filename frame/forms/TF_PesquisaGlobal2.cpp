// TF_PesquisaGlobal2's handlers: the search of TF_PesquisaGlobal5 without its shortcuts.
#include "frame/forms/TF_PesquisaGlobal2.h"

#include "platform/rtl/exception.h"
#include "platform/ui/application.h"

extern const unsigned char frame_forms_TF_PesquisaGlobal2_form[];
extern const unsigned char frame_forms_TF_PesquisaGlobal2_lang[];

// Stays null until the instance is created.
TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

namespace {
// This dialog's own operator order.
const char* const kOperadores[] = {"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"};
}  // namespace

// Word_SearchChange is not among the registered handlers, so typing never disables B_Pesquisa.
TF_PesquisaGlobal2::TF_PesquisaGlobal2(ui::Component* owner) : TF_PesquisaPalavra(owner) {
    Bind("FormShow", [this](ui::Component* s) { FormShow(s); });
    Bind("B_PesquisaClick", [this](ui::Component* s) { B_PesquisaClick(s); });
    Bind("Localizar1Click", [this](ui::Component* s) { Localizar1Click(s); });
    BindKey("DBGrid1KeyDown", [this](ui::Component* s, ui::Key& k, unsigned sh) { DBGrid1KeyDown(s, k, sh); });
    Bind("DBGrid1DblClick", [this](ui::Component* s) { DBGrid1DblClick(s); });
    BindTitleClick("DBGrid1TitleClick", [this](ui::GridColumn* c) { DBGrid1TitleClick(c); });
    CarregaFormulario(frame_forms_TF_PesquisaGlobal2_form, frame_forms_TF_PesquisaGlobal2_lang, "F_PesquisaGlobal2");
    TF_PesquisaGlobal2_Members::BindMembers(*this);
}

rtl::Variant TF_PesquisaGlobal2::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                      pgStyle Style) {
    FechaConsulta fecha{Query};
    Query->Close();
    // The caller's select is wrapped as a subquery and followed by the two marker lines, never by
    // an ORDER BY. It is opened before the dialog shows, so the whole list is there first.
    Query->Query().SQL().SetText("SELECT * FROM (\n" + SQL + "\n)\n" + frame::pesquisa::kMarcaWhere + "\n" +
                                 frame::pesquisa::kMarcaOrderBy);
    Query->Open();
    // campos_ holds every field name, ROWID included, and feeds ComboBox1.
    campos_ = frame::pesquisa::NomesCampos(Query->Query());
    AjustaColunas(*DBGrid1);
    wordSearch_ = Style == pgWordSearch;
    Panel1->SetVisible(wordSearch_);
    B_Pesquisa->SetVisible(wordSearch_);
    Pesquisar1->Enabled = wordSearch_;
    if (wordSearch_) {
        ComboBox1->Items = campos_;
        // Defaults arrive counting from 1 and are passed on counting from 0, so DefaultField 1
        // picks the first field.
        frame::pesquisa::Preseleciona(ComboBox1, DefaultField - 1);
        frame::pesquisa::Preseleciona(ComboBox2, DefaultOperator - 1);
    }
    // The modal result and ResultField go to CampoEscolhido for the returned value.
    return CampoEscolhido(ShowModal(), ResultField);
}

void TF_PesquisaGlobal2::FormShow(ui::Component*) {
    if (Word_Search->CanFocus()) FocusControl(Word_Search);
}

void TF_PesquisaGlobal2::B_PesquisaClick(ui::Component*) {
    ui::CursorGuard hourglass(ui::crHourGlass);
    // Passes this dialog's own operator order, so an operator's index differs from that of the
    // shared list. Hits are not counted here, so even a single row waits for OK.
    AplicaPesquisa(kOperadores, std::size(kOperadores));
    Query->Open();
}

void TF_PesquisaGlobal2::Localizar1Click(ui::Component* sender) {
    B_PesquisaClick(sender);
    FocusControl(DBGrid1);
}

void TF_PesquisaGlobal2::DBGrid1KeyDown(ui::Component* sender, ui::Key& key, unsigned) {
    if (key == ui::vk::Return) {
        // Zeroing the key consumes Return before the current row is confirmed.
        key = 0;
        B_OKClick(sender);
    }
}
