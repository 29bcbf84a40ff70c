// TF_PesquisaGlobal5Report's handlers: Open binds the grid's columns to the caller's fields, the
// search rebuilds the base query with the filter and the active flag, ticks stay in the cache.
#include "frame/forms/TF_PesquisaGlobal5Report.h"

#include <algorithm>

#include "platform/rtl/exception.h"
#include "platform/ui/application.h"

extern const unsigned char frame_forms_TF_PesquisaGlobal5Report_form[];
extern const unsigned char frame_forms_TF_PesquisaGlobal5Report_lang[];

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace {
// Highest index in `colunas` that a query field can be bound to; fields that would land past it
// are left unbound and unseen.
constexpr int kUltimaColunaDados = 9;  // columns 1..9 take data; 0 is the tick, 10 grdAtivo
// Background of a selected row and font colour of an inactive row, used by the cell-draw handler.
constexpr uint32_t kAzulSelecao = 0x0A246A, kVermelho = 0xFF0000;

// Index of the entry equal (in upper case) to `nome`, -1 without one.
int Posicao(const std::vector<std::string>& itens, const std::string& nome) {
    // The first match wins, so with two fields whose names differ only in case the earlier index
    // is returned.
    for (size_t i = 0; i < itens.size(); ++i)
        if (frame::pesquisa::Maiusculas(itens[i]) == frame::pesquisa::Maiusculas(nome)) return static_cast<int>(i);
    return -1;
}
}  // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(ui::Component* owner) : TF_PesquisaPalavra(owner) {
    Bind("FormCreate", [this](ui::Component* s) { FormCreate(s); });
    Bind("FormShow", [this](ui::Component* s) { FormShow(s); });
    Bind("B_LocalizaClick", [this](ui::Component* s) { B_LocalizaClick(s); });
    Bind("Localizar1Click", [this](ui::Component* s) { Localizar1Click(s); });
    Bind("Word_SearchChange", [this](ui::Component* s) { Word_SearchChange(s); });
    BindKey("Word_SearchKeyDown", [this](ui::Component* s, ui::Key& k, unsigned sh) { Word_SearchKeyDown(s, k, sh); });
    Bind("chkAtivosClick", [this](ui::Component* s) { chkAtivosClick(s); });
    Bind("chkInativosClick", [this](ui::Component* s) { chkInativosClick(s); });
    Bind("b_SelecionarTodosClick", [this](ui::Component* s) { b_SelecionarTodosClick(s); });
    Bind("b_DesmarcarTodosClick", [this](ui::Component* s) { b_DesmarcarTodosClick(s); });
    Bind("b_InverterSelecaoClick", [this](ui::Component* s) { b_InverterSelecaoClick(s); });
    Bind("cxGrid1DBTableView1DblClick", [this](ui::Component* s) { cxGrid1DBTableView1DblClick(s); });
    // The handlers are bound above, before this load, so the loaded form data can attach its
    // events to them by name.
    CarregaFormulario(frame_forms_TF_PesquisaGlobal5Report_form, frame_forms_TF_PesquisaGlobal5Report_lang,
                      "F_PesquisaGlobal5Report");
    TF_PesquisaGlobal5Report_Members::BindMembers(*this);
    colunas = cxGrid1->Columns();
    // Open indexes columns 0 to 10 directly, so a layout with any other count is refused here
    // rather than indexed out of range later.
    if (colunas.size() != 11) throw rtl::Exception("A grade da pesquisa deve ter onze colunas");
    // Every way of closing passes through FormCloseQuery, so a close without OK clears the
    // parameters.
    OnCloseQuery = [this](ui::Component* s, bool& canClose) { FormCloseQuery(s, canClose); };
    cxGrid1->OnDrawCell = [this](ui::DBGrid& g, int r, ui::GridColumn* c, ui::CellStyle& st) {
        cxGrid1DBTableView1CustomDrawCell(g, r, c, st);
    };
}

// Back to the defaults: no SQL, ResultField 1, DefaultField 2, DefaultOperator 3, no flag column,
// single selection.
void TF_PesquisaGlobal5Report::LimpaParametros() { parametrosPesquisa = TParametrosPesquisa{}; }

void TF_PesquisaGlobal5Report::MontaConsulta() {
    // The query is closed before its text is replaced; each call therefore discards the previous
    // filter and any ticks held in the cached rows.
    Query->Close();
    // The caller's SQL becomes derived table T, so a filter and an order can be added after it.
    // For example, "select ID, NOME from X" becomes "SELECT T.*  FROM (", that text, ") T", then
    // the where and order-by markers, each on its own line.
    std::string texto = "SELECT T.*  FROM (\n" + parametrosPesquisa.Sql + "\n) T \n" + frame::pesquisa::kMarcaWhere + "\n" +
                        frame::pesquisa::kMarcaOrderBy;
    Query->Query().SQL().SetText(texto);
    Query->Open();
}

std::unique_ptr<rtl::TStringList> TF_PesquisaGlobal5Report::Open() {
    FechaConsulta fecha{Query};
    try {
        TParametrosPesquisa& p = parametrosPesquisa;
        bool multi = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->SetVisible(multi);
        grdColunSelecionado->Visible = multi;
        grdColunSelecionado->Title = "";

        // Any occurrence of ATIVO in the SQL counts here, even inside "INATIVOS"; the real field
        // list checks this guess below.
        if (p.nomeCampoAtivo.empty() && frame::pesquisa::Maiusculas(p.Sql).find("ATIVO") != std::string::npos)
            p.nomeCampoAtivo = "ATIVO";
        MontaConsulta();
        // The query is opened once to learn its field names; campos_ is later used by the search
        // to resolve names.
        campos_ = frame::pesquisa::NomesCampos(Query->Query());
        // The filter is offered only over a flag column the query really has; a word in the text
        // (a table name, a comment) must not filter everything away.
        if (!p.nomeCampoAtivo.empty()) {
            int pos = Posicao(campos_, p.nomeCampoAtivo);
            // A match takes the query's own spelling: a field named "Ativo" turns "ATIVO" into
            // "Ativo". With no such field the name is cleared and the filter panel hides.
            p.nomeCampoAtivo = pos < 0 ? std::string() : campos_[static_cast<size_t>(pos)];
        }
        pnlAtivo->SetVisible(!p.nomeCampoAtivo.empty());
        grdAtivo->FieldName = p.nomeCampoAtivo;

        B_Localiza->SetVisible(true);
        Panel1->SetVisible(true);
        Pesquisar1->Enabled = true;
        std::vector<std::string> lista = campos_;

        for (size_t i = 0; i < lista.size(); ++i) {
            // Field i goes to column i+1 in single selection and to column i with multi-selection.
            // For example, fields SEL, ID and NOME fill columns 0, 1 and 2, and column 0 gets an
            // empty title.
            size_t col = multi ? i : i + 1;
            if (col <= static_cast<size_t>(kUltimaColunaDados)) {
                colunas[col]->FieldName = lista[i];
                colunas[col]->Title = col == 0 ? "" : lista[i];
            }
        }
        if (int a = p.nomeCampoAtivo.empty() ? -1 : Posicao(lista, p.nomeCampoAtivo); a >= 0)
            lista.erase(lista.begin() + a);
        // n is one past the last column to show. For example, single selection with ID, NOME and
        // ATIVO leaves two entries, so n is 3 and columns 1 and 2 show while column 3 (ATIVO)
        // hides.
        int n = static_cast<int>(lista.size()) + (multi ? 0 : 1);
        // With a flag column (the query's last) this hides the last bound column.
        for (int c = multi ? 0 : 1; c <= kUltimaColunaDados; ++c) colunas[static_cast<size_t>(c)]->Visible = c < n;
        // Three or fewer remaining fields share the grid's width; with multi-selection SEL is one
        // of them.
        ColunasLarguraAutomatica = lista.size() <= 3;
        // Every look-up sets every width anew, so none carries over from the one before.
        std::vector<ui::GridColumn*> visiveis;
        // Only data columns 1 to 9 are sized; the tick column's width is passed separately when it
        // shows.
        for (int c = 1; c <= kUltimaColunaDados; ++c)
            if (colunas[static_cast<size_t>(c)]->Visible) visiveis.push_back(colunas[static_cast<size_t>(c)]);
        ui::SizeColumns(*cxGrid1, visiveis, !ColunasLarguraAutomatica,
                        grdColunSelecionado->Visible ? grdColunSelecionado->Width : 0);
        // SEL is a tick marker, so it is not offered as a search field.
        if (int s = Posicao(lista, "SEL"); s >= 0) lista.erase(lista.begin() + s);
        ComboBox1->Items = lista;
        // DefaultField and DefaultOperator count from 1. The defaults 2 and 3 select entries 1 and
        // 2, and an index out of range leaves the box empty.
        frame::pesquisa::Preseleciona(ComboBox1, p.DefaultField.ToInt() - 1);
        frame::pesquisa::Preseleciona(ComboBox2, p.DefaultOperator.ToInt() - 1);

        if (ShowModal() != ui::mrOk) return nullptr;  // closing without OK reset the parameters
        // The result is built before the reset because MontaResultado reads ResultField and the
        // selection mode.
        auto resultado = MontaResultado();
        LimpaParametros();
        return resultado;
    } catch (const ui::ScriptError&) {
        // Script errors pass through unchanged, without resetting the parameters.
        throw;
    } catch (const std::exception&) {
        // Nothing is shown; the caller gets no selection rather than a partial one.
        LimpaParametros();
        return nullptr;
    }
}

std::unique_ptr<rtl::TStringList> TF_PesquisaGlobal5Report::MontaResultado() {
    auto lista = std::make_unique<rtl::TStringList>();
    db::Query& q = Query->Query();
    // With no rows the caller gets an empty list, which is distinct from the nullptr of a cancel.
    if (!q.Active() || q.IsEmpty()) return lista;
    int campo = parametrosPesquisa.ResultField.ToInt();
    if (!parametrosPesquisa.utilizaMultiplasSelecao) {
        // ResultField counts from 1 here: 1 reads Fields(0) of the current row, which is the
        // chosen row.
        lista->Add(q.Fields(campo - 1).AsString());
        return lista;
    }
    // With multi-selection SEL comes first, so the result field counts from 0.
    if (q.RecordCount() == 1) {
        q.First();
        lista->Add(q.Fields(campo).AsString());
        return lista;
    }
    db::Field& sel = q.FieldByName("SEL");
    int atual = q.RecNo();
    for (q.First(); !q.Eof(); q.Next())
        if (sel.AsString() == "1") lista->Add(q.Fields(campo).AsString());
    // The walk over the rows moves the cursor, so the user's row is restored afterwards.
    q.MoveTo(atual);
    return lista;
}

void TF_PesquisaGlobal5Report::FormShow(ui::Component*) {
    FocusControl(Word_Search);
    Word_Search->SelectAll();
    // While this flag is set, the check-box handlers ignore the changes made here, so setting the
    // defaults does not start two searches.
    mostrando_ = true;
    chkInativos->SetChecked(false);
    chkAtivos->SetChecked(true);
    mostrando_ = false;
    // As a handler of the window's showing: a silent abort (several hits) ends only the search.
    ui::App().Dispatch(this, [this] { B_LocalizaClick(this); });
}

void TF_PesquisaGlobal5Report::FormCloseQuery(ui::Component*, bool& canClose) {
    canClose = true;
    if (ModalResult() != ui::mrOk) LimpaParametros();
}

void TF_PesquisaGlobal5Report::B_LocalizaClick(ui::Component*) {
    if (pnlAtivo->Visible() && !chkAtivos->Checked() && !chkInativos->Checked()) {
        ui::MessageDlg("Informe uma das situações, \"Ativo\" ou \"Inativo\" !", ui::MsgKind::Information, ui::mbOK);
        return;
    }
    // A word that is too long throws PalavraRecusada here, before the query is rebuilt.
    ConferePalavra();
    // The query is rebuilt from the caller's SQL, so each search starts unfiltered and unticked.
    MontaConsulta();
    ui::CursorGuard hourglass(ui::crHourGlass);
    AplicaPesquisa(frame::pesquisa::kOperadores, std::size(frame::pesquisa::kOperadores));
    db::Query& q = Query->Query();
    if (pnlAtivo->Visible()) {
        std::string flag = frame::pesquisa::Aspas(frame::pesquisa::CampoDaLista(campos_, parametrosPesquisa.nomeCampoAtivo));
        bool a = chkAtivos->Checked(), i = chkInativos->Checked();
        // With both boxes checked no clause is added. With only Ativos checked and flag ATIVO, the
        // line is " AND ", the quoted name, then " = 1 ".
        std::string linha = a && i ? "" : " AND " + flag + (a ? " = 1 " : " = 0 ");
        q.SQL().Add(linha);  // the bound word keeps its value
    }
    Query->Close();
    Query->Open();
    // The count stops at two. Two or more aborts silently and leaves the rows in the grid for the
    // user to pick; exactly one clicks OK with that row; none keeps the dialog open on an empty
    // grid.
    int hits = frame::pesquisa::ContaAteDois(q);
    if (hits >= 2) rtl::Abort();
    if (hits == 1) B_OK->Click();
}

void TF_PesquisaGlobal5Report::Localizar1Click(ui::Component* sender) {
    PesquisaEFocaGrade(cxGrid1, [this, sender] { B_LocalizaClick(sender); });
}

void TF_PesquisaGlobal5Report::Word_SearchKeyDown(ui::Component* sender, ui::Key& key, unsigned) {
    EnterPesquisa(key, [this, sender] { Localizar1Click(sender); });
}

void TF_PesquisaGlobal5Report::chkAtivosClick(ui::Component* sender) {
    // chkInativosClick also comes here, so a change to either box searches again unless FormShow
    // is setting the defaults.
    if (!mostrando_) B_LocalizaClick(sender);
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick(ui::Component*) {
    db::Query& q = Query->Query();
    if (q.Active() && !q.IsEmpty() && parametrosPesquisa.utilizaMultiplasSelecao) {
        // With multi-selection the double-clicked row is ticked before OK, so it joins any rows
        // already ticked; in single selection the current row is the result.
        q.Edit();
        q.FieldByName("SEL").SetValue(rtl::Variant("1"));
        q.Post();
    }
    B_OK->Click();
}

void TF_PesquisaGlobal5Report::MarcaTodos(Marca m) {
    db::Query& q = Query->Query();
    // The query is opened if it is closed; an empty result then leaves nothing to mark.
    if (!q.Active()) Query->Open();
    if (q.IsEmpty()) return;
    int atual = q.RecNo();
    db::Field& sel = q.FieldByName("SEL");
    for (q.First(); !q.Eof(); q.Next()) {
        // Inverte turns "1" into "0" and any other value, including an empty one, into "1".
        std::string v = m == Marca::Todos ? "1" : m == Marca::Nenhum ? "0" : (sel.AsString() == "1" ? "0" : "1");
        q.Edit();
        sel.SetValue(rtl::Variant(v));
        q.Post();
    }
    // The marking loop moves the cursor, so the user's row is restored afterwards.
    q.MoveTo(atual);
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1CustomDrawCell(ui::DBGrid&, int, ui::GridColumn*, ui::CellStyle& style) {
    // The grid has the query on the painted row.
    if (style.selected) {
        style.fontColor = ui::color::White;
        style.color = kAzulSelecao;
        return;
    }
    style.fontColor = ui::color::Black;
    db::Query* q = cxGrid1->Query();
    // Only "1" counts as active: any other flag value, including null, is drawn red, and only
    // while the filter panel shows.
    if (q && pnlAtivo->Visible() && !parametrosPesquisa.nomeCampoAtivo.empty() &&
        q->FieldByName(parametrosPesquisa.nomeCampoAtivo).AsString() != "1")
        style.fontColor = kVermelho;
}
