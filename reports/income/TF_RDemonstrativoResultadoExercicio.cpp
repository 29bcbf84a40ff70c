// TF_RDemonstrativoResultadoExercicio's handlers: defaults and look-ups of the parameter form, the
// run with its chained queries, and the layout's print-time handlers.
#include "reports/income/TF_RDemonstrativoResultadoExercicio.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frame/data/U_RotinasBanco.h"
#include "frame/data/database.h"
#include "frame/forms/TF_PesquisaGlobal5.h"
#include "frame/forms/preview.h"
#include "frame/plugin/library.h"
#include "platform/i18n/lang.h"
#include "platform/report/devices.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formats.h"
#include "platform/ui/application.h"
#include "platform/ui/date_edit.h"
#include "platform/ui/keys.h"
#include "platform/ui/services.h"
#include "reports/income/TF_PesquisaMultiplaSelecao5.h"

// Form, translation, report layout and SQL texts linked in as byte arrays. Texto hands them to
// std::string, which reads each one up to its first NUL byte.
extern const unsigned char income_TF_RDemonstrativoResultadoExercicio_form[];
extern const unsigned char income_TF_RDemonstrativoResultadoExercicio_lang[];
extern const unsigned char income_TF_RDemonstrativoResultadoExercicio_json[];
extern const unsigned char income_consultas_sql[];
extern const unsigned char income_Qr_Relatorio_sql[];
extern const unsigned char income_Qr_Recebimentos_sql[];
extern const unsigned char income_Qr_Pagamento_sql[];
extern const unsigned char income_Qr_DespesaContabil_sql[];
extern const unsigned char income_Qr_LucroBrutoAtualizado_sql[];
extern const unsigned char income_Qr_LucroLiquido_sql[];
extern const unsigned char income_Qr_MoedaSemCotacao_sql[];

namespace {

// The layout figures below are written in inches, and this factor turns them into millimetres
// before they are set on report elements.
constexpr double kMmPorPolegada = 25.4;

// A header list of codes ("1104,3101,…") as much of it as fits its label's box: when the whole
// list is wider, the codes that fit, "…" and how many were left out, so no text runs under the
// next caption.
std::string ListaQueCabe(const std::string& lista, const report::Element& caixa) {
    // A list that already fits is returned as it is, without being split.
    if (report::MeasureTextWidth(lista, caixa.font) <= caixa.width) return lista;
    // Splits on every comma. Two commas in a row give an empty code, and an empty list gives one
    // empty code.
    std::vector<std::string> codigos;
    for (size_t a = 0;;) {
        const size_t b = lista.find(',', a);
        codigos.push_back(lista.substr(a, b == std::string::npos ? std::string::npos : b - a));
        if (b == std::string::npos) break;
        a = b + 1;
    }
    // Keeps k codes plus "…(+n)", where n = size − k, starting with all but the last code and
    // dropping one more each turn. Example: "1,2,3" too wide tries "1,2…(+1)", then "1…(+2)", then
    // "…(+3)". At k == 0 that last text is returned even if it is still too wide, which also ends
    // the loop for a single code.
    for (size_t k = codigos.size() - 1;; --k) {
        std::string t;
        for (size_t i = 0; i < k; ++i) t += (i ? "," : "") + codigos[i];
        t += "…(+" + std::to_string(codigos.size() - k) + ")";
        if (k == 0 || report::MeasureTextWidth(t, caixa.font) <= caixa.width) return t;
    }
}


const char* Texto(const unsigned char* data) { return reinterpret_cast<const char*>(data); }

std::map<std::string, std::string> LeSecoes() {
    // consultas.sql: sections opened by "-- name: X"; the comment lines before the first belong to none.
    std::map<std::string, std::string> out;
    // Section names are taken verbatim after the 9-character "-- name: " prefix. A trailing space
    // or '\r' on that line therefore becomes part of the name.
    std::string atual, texto(Texto(income_consultas_sql));
    size_t pos = 0;
    while (pos < texto.size()) {
        size_t fim = texto.find('\n', pos);
        if (fim == std::string::npos) fim = texto.size();
        std::string linha = texto.substr(pos, fim - pos);
        // Steps past the newline. On a last line with no newline, pos passes size() and the loop
        // ends.
        pos = fim + 1;
        if (linha.rfind("-- name: ", 0) == 0) {
            atual = linha.substr(9);
            // Creates the entry, so a section with no body still exists and its lookup finds empty
            // text, not a missing name.
            out[atual];
        } else if (!atual.empty()) {
            out[atual] += linha + "\n";
        }
    }
    // The report's six queries and the currency check come from their own files, and they replace
    // any section of consultas.sql with the same name.
    out["Qr_Relatorio"] = Texto(income_Qr_Relatorio_sql);
    out["Qr_Recebimentos"] = Texto(income_Qr_Recebimentos_sql);
    out["Qr_Pagamento"] = Texto(income_Qr_Pagamento_sql);
    out["Qr_DespesaContabil"] = Texto(income_Qr_DespesaContabil_sql);
    out["Qr_LucroBrutoAtualizado"] = Texto(income_Qr_LucroBrutoAtualizado_sql);
    out["Qr_LucroLiquido"] = Texto(income_Qr_LucroLiquido_sql);
    out["Qr_MoedaSemCotacao"] = Texto(income_Qr_MoedaSemCotacao_sql);
    return out;
}

// Trims spaces, tabs and carriage returns at both ends; a line of only those gives "".
std::string Apara(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// A whole number as a code line holds it: optional sign and digits, within 32 bits.
bool LeInteiro(const std::string& s, int32_t& out) {
    // Each character is checked before strtoll, so "12a", " 5" or a bare sign are refused instead
    // of being half parsed.
    if (s.empty()) return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    errno = 0;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    // strtoll sets errno on overflow of long long, and the bounds refuse whatever lies outside
    // int32_t, such as "3000000000".
    if (errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// A query of the routine's own on the library's database.
struct ConsultaPropria {
    db::Query q;
    // The database is named before PrepareQuery and the SQL is set after it. Param skips any name
    // the SQL does not declare, so an unused binding is simply ignored.
    explicit ConsultaPropria(const std::string& sql) {
        q.DatabaseName = "Data_Base";
        frame::PrepareQuery(q);
        q.SQL().SetText(sql);
    }
    void Param(const std::string& nome, const rtl::Variant& v) {
        if (db::Param* p = q.FindParam(nome)) p->SetAsVariant(v);
    }
};

// Rounds to the nearest integer, with halves away from zero (12.5 → 13, −2.5 → −3), and then
// narrows the result to 32 bits.
rtl::Variant Inteiro(double v) { return rtl::Variant(static_cast<int32_t>(std::llround(v))); }

void Aviso(const std::string& texto) { ui::MessageDlg(texto, ui::MsgKind::Warning, ui::mbOK); }

// Binds the caller's values every time the search dialog opens its query, and unhooks afterwards.
struct GanchoAbertura {
    db::Query& q;
    std::function<void(db::Query&)> anterior;
    // Keeps the handler that was already set and chains it: that handler runs first and the
    // caller's binds run after it, so the dialog's own preparation is kept. The binds are copied
    // into the lambda.
    GanchoAbertura(db::Query& query, const std::function<void(db::Query&)>& binds) : q(query), anterior(query.BeforeOpen) {
        q.BeforeOpen = [binds, prev = anterior](db::Query& x) {
            if (prev) prev(x);
            binds(x);
        };
    }
    // Restores the earlier handler, so a dialog that is shared or used again does not keep this
    // look-up's bindings. The hook must live across the dialog's Open.
    ~GanchoAbertura() { q.BeforeOpen = anterior; }
};

// Like ConsultaPropria::Param: a parameter the SQL does not declare is skipped without complaint.
void Liga(db::Query& q, const std::string& nome, const rtl::Variant& v) {
    if (db::Param* p = q.FindParam(nome)) p->SetAsVariant(v);
}

}  // namespace

// The sections are parsed once, on first use, into a function-local static. The returned reference
// stays valid for the rest of the run, and an unknown name throws with that name in the message.
const std::string& SqlDemonstrativo(const std::string& nome) {
    static const std::map<std::string, std::string> secoes = LeSecoes();
    auto it = secoes.find(nome);
    if (it == secoes.end()) throw rtl::Exception("Texto SQL ausente: " + nome);
    return it->second;
}

// A date of 0 or less counts as not entered. Checks run in order (start, end, order), and only the
// first failure is reported. Equal dates pass, and a null edit is simply not focused.
bool ValidaPeriodo(ui::DateEdit* inicial, ui::DateEdit* final_, rtl::TDateTime dataInicial, rtl::TDateTime dataFinal) {
    auto foca = [](ui::DateEdit* e) {
        if (e) e->SetFocus();
    };
    if (dataInicial <= 0) {
        Aviso("ATENÇÃO: É necessário informar a data inicial.");
        foca(inicial);
        return false;
    }
    if (dataFinal <= 0) {
        Aviso("ATENÇÃO: É necessário informar a data final.");
        foca(final_);
        return false;
    }
    if (dataInicial <= dataFinal) return true;
    Aviso("ATENÇÃO: A data final deve ser maior ou igual a data inicial.");
    foca(inicial);
    return false;
}

// Reads "USER" from the section's result; ppReportBeforePrint calls this on every print.
std::string UsuarioBanco() {
    ConsultaPropria c(SqlDemonstrativo("UsuarioBanco"));
    c.q.Open();
    return c.q.FieldByName("USER").AsString();
}

TF_RDemonstrativoResultadoExercicio::TF_RDemonstrativoResultadoExercicio(ui::Component* owner) : TF_Print_Form5(owner) {
    Name = "F_RDemonstrativoResultadoExercicio";
    // Handlers are bound by name before LoadDescendant, so the form data can connect its events to
    // them.
    Bind("FormShow", [this](ui::Component* s) { FormShow(s); });
    Bind("B_VisualizaClick", [this](ui::Component* s) { B_VisualizaClick(s); });
    Bind("cbxEmpresaCloseUp", [this](ui::Component* s) { cbxEmpresaCloseUp(s); });
    Bind("cbxEmpresaExit", [this](ui::Component* s) { cbxEmpresaExit(s); });
    Bind("ChkBxMovimentacaoBancariaClick", [this](ui::Component* s) { ChkBxMovimentacaoBancariaClick(s); });
    Bind("Edt_ContaContabilExit", [this](ui::Component* s) { Edt_ContaContabilExit(s); });
    Bind("Edt_FamiliaExit", [this](ui::Component* s) { Edt_FamiliaExit(s); });
    Bind("Edt_GrupoExit", [this](ui::Component* s) { Edt_GrupoExit(s); });
    BindKey("Edt_ContaContabilKeyDown", [this](ui::Component* s, ui::Key& k, unsigned sh) { Edt_ContaContabilKeyDown(s, k, sh); });
    BindKey("Edt_FamiliaKeyDown", [this](ui::Component* s, ui::Key& k, unsigned sh) { Edt_FamiliaKeyDown(s, k, sh); });
    BindKey("Edt_GrupoKeyDown", [this](ui::Component* s, ui::Key& k, unsigned sh) { Edt_GrupoKeyDown(s, k, sh); });
    Bind("Btn_PesquisaEmpenhoClick", [this](ui::Component* s) { Btn_PesquisaEmpenhoClick(s); });
    Bind("Btn_PesquisaFamiliaClick", [this](ui::Component* s) { Btn_PesquisaFamiliaClick(s); });
    Bind("Btn_PesquisaGrupoClick", [this](ui::Component* s) { Btn_PesquisaGrupoClick(s); });
    Bind("Btn_PesquisaAlmoxarifadoClick", [this](ui::Component* s) { Btn_PesquisaAlmoxarifadoClick(s); });
    Bind("Btn_PesquisaDesconsiderarContaClick", [this](ui::Component* s) { Btn_PesquisaDesconsiderarContaClick(s); });
    Bind("Btn_PesquisaDesconsiderarGrupoClick", [this](ui::Component* s) { Btn_PesquisaDesconsiderarGrupoClick(s); });
    Bind("Btn_CategoriaCompraClick", [this](ui::Component* s) { Btn_CategoriaCompraClick(s); });
    LoadDescendant(income_TF_RDemonstrativoResultadoExercicio_form, income_TF_RDemonstrativoResultadoExercicio_lang);

    // Runs after the layout loads, so each member pointer finds the component the layout created.
    TF_RDemonstrativoResultadoExercicio_Members::BindMembers(*this);

    struct {
        db::Query* q;
        const char* nome;
    } consultas[] = {{&Qr_Relatorio, "Qr_Relatorio"},
                     {&Qr_Recebimentos, "Qr_Recebimentos"},
                     {&Qr_Pagamento, "Qr_Pagamento"},
                     {&Qr_DespesaContabil, "Qr_DespesaContabil"},
                     {&Qr_LucroBrutoAtualizado, "Qr_LucroBrutoAtualizado"},
                     {&Qr_LucroLiquido, "Qr_LucroLiquido"}};
    // Each report query takes its name, database and SQL from the section with that same name. The
    // same name later ties it to its pipeline in the layout, so a rename must keep all three in
    // step.
    for (auto& c : consultas) {
        c.q->Name = c.nome;
        c.q->DatabaseName = "Data_Base";
        c.q->SQL().SetText(SqlDemonstrativo(c.nome));
    }
    // Opening Qr_Relatorio chains every other report query, and opening Qr_DespesaContabil shows
    // or hides the expense regions.
    Qr_Relatorio.AfterOpen = [this](db::Query& q) { Qr_RelatorioAfterOpen(q); };
    Qr_DespesaContabil.AfterOpen = [this](db::Query& q) { Qr_DespesaContabilAfterOpen(q); };

    frame::InstallReportDevices();
    ppReport = report::Report::FromJson(Texto(income_TF_RDemonstrativoResultadoExercicio_json));
    // Each data pipeline of the layout is tied by name to a member query, so ppReport reads these
    // queries for as long as the form lives.
    for (auto& c : consultas) ppReport->BindQuery(c.nome, *c.q);
    ppReport->BeforePrint = [this](report::Report& r) { ppReportBeforePrint(r); };
    ppReport->BandByName("ppGroupFooterBand1").BeforePrint = [this](report::Band& b, bool& p) {
        ppGroupFooterBand1BeforePrint(b, p);
    };
    ppReport->BandByName("ppDetailBand2").AfterPrint = [this](report::Band& b) { ppDetailBand2AfterPrint(b); };
    ppReport->Component("ppRegion2").OnPrint = [this](report::Element& e) { ppRegion2Print(e); };
}

TF_RDemonstrativoResultadoExercicio::~TF_RDemonstrativoResultadoExercicio() = default;

// The combo was filled in the query's row order, so item i is record i + 1. An inactive query, no
// choice or an out-of-range index gives 0, which the form treats as "no company". As a side effect
// it moves the list's cursor.
int TF_RDemonstrativoResultadoExercicio::ChaveEmpresa(const ui::ComboBox& combo, const ui::QueryComponent& lista) {
    auto& q = const_cast<ui::QueryComponent&>(lista).Query();
    int i = combo.ItemIndex();
    if (!q.Active() || i < 0 || i >= q.RecordCount()) return 0;
    q.MoveTo(i + 1);
    return q.FieldByName("CODIGO_EMPRESA").AsInteger();
}

// Closes and reopens to re-read the companies, then fills the items in row order, the order
// ChaveEmpresa relies on. It ends with no item chosen.
void TF_RDemonstrativoResultadoExercicio::CarregaEmpresas(ui::QueryComponent& q, ui::ComboBox& combo) {
    q.Close();
    q.Open();
    combo.Items.clear();
    for (q.Query().First(); !q.Query().Eof(); q.Query().Next())
        combo.Items.push_back(q.Query().FieldByName("RAZAO_SOCIAL").AsString());
    combo.SetItemIndex(-1);
}

// Counts rows alongside the items. Example: code 5 on the third row selects index 2. A code found
// on no row leaves nothing chosen.
static void EscolheEmpresa(ui::ComboBox& combo, ui::QueryComponent& lista, int codigo) {
    db::Query& q = lista.Query();
    int i = 0;
    for (q.First(); !q.Eof(); q.Next(), ++i)
        if (q.FieldByName("CODIGO_EMPRESA").AsInteger() == codigo) {
            combo.SetItemIndex(i);
            return;
        }
    combo.SetItemIndex(-1);
}

void TF_RDemonstrativoResultadoExercicio::FormShow(ui::Component* sender) {
    TF_Print_Form5::FormShow(sender);
    // floor drops the time of day, so all three dates start as today at midnight.
    rtl::TDateTime hoje = std::floor(rtl::Now());
    Edt_DataInicio->SetDate(hoje);
    Edt_DataFim->SetDate(hoje);
    Edt_DataBase->SetDate(hoje);
    CarregaEmpresas(*Q_Empresa, *cbxEmpresa);
    rtl::Variant atual = frame::EmpresaAtual();
    // With no current company the code is 0, which normally matches no row and leaves the combo
    // empty.
    EscolheEmpresa(*cbxEmpresa, *Q_Empresa, atual.IsNullOrEmpty() ? 0 : static_cast<int>(atual.ToDouble()));
    // The group fields stay off until Edt_FamiliaExit accepts a family.
    Edt_Grupo->SetEnabled(false);
    Btn_PesquisaGrupo->SetEnabled(false);
    MDesconsideraGrupo->SetEnabled(false);
    Btn_PesquisaDesconsiderarGrupo->SetEnabled(false);
    CarregaEmpresas(*Q_EmpresaLocal, *cbxEmpresaLocal);
    EscolheEmpresa(*cbxEmpresaLocal, *Q_EmpresaLocal, 0);
    // Runs after the company is chosen, because the warehouse list is filtered by that company.
    CarregaAlmoxarifados();
    ChkBxMovimentacaoBancariaCredito->SetEnabled(ChkBxMovimentacaoBancaria->Checked());
}

// Rebuilds the memo and IN-clause slot 1 together from the company's warehouses, so both list
// every warehouse and any hand edits are lost. Slots across the form: 1 warehouses, 2 accounts
// left out, 3 groups left out, 4 purchase categories.
void TF_RDemonstrativoResultadoExercicio::CarregaAlmoxarifados() {
    frame::LimpaClausulaIn(1);
    MAlmoxarifado->Clear();
    ConsultaPropria c(SqlDemonstrativo("CarregaAlmoxarifados"));
    c.Param("codigo_empresa", rtl::Variant(ChaveEmpresa(*cbxEmpresa, *Q_Empresa)));
    c.q.Open();
    for (c.q.First(); !c.q.Eof(); c.q.Next()) {
        int32_t codigo = c.q.FieldByName("CODIGO_ALMOXARIFADO").AsInteger();
        MAlmoxarifado->AddLine(std::to_string(codigo));
        frame::GravaClausulaIn(1, rtl::Variant(codigo));
    }
}

// Closing the list and leaving the combo both reload, so a change made by mouse or by keyboard
// refreshes the warehouses.
void TF_RDemonstrativoResultadoExercicio::cbxEmpresaCloseUp(ui::Component*) { CarregaAlmoxarifados(); }

void TF_RDemonstrativoResultadoExercicio::cbxEmpresaExit(ui::Component*) { CarregaAlmoxarifados(); }

// Credit depends on bank movement: clearing bank movement also clears credit, so a disabled option
// cannot stay checked.
void TF_RDemonstrativoResultadoExercicio::ChkBxMovimentacaoBancariaClick(ui::Component*) {
    bool debito = ChkBxMovimentacaoBancaria->Checked();
    ChkBxMovimentacaoBancariaCredito->SetEnabled(debito);
    if (!debito && ChkBxMovimentacaoBancariaCredito->Checked()) ChkBxMovimentacaoBancariaCredito->SetChecked(false);
}

void TF_RDemonstrativoResultadoExercicio::Edt_ContaContabilExit(ui::Component*) {
    double conta = Edt_ContaContabil->Value();
    // Account 0 means every account.
    if (conta == 0) {
        lbNomeEmpenho->SetCaption("<Todas>");
        return;
    }
    ConsultaPropria c(SqlDemonstrativo("ContaContabil"));
    c.Param("conta", Inteiro(conta));
    c.Param("codigo_empresa", rtl::Variant(ChaveEmpresa(*cbxEmpresa, *Q_Empresa)));
    c.q.Open();
    const char* erro = nullptr;
    // Checked in order: missing, inactive, then having child accounts. Only a leaf (analytical)
    // account is accepted.
    if (c.q.IsEmpty()) erro = "Conta Contábil inexistente!";
    else if (c.q.FieldByName("ATIVA").AsInteger() == 0) erro = "Conta Contábil Inativa!";
    else if (c.q.FieldByName("POSSUI_FILHOS").AsInteger() == 1) erro = "Conta Contábil não é do tipo analítica!";
    if (erro) {
        Aviso(erro);
        lbNomeEmpenho->SetCaption("");
        Edt_ContaContabil->SetFocus();
        // Abort stops every caller as well, including B_VisualizaClick, which runs this check
        // before a report.
        rtl::Abort();
    }
    // The label's caption also serves as the memory of the last account accepted.
    std::string descricao = c.q.FieldByName("DESCRICAO").AsString();
    if (descricao != lbNomeEmpenho->Caption()) {
        // Another account: the accounts left out were picked against the previous one.
        frame::LimpaClausulaIn(2);
        MDesconsideraContas->Clear();
    }
    lbNomeEmpenho->SetCaption(descricao);
}

void TF_RDemonstrativoResultadoExercicio::Edt_FamiliaExit(ui::Component*) {
    double familia = Edt_Familia->Value();
    auto habilitaGrupo = [this](bool on) {
        Edt_Grupo->SetEnabled(on);
        Btn_PesquisaGrupo->SetEnabled(on);
        MDesconsideraGrupo->SetEnabled(on);
        Btn_PesquisaDesconsiderarGrupo->SetEnabled(on);
    };
    if (familia == 0) {
        Label11->SetCaption("<Todas>");
        Edt_Grupo->SetText("");
        Edt_GrupoExit(Edt_Grupo);
        MDesconsideraGrupo->Clear();
        habilitaGrupo(false);
        return;
    }
    ConsultaPropria c(SqlDemonstrativo("Familia"));
    c.Param("codigo_familia", Inteiro(familia));
    c.q.Open();
    // An unknown family only warns and returns without Abort, so a caller such as B_VisualizaClick
    // carries on.
    if (c.q.IsEmpty()) {
        Aviso("Família inválida ou não cadastrada!");
        Label11->SetCaption("");
        Edt_Familia->SetFocus();
        return;
    }
    habilitaGrupo(true);
    std::string nome = c.q.FieldByName("NOME").AsString();
    // A different family empties the group, because groups are looked up within their family, and
    // sends the focus there.
    if (nome != Label11->Caption()) {
        Edt_Grupo->SetText("");
        Edt_GrupoExit(Edt_Grupo);
        Edt_Grupo->SetFocus();
    }
    Label11->SetCaption(nome);
}

void TF_RDemonstrativoResultadoExercicio::Edt_GrupoExit(ui::Component*) {
    double grupo = Edt_Grupo->Value();
    if (grupo == 0) {
        Label8->SetCaption("<Todos>");
        return;
    }
    // The group is looked up within the current family. A missing group only warns, while an
    // inactive one aborts.
    ConsultaPropria c(SqlDemonstrativo("Grupo"));
    c.Param("codigo_grupo", Inteiro(grupo));
    c.Param("codigo_familia", Inteiro(Edt_Familia->Value()));
    c.q.Open();
    if (c.q.IsEmpty()) {
        Aviso("Grupo inválido ou não cadastrado!");
        Edt_Grupo->SetFocus();
        return;
    }
    if (c.q.FieldByName("ATIVO").AsInteger() != 1) {
        ui::MessageDlg("Atenção! Grupo Informado não está ativo!", ui::MsgKind::Error, ui::mbOK);
        Label8->SetCaption("");
        Edt_Grupo->SetFocus();
        rtl::Abort();
    }
    std::string nome = c.q.FieldByName("NOME").AsString();
    // A different group clears slot 3 and its memo, since the groups left out were picked under
    // the old one.
    if (nome != Label8->Caption()) {
        frame::LimpaClausulaIn(3);
        MDesconsideraGrupo->Clear();
    }
    Label8->SetCaption(nome);
}

static void CliqueF3(ui::Key key, ui::SpeedButton* botao) {
    // F3 clicks the look-up button only when it is enabled, so the keyboard cannot reach a look-up
    // the form has switched off.
    if (key == ui::vk::F3 && botao->Enabled()) botao->Click();
}

void TF_RDemonstrativoResultadoExercicio::Edt_ContaContabilKeyDown(ui::Component*, ui::Key& key, unsigned) {
    CliqueF3(key, Btn_PesquisaEmpenho);
}
void TF_RDemonstrativoResultadoExercicio::Edt_FamiliaKeyDown(ui::Component*, ui::Key& key, unsigned) {
    CliqueF3(key, Btn_PesquisaFamilia);
}
void TF_RDemonstrativoResultadoExercicio::Edt_GrupoKeyDown(ui::Component*, ui::Key& key, unsigned) {
    CliqueF3(key, Btn_PesquisaGrupo);
}

namespace {
// A single-value look-up through the frame's search dialog, the caller's values bound on every open.
rtl::Variant PesquisaSimples(const std::string& sql, int campo, const std::string& ordem,
                             const std::function<void(db::Query&)>& binds) {
    // Reuses the shared F_PesquisaGlobal5 when there is one. Otherwise a private dialog is made,
    // and Owned frees it when the function returns.
    ui::Owned<TF_PesquisaGlobal5> proprio;
    TF_PesquisaGlobal5* dialogo = F_PesquisaGlobal5;
    if (!dialogo) {
        proprio.reset(ui::CreateForm<TF_PesquisaGlobal5>(nullptr));
        dialogo = proprio.get();
    }
    GanchoAbertura gancho(dialogo->Query->Query(), binds);
    // Result field 1, default search field campo, operator 1, word search, ordered by ordem.
    return dialogo->Open(sql, 1, campo, 1, pgWordSearch, ordem);
}
}  // namespace

void TF_RDemonstrativoResultadoExercicio::Btn_PesquisaEmpenhoClick(ui::Component*) {
    Edt_ContaContabil->SetFocus();
    int empresa = ChaveEmpresa(*cbxEmpresa, *Q_Empresa);
    rtl::Variant v = PesquisaSimples(SqlDemonstrativo("PesquisaEmpenho"), 1, "Conta",
                                     [empresa](db::Query& q) { Liga(q, "codigo_empresa", rtl::Variant(empresa)); });
    // A null or empty result (cancelled, nothing chosen) leaves the field as it was.
    if (v.IsNullOrEmpty()) return;
    Edt_ContaContabil->SetValue(v.ToDouble());
    // The exit handler is run as if the value had been typed, so the label is filled and the value
    // is checked in the same way.
    Edt_ContaContabilExit(Edt_ContaContabil);
}

void TF_RDemonstrativoResultadoExercicio::Btn_PesquisaFamiliaClick(ui::Component*) {
    std::string tipo = RdG_GrupoTipo->Value();
    rtl::Variant v = PesquisaSimples(SqlDemonstrativo("PesquisaFamilia"), 2, "Código",
                                     [tipo](db::Query& q) { Liga(q, "tipo", rtl::Variant(tipo)); });
    if (v.IsNullOrEmpty()) return;
    Edt_Familia->SetValue(v.ToDouble());
    Edt_FamiliaExit(Edt_Familia);
}

void TF_RDemonstrativoResultadoExercicio::Btn_PesquisaGrupoClick(ui::Component*) {
    std::string tipo = RdG_GrupoTipo->Value();
    rtl::Variant familia = Inteiro(Edt_Familia->Value());
    rtl::Variant v = PesquisaSimples(SqlDemonstrativo("PesquisaGrupo"), 2, "Código", [tipo, familia](db::Query& q) {
        Liga(q, "tipo", rtl::Variant(tipo));
        Liga(q, "codigo_familia", familia);
    });
    if (v.IsNullOrEmpty()) return;
    Edt_Grupo->SetValue(v.ToDouble());
    Edt_GrupoExit(Edt_Grupo);
}

void TF_RDemonstrativoResultadoExercicio::GravaMemo(int chave, ui::Memo& memo, const std::string& campo,
                                                    std::string* lista) {
    // Every line is checked before the slot is touched, so a bad line aborts and leaves the slot's
    // previous codes in place.
    std::vector<int32_t> codigos;
    std::vector<std::string> textos;
    for (const std::string& linha : memo.Lines()) {
        std::string t = Apara(linha);
        if (t.empty()) continue;
        int32_t v = 0;
        if (!LeInteiro(t, v)) {
            Aviso("Atenção! O campo " + campo + " deve conter somente códigos numéricos, um por linha (\"" + t + "\").");
            memo.SetFocus();
            rtl::Abort();
        }
        codigos.push_back(v);
        textos.push_back(t);
    }
    // The slot is rewritten in memo order. Example: lines " 12", "" and "7" give slot {12, 7} and
    // the list "12,7"; duplicates are kept.
    frame::LimpaClausulaIn(chave);
    for (int32_t v : codigos) frame::GravaClausulaIn(chave, rtl::Variant(v));
    if (lista) {
        lista->clear();
        for (const std::string& t : textos) *lista += (lista->empty() ? "" : ",") + t;
    }
}

void TF_RDemonstrativoResultadoExercicio::PesquisaMultipla(ui::Memo& memo, int chave, const std::string& campo,
                                                           const std::string& sql, int defaultOperator,
                                                           const std::function<void(db::Query&)>& binds) {
    // Validates the memo first, so a bad line aborts before any dialog opens, and the slot then
    // holds exactly what the memo shows.
    GravaMemo(chave, memo, campo, nullptr);
    memo.SetFocus();
    ui::Owned<TF_PesquisaMultiplaSelecao5> dialogo(ui::CreateForm<TF_PesquisaMultiplaSelecao5>(nullptr));
    GanchoAbertura gancho(dialogo->QueryConsulta->Query(), binds);
    std::unique_ptr<rtl::TStringList> lista =
        dialogo->Open(sql, 1, 1, defaultOperator, pgWordSearchMultiplaSelecao, "");
    // A cancelled dialog leaves the memo alone. Otherwise the picks are appended to the lines
    // already there, not put in their place.
    if (!lista) return;
    for (int i = 0; i < lista->Count(); ++i) memo.AddLine((*lista)[i]);
}

void TF_RDemonstrativoResultadoExercicio::Btn_PesquisaAlmoxarifadoClick(ui::Component*) {
    int empresa = ChaveEmpresa(*cbxEmpresa, *Q_Empresa);
    // Warehouses use default operator 1, while the three exclusion look-ups below use 3.
    PesquisaMultipla(*MAlmoxarifado, 1, "Almoxarifado Estoque", SqlDemonstrativo("PesquisaAlmoxarifado"), 1,
                     [empresa](db::Query& q) { Liga(q, "codigo_empresa", rtl::Variant(empresa)); });
}

void TF_RDemonstrativoResultadoExercicio::Btn_PesquisaDesconsiderarContaClick(ui::Component*) {
    int empresa = ChaveEmpresa(*cbxEmpresa, *Q_Empresa);
    rtl::Variant conta = Inteiro(Edt_ContaContabil->Value());
    PesquisaMultipla(*MDesconsideraContas, 2, "Desconsidera Contas", SqlDemonstrativo("PesquisaDesconsiderarConta"), 3,
                     [empresa, conta](db::Query& q) {
                         Liga(q, "codigo_empresa", rtl::Variant(empresa));
                         Liga(q, "conta", conta);
                     });
}

void TF_RDemonstrativoResultadoExercicio::Btn_PesquisaDesconsiderarGrupoClick(ui::Component*) {
    rtl::Variant grupo = Inteiro(Edt_Grupo->Value());
    rtl::Variant familia = Inteiro(Edt_Familia->Value());
    PesquisaMultipla(*MDesconsideraGrupo, 3, "Desconsiderar Grupos", SqlDemonstrativo("PesquisaDesconsiderarGrupo"), 3,
                     [grupo, familia](db::Query& q) {
                         Liga(q, "codigo_grupo", grupo);
                         Liga(q, "codigo_familia", familia);
                     });
}

void TF_RDemonstrativoResultadoExercicio::Btn_CategoriaCompraClick(ui::Component*) {
    // Purchase categories depend on no other field, so nothing is bound.
    PesquisaMultipla(*MCategoriaCompra, 4, "Categoria Compra", SqlDemonstrativo("PesquisaCategoriaCompra"), 3,
                     [](db::Query&) {});
}

void TF_RDemonstrativoResultadoExercicio::B_VisualizaClick(ui::Component* Sender) {
    TF_Print_Form5::B_VisualizaClick(Sender);
    // A typed slip ("31/02", a year before 1900) is named as such, never taken for an empty date.
    ui::RefuseBadDates({Edt_DataInicio, Edt_DataFim, Edt_DataBase});
    // Every failed check aborts, which ends this handler before any query runs.
    if (!ValidaPeriodo(Edt_DataInicio, Edt_DataFim, Edt_DataInicio->Date(), Edt_DataFim->Date())) rtl::Abort();
    // Without a base date every receipt, payment and expense would fall out; without a company nothing is chosen.
    if (Edt_DataBase->Date() <= 0) {
        Aviso("ATENÇÃO: É necessário informar a data base.");
        Edt_DataBase->SetFocus();
        rtl::Abort();
    }
    if (ChaveEmpresa(*cbxEmpresa, *Q_Empresa) == 0) {
        Aviso("ATENÇÃO: É necessário informar a empresa.");
        cbxEmpresa->SetFocus();
        rtl::Abort();
    }
    // Runs the exit checks again, so stale labels are refreshed and an invalid account or inactive
    // group stops the run.
    Edt_ContaContabilExit(Edt_ContaContabil);
    Edt_FamiliaExit(Edt_Familia);
    Edt_GrupoExit(Edt_Grupo);

    // Cleared first, so an abort inside GravaMemo leaves the header lists empty, not holding the
    // previous run's codes.
    Almoxarifado.clear();
    DesconsideraContas.clear();
    DesconsideraGrupo.clear();
    CategoriaCompra.clear();
    GravaMemo(1, *MAlmoxarifado, "Almoxarifado Estoque", &Almoxarifado);
    // A memo with no codes leaves the list empty; at least one warehouse is required.
    if (Apara(Almoxarifado).empty()) {
        Aviso("Atenção! O Almoxarifado deve ser informado!.");
        MAlmoxarifado->SetFocus();
        rtl::Abort();
    }
    GravaMemo(2, *MDesconsideraContas, "Desconsidera Contas", &DesconsideraContas);
    GravaMemo(3, *MDesconsideraGrupo, "Desconsiderar Grupos", &DesconsideraGrupo);
    GravaMemo(4, *MCategoriaCompra, "Categoria Compra", &CategoriaCompra);

    // A foreign invoice without a quote up to its billing day would count with no value in reais.
    {
        // Built with the same parameters as Qr_Relatorio. Only the first row found is reported,
        // and the query is freed when the block ends.
        db::Query moeda;
        moeda.DatabaseName = "Data_Base";
        frame::PrepareQuery(moeda);
        moeda.SQL().SetText(SqlDemonstrativo("Qr_MoedaSemCotacao"));
        moeda.ParamByName("CODIGO_EMPRESA").SetAsInteger(ChaveEmpresa(*cbxEmpresa, *Q_Empresa));
        moeda.ParamByName("DATA_INICIAL").SetAsDateTime(Edt_DataInicio->Date());
        moeda.ParamByName("DATA_FINAL").SetAsDateTime(Edt_DataFim->Date());
        moeda.ParamByName("CODIGO_FAMILIA").SetAsInteger(static_cast<int32_t>(std::llround(Edt_Familia->Value())));
        moeda.ParamByName("CODIGO_GRUPO").SetAsInteger(static_cast<int32_t>(std::llround(Edt_Grupo->Value())));
        moeda.ParamByName("TIPO").SetAsString(RdG_GrupoTipo->Value());
        moeda.Open();
        if (!moeda.IsEmpty()) {
            // codigo_indice is read as a float and rounded, so it is shown as a whole number.
            ui::MessageDlg("Moeda " + std::to_string(std::llround(moeda.FieldByName("codigo_indice").AsFloat())) + " sem cotação até " +
                               rtl::FormatDateTime("dd/mm/yyyy", moeda.FieldByName("data_faturamento").AsDateTime()) +
                               ": cadastre a cotação.",
                           ui::MsgKind::Information, ui::mbOK);
            rtl::Abort();
        }
    }
    // Closing and preparing again lets a second run take the new parameters. Open also fires
    // Qr_RelatorioAfterOpen, so every chained query is open before the empty check.
    Qr_Relatorio.Close();
    frame::PrepareQuery(Qr_Relatorio);
    Qr_Relatorio.ParamByName("CODIGO_EMPRESA").SetAsInteger(ChaveEmpresa(*cbxEmpresa, *Q_Empresa));
    Qr_Relatorio.ParamByName("DATA_INICIAL").SetAsDateTime(Edt_DataInicio->Date());
    Qr_Relatorio.ParamByName("DATA_FINAL").SetAsDateTime(Edt_DataFim->Date());
    Qr_Relatorio.ParamByName("CODIGO_FAMILIA").SetAsInteger(static_cast<int32_t>(std::llround(Edt_Familia->Value())));
    Qr_Relatorio.ParamByName("CODIGO_GRUPO").SetAsInteger(static_cast<int32_t>(std::llround(Edt_Grupo->Value())));
    Qr_Relatorio.ParamByName("TIPO").SetAsString(RdG_GrupoTipo->Value());
    Qr_Relatorio.Open();

    if (Qr_Relatorio.IsEmpty()) {
        ui::MessageDlg("Atenção! Não há dados para a Impressão do Relatório para os parâmetros informados!.",
                       ui::MsgKind::Information, ui::mbOK);
        rtl::Abort();
    }
    // Runs after the data is open and before output, because column placement and visibility
    // follow the current checkboxes.
    AjustaLayout();
    // B_Imprime sends the report to the printer with print-to-file allowed. Any other sender shows
    // it on screen, then writes its pages.
    if (Sender == B_Imprime) {
        ppReport->settings.allowPrintToFile = true;
        ppReport->settings.device = report::DeviceType::Printer;
        ppReport->Print();
    } else {
        ppReport->settings.device = report::DeviceType::Screen;
        ui::Owned<TF_Preview> preview(ui::CreateForm<TF_Preview>(this));
        preview->Execute(*ppReport);
        GravaPaginas();
    }
}

void TF_RDemonstrativoResultadoExercicio::GravaPaginas() {
    // The host names a folder for the pages a person would have looked at (RELP_OUT_DIR).
    const char* pasta = std::getenv("RELP_OUT_DIR");
    // Nothing is written unless the variable is set and not empty.
    if (!pasta || !*pasta) return;
    // Prepare lays out the pages again. Example: three pages give relcontabil_demonstrativo.pdf
    // and _p1.png to _p3.png, each image drawn at 110.
    ppReport->Prepare();
    const report::Document& doc = ppReport->PreparedPages();
    const std::filesystem::path base = std::filesystem::path(pasta) / "relcontabil_demonstrativo";
    report::WritePdf(doc, base.string() + ".pdf");
    for (size_t i = 0; i < doc.pages.size(); ++i)
        report::WritePng(doc, static_cast<int>(i), base.string() + "_p" + std::to_string(i + 1) + ".png", 110);
}

void TF_RDemonstrativoResultadoExercicio::Qr_RelatorioAfterOpen(db::Query& dataSet) {
    // The first row's field, or Null for an empty set; it leaves that query's cursor on its first
    // row.
    auto primeiro = [](db::Query& q, const char* campo) {
        if (q.IsEmpty()) return rtl::Variant::Null();
        q.First();
        return q.FieldByName(campo).AsVariant();
    };
    // Company and period are read back from the main query's parameters, so every chained query
    // uses exactly the values the main one ran with.
    const rtl::Variant empresa = dataSet.ParamByName("CODIGO_EMPRESA").Value();
    const rtl::Variant inicio = dataSet.ParamByName("DATA_INICIAL").Value();
    const rtl::Variant fim = dataSet.ParamByName("DATA_FINAL").Value();
    const rtl::Variant base(Edt_DataBase->Date());
    const rtl::Variant local(ChaveEmpresa(*cbxEmpresaLocal, *Q_EmpresaLocal));
    // Binds the five parameters shared by receipts, payments and expenses.
    auto cinco = [&](db::Query& q) {
        q.Close();
        frame::PrepareQuery(q);
        q.ParamByName("CODIGO_EMPRESA").SetAsVariant(empresa);
        q.ParamByName("DATA_INICIAL").SetAsDateTime(inicio.ToDouble());
        q.ParamByName("DATA_FINAL").SetAsDateTime(fim.ToDouble());
        q.ParamByName("DATA_BASE").SetAsDateTime(base.ToDouble());
        q.ParamByName("CODIGO_EMPRESA_LOCAL").SetAsVariant(local);
    };
    cinco(Qr_Recebimentos);
    Qr_Recebimentos.Open();
    cinco(Qr_Pagamento);
    Qr_Pagamento.Open();
    cinco(Qr_DespesaContabil);
    Qr_DespesaContabil.ParamByName("CODIGO_EMPENHO").SetAsVariant(Inteiro(Edt_ContaContabil->Value()));
    Qr_DespesaContabil.ParamByName("TIPO_DATA").SetAsString(cxRadioGroup1->Value());
    Qr_DespesaContabil.ParamByName("listar_movimento_bancario").SetAsInteger(ChkBxMovimentacaoBancaria->Checked() ? 1 : 0);
    Qr_DespesaContabil.ParamByName("listar_objeto_custo").SetAsInteger(ChkBxQuebrarObjetoCusto->Checked() ? 1 : 0);
    Qr_DespesaContabil.ParamByName("listar_credito").SetAsInteger(ChkBxMovimentacaoBancariaCredito->Checked() ? 1 : 0);
    // This Open also fires Qr_DespesaContabilAfterOpen, which shows or hides the expense regions.
    Qr_DespesaContabil.Open();

    // The order matters: updated gross profit needs the receipts and payments, and net profit
    // needs updated gross profit and the expenses.
    Qr_LucroBrutoAtualizado.Close();
    frame::PrepareQuery(Qr_LucroBrutoAtualizado);
    Qr_LucroBrutoAtualizado.ParamByName("LUCRO_BRUTO").SetAsVariant(primeiro(dataSet, "LUCRO_BRUTO"));
    Qr_LucroBrutoAtualizado.ParamByName("DESCONTO_CLIENTE").SetAsVariant(primeiro(Qr_Recebimentos, "DESCONTO"));
    Qr_LucroBrutoAtualizado.ParamByName("JUROS_CLIENTE").SetAsVariant(primeiro(Qr_Recebimentos, "ACRESCIMO"));
    Qr_LucroBrutoAtualizado.ParamByName("DESCONTO_FORNECEDOR").SetAsVariant(primeiro(Qr_Pagamento, "PAGAMENTO_DESCONTO"));
    Qr_LucroBrutoAtualizado.ParamByName("JUROS_FORNECEDOR").SetAsVariant(primeiro(Qr_Pagamento, "PAGAMENTO_ACRESCIMO"));
    Qr_LucroBrutoAtualizado.Open();

    Qr_LucroLiquido.Close();
    frame::PrepareQuery(Qr_LucroLiquido);
    Qr_LucroLiquido.ParamByName("LUCRO_BRUTO").SetAsVariant(primeiro(Qr_LucroBrutoAtualizado, "LUCRO_BRUTO_ATUALIZADO"));
    rtl::Variant despesas = primeiro(Qr_DespesaContabil, "VALOR_TOTAL");
    // With no expense total the net-profit query still gets a number, 0.0.
    Qr_LucroLiquido.ParamByName("TOTAL_DESPESAS").SetAsVariant(despesas.IsNullOrEmpty() ? rtl::Variant(0.0) : despesas);
    Qr_LucroLiquido.ParamByName("VALOR_VENDA").SetAsVariant(primeiro(dataSet, "VALOR_TOTAL_VENDA"));
    Qr_LucroLiquido.Open();
    // primeiro moved the main set's cursor, so it is put back on its first row.
    if (!dataSet.IsEmpty()) dataSet.First();
}

void TF_RDemonstrativoResultadoExercicio::Qr_DespesaContabilAfterOpen(db::Query& dataSet) {
    ppReport->Component("ppRegion1").visible = !dataSet.IsEmpty();
    // Without expense rows the list would still close with a total of zeros under no titles.
    ppReport->Component("ppSubReport1").visible = !dataSet.IsEmpty();
}

void TF_RDemonstrativoResultadoExercicio::AjustaLayout() {
    report::Report& r = *ppReport;
    const bool quebra = ChkBxQuebrarObjetoCusto->Checked();
    const bool credito = ChkBxMovimentacaoBancariaCredito->Checked();
    r.Component("pplblCodigoObjetoCusto").visible = quebra;
    r.Component("pplblDescricaoObjetoCusto").visible = quebra;
    r.BandByName("ppGroupFooterBand1").visible = quebra;
    // Without the cost-object break the account columns take the place of the cost-object ones.
    const double codigo = (quebra ? 3.5158 : 0.0937) * kMmPorPolegada;
    const double descricao = (quebra ? 3.9446 : 0.5226) * kMmPorPolegada;
    r.Component("ppLblCodigoConta").left = codigo;
    r.Component("ppLblDescricaoConta").left = descricao;
    // The data fields copy the labels' positions, so each column stays aligned with its title.
    r.Component("ppDBTextCodigoConta").left = r.Component("ppLblCodigoConta").left;
    r.Component("ppDBTextDescricaoConta").left = r.Component("ppLblDescricaoConta").left;
    // The account's description runs up to the first figure column printed, so the room the
    // cost-object columns leave is the description's.
    const double figuras = r.Component(credito ? "ppDBTextCredito" : "ppDBTextDebito").left - 0.06 * kMmPorPolegada;
    r.Component("ppLblDescricaoConta").width = figuras - descricao;
    r.Component("ppDBTextDescricaoConta").width = figuras - descricao;
    for (const char* nome : {"ppLabelCredito", "ppDBTextCredito", "ppDBCalcCreditoObjeto", "ppDBCalcCreditoTotal", "ppLineCredito"})
        r.Component(nome).visible = credito;
    r.Component("myCheckBoxImprimeMovimentacaoBancaria").checked = ChkBxMovimentacaoBancaria->Checked();
    r.Component("myCheckBoxQuebrarObjetoCusto").checked = quebra;
    // Reset for each run, because ppDetailBand2AfterPrint hides it while printing.
    r.BandByName("ppGroupHeaderBand2").visible = true;
}

void TF_RDemonstrativoResultadoExercicio::ppReportBeforePrint(report::Report& r) {
    report::Element& logo = r.Component("ppImageLogo");
    // The tag is set before the load is tried, so the logo is fetched at most once per form, and a
    // logo that failed is not tried again on every print.
    if (logo.tag == 0) {
        logo.tag = 1;
        try {
            if (auto bmp = frame::LogotipoEmpresa()) logo.SetPictureFromBytes(bmp->Bytes());
        } catch (const std::exception&) {
            // A logo the report cannot show leaves the header without it.
        }
    }
    // The chosen item's text, or "" when nothing is chosen.
    auto razao = [](ui::ComboBox& combo) {
        int i = combo.ItemIndex();
        return i >= 0 && i < static_cast<int>(combo.Items.size()) ? combo.Items[static_cast<size_t>(i)] : std::string();
    };
    // A printed page is in one language: the chosen item's Portuguese caption, whatever the form shows.
    auto item = [this](ui::RadioGroup& g) {
        int i = g.ItemIndex();
        const std::string shown = i >= 0 && i < static_cast<int>(g.Items.size()) ? g.Items[static_cast<size_t>(i)] : std::string();
        return shown.empty() ? shown : siLang_F_Print_Form5->PortugueseItem(g.Name, i, shown);
    };
    r.Component("ppEmpresaLocal").caption = razao(*cbxEmpresaLocal);
    r.Component("ppEmpresa").caption = razao(*cbxEmpresa);
    r.Component("ppPeriodo").caption = Edt_DataInicio->Text() + " a " + Edt_DataFim->Text();
    r.Component("ppDataBase").caption = Edt_DataBase->Text();
    r.Component("ppRelativo").caption = item(*cxRadioGroup1);
    // The account as the expense lines print it: its code without a thousands separator.
    r.Component("ppContaContabil").caption = rtl::FormatFloat("0", Edt_ContaContabil->Value()) + " - " + lbNomeEmpenho->Caption();
    r.Component("ppFamilia").caption = Edt_Familia->FormattedText() + " - " + Label11->Caption();
    // An empty group prints as "0".
    std::string grupo = Edt_Grupo->Text().empty() ? "0" : Edt_Grupo->FormattedText();
    r.Component("ppGrupo").caption = grupo + " - " + Label8->Caption();
    for (auto [nome, lista] : {std::pair{"ppAlmoxarifado", &Almoxarifado}, std::pair{"ppDesconsiderarContas", &DesconsideraContas},
                               std::pair{"ppDesconsiderarGrupos", &DesconsideraGrupo}, std::pair{"ppCategoriaCompra", &CategoriaCompra}}) {
        report::Element& e = r.Component(nome);
        // Each code list is cut to its own element's width.
        e.caption = ListaQueCabe(*lista, e);
    }
    r.Component("ppTipoGrupo").caption = item(*RdG_GrupoTipo);
    // The database user is queried again on every print.
    r.Component("ppNomeUsuario").caption = UsuarioBanco();
}

void TF_RDemonstrativoResultadoExercicio::ppGroupFooterBand1BeforePrint(report::Band& band, bool&) {
    // Reads the current expense row as the footer prints; with no data, linha is 0.
    const int linha = Qr_DespesaContabil.Active() && !Qr_DespesaContabil.IsEmpty()
                          ? Qr_DespesaContabil.FieldByName("LINHA_OBJETO_CUSTO").AsInteger()
                          : 0;
    // Sums show only when the cost object has more than one row. Credit sums also need credit to
    // be checked.
    const bool varias = linha > 1;
    const bool credito = ChkBxMovimentacaoBancariaCredito->Checked();
    for (const char* nome : {"ppLineObjetoCusto", "ppDBCalcDebitoObjeto", "ppDBCalcSaldoObjeto", "ppDBCalcPercentualObjeto"})
        ppReport->Component(nome).visible = varias;
    ppReport->Component("ppDBCalcCreditoObjeto").visible = varias && credito;
    ppReport->Component("ppLineCredito").visible = varias && credito;
    // A single-row cost object prints no sums: only a thin gap closes it.
    band.height = (linha == 1 ? 0.0659667 : 0.1979) * kMmPorPolegada;
}

void TF_RDemonstrativoResultadoExercicio::ppDetailBand2AfterPrint(report::Band&) {
    // A page break inside the expense list must not repeat the stock column titles.
    ppReport->BandByName("ppGroupHeaderBand2").visible = false;
}

void TF_RDemonstrativoResultadoExercicio::ppRegion2Print(report::Element&) {
    // Pairs with ppDetailBand2AfterPrint: printing ppRegion2 switches the header back on.
    ppReport->BandByName("ppGroupHeaderBand2").visible = true;
}

void Ex_F_RDemonstrativoResultadoExercicio_Impl(uint8_t modal) {
    // The form is owned by the application and shown modal or not according to the host's flag.
    frame::ExibeFormulario(ui::CreateForm<TF_RDemonstrativoResultadoExercicio>(&ui::App()), modal);
}
