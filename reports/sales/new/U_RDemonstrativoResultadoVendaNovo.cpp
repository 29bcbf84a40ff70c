// The new sales-results form: construction from its data, the defaults of FormShow, the field
// exits, the searches and the switch that shows the break option for the analytic layout only.
#include "reports/sales/new/U_RDemonstrativoResultadoVendaNovo.h"

#include "frame/data/U_RotinasBanco.h"
#include "frame/forms/TF_PesquisaGlobal5.h"
#include "frame/forms/TF_PesquisaGlobal5Report.h"
#include "frame/forms/preview.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "reports/sales/new/sales_new_data.h"
#include "reports/sales/common/pesquisas.h"
#include "reports/sales/new/vendas_novo_util.h"
#include "reports/sales/standard/sales_standard_data.h"

// Global instance pointer, starting null.
TF_RDemonstrativoResultadoVendaNovo* F_RDemonstrativoResultadoVendaNovo = nullptr;

using namespace vendas_novo;

namespace {


// Builds a query component owned by owner: the component and its inner query get the same name,
// the query points at the "Data_Base" database and receives its SQL text before Connect is called.
ui::QueryComponent* NovaQuery(ui::Component* owner, const char* name, const std::string& sql) {
    auto* q = new ui::QueryComponent(owner);
    q->Name = name;
    q->Query().Name = name;
    q->Query().DatabaseName = "Data_Base";
    q->Query().SQL().SetText(sql);
    q->Connect();
    return q;
}

}  // namespace

// The setup order matters. Handlers are bound by name first. BindMembers runs only after
// LoadDescendant has created the components. The queries are created before CriaLayouts, because
// each layout binds to their Query() objects and the returns-by-day helper wraps Q_Devolucoes.
TF_RDemonstrativoResultadoVendaNovo::TF_RDemonstrativoResultadoVendaNovo(ui::Component* owner) : TF_Print_Form5(owner) {
    Name = "F_RDemonstrativoResultadoVendaNovo";
    using T = TF_RDemonstrativoResultadoVendaNovo;
    // bindN wraps a member function in the callback Bind expects, under the event's name, so
    // "FormShow" ends in FormShow(sender).
    auto bindN = [this](const char* n, void (T::*m)(ui::Component*)) { Bind(n, [this, m](ui::Component* s) { (this->*m)(s); }); };
    bindN("FormShow", &T::FormShow);
    bindN("B_VisualizaClick", &T::B_VisualizaClick);
    bindN("rdgTipoRelPropertiesChange", &T::rdgTipoRelPropertiesChange);
    bindN("dbeEmpresaExit", &T::dbeEmpresaExit);
    bindN("NumEdit3Exit", &T::NumEdit3Exit);
    bindN("NumEdit4Exit", &T::NumEdit4Exit);
    bindN("NumEdit8Exit", &T::NumEdit8Exit);
    bindN("dbePedidoExit", &T::dbePedidoExit);
    bindN("dbeAlmoxarifadoExit", &T::dbeAlmoxarifadoExit);
    bindN("edtCFOPExit", &T::edtCFOPExit);
    bindN("edtUFExit", &T::edtUFExit);
    bindN("mmCatSaidaExit", &T::mmCatSaidaExit);
    bindN("mmCatEntradaExit", &T::mmCatEntradaExit);
    bindN("mmLinhaExit", &T::mmLinhaExit);
    bindN("btnUFClick", &T::btnUFClick);

    // Search buttons: every row of the form's table (sales_new::PesquisasDoFormulario) but the
    // state's, whose list is the form's own.
    for (const auto& linha : sales_new::PesquisasDoFormulario()) {
        // Copies are taken because the click lambda outlives this loop pass. Only button is
        // captured; field serves only to name the key handler.
        std::string button = linha.button, field = linha.field;
        // The state row is skipped here. edtUF gets its own F3 handler below, and btnUFClick runs
        // the search with sempreSaida set.
        if (button == "btnUF") continue;
        Bind(button + "Click", [this, button](ui::Component*) {
            // The row is looked up again by button name at click time. Its SQL is copied, so the
            // conditions added below never change the table's text.
            const auto& p = sales_common::Pesquisa(sales_new::PesquisasDoFormulario(), button);
            std::string sql = p.sql;
            VinculosPesquisa binds;
            // The order search is narrowed by agent and client. A 0 code means no filter, so only
            // a nonzero code adds a condition and a bind.
            if (button == "B_Pedido") {
                if (dbeAgente->Value() != 0) sales_common::CondicaoCodigo(sql, "p.codigo_representante", "AGENTE", dbeAgente->Value(), binds);
                if (dbeCliente->Value() != 0) sales_common::CondicaoCodigo(sql, "p.codigo_cliente", "CLIENTE", dbeCliente->Value(), binds);
            }
            // The product search receives the order and every product line whose trimmed text is
            // not empty; those lines are passed as typed, untrimmed.
            if (button == "B_Produto") {
                std::vector<std::string> linhas;
                for (const auto& l : mmLinha->Lines())
                    if (!Trim(l).empty()) linhas.push_back(l);
                sales_common::PesquisaProduto(sql, dbePedido->Value(), linhas, binds);
            }
            // ORDER BY is appended after every condition, so it is always the last clause.
            if (!p.order.empty()) sql += " ORDER BY " + p.order;
            // sempreSaida is false here: an empty choice leaves the field and its exit untouched.
            Pesquisa(FindControl(p.field), sql, p.result, p.defaultField, p.op, false, binds);
        });
        // F3 in a search field clicks that field's button, so the key and the mouse follow the
        // same path.
        BindKey(field + "KeyDown", [this, button](ui::Component*, ui::Key& key, unsigned) {
            if (key == ui::vk::F3) FindControl(button)->Click();
        });
    }
    BindKey("edtUFKeyDown", [this](ui::Component*, ui::Key& key, unsigned) {
        // The state field's F3 calls btnUFClick directly, because its row was skipped in the loop.
        if (key == ui::vk::F3) btnUFClick(btnUF);
    });
    // The state is typed in upper case.
    BindKeyPress("edtUFKeyPress", [](ui::Component*, char32_t& key) {
        // Only ASCII a to z are shifted, so 's' becomes 'S'; every other character passes
        // unchanged.
        if (key >= U'a' && key <= U'z') key = key - U'a' + U'A';
    });

    RegisterNumEdit();
    frame::InstallReportDevices();
    LoadDescendant(sales_new::FormData(), sales_new::TextTable());
    TF_RDemonstrativoResultadoVendaNovo_Members::BindMembers(*this);

    // Each query but Q_Empresa takes its SQL from the new statement's set under its own name.
    // Q_Empresa takes it from the standard set.
    auto q = [this](const char* nome) { return NovaQuery(this, nome, sales_new::Sql(nome)); };
    Q_Relatorio = q("Q_Relatorio");
    Q_Devolucoes = q("Q_Devolucoes");
    Q_ResumoProduto = q("Q_ResumoProduto");
    Q_Total = q("Q_Total");
    Q_RelatorioSintetico = q("Q_RelatorioSintetico");
    Q_DevolucaoSintetico = q("Q_DevolucaoSintetico");
    Q_RelatorioSinteticoCliente = q("Q_RelatorioSinteticoCliente");
    Q_DevolucaoSinteticoCliente = q("Q_DevolucaoSinteticoCliente");
    Q_Empresa = NovaQuery(this, "Q_Empresa", sales_standard::Sql("Q_Empresa"));
    qryCatSaida = q("qryCatSaida");
    qryCatEntrada = q("qryCatEntrada");
    qryLinha = q("qryLinha");

    // Layout creation must stay after the queries above, since it reads them.
    CriaLayouts();
}

// ---------------------------------------------------------------- show and layout option

void TF_RDemonstrativoResultadoVendaNovo::FormShow(ui::Component* sender) {
    TF_Print_Form5::FormShow(sender);
    dbeEmpresa->SetText(Inteiro(frame::EmpresaAtual().ToDouble()));
    dbeEmpresaExit(dbeEmpresa);
    // The cast drops the time-of-day fraction of the server's date-time, so 45000.75 becomes
    // 45000.0 and both dates start at the whole server day.
    cxDataInicial->SetDate(static_cast<double>(static_cast<long>(frame::DataHoraServidor())));
    cxDataFinal->SetDate(static_cast<double>(static_cast<long>(frame::DataHoraServidor())));
}

void TF_RDemonstrativoResultadoVendaNovo::rdgTipoRelPropertiesChange(ui::Component*) {
    // Index 0 is the analytic layout. Only that layout shows Panel_5 and the break option, and the
    // form grows from 690 to 740 to fit them.
    const bool analitico = rdgTipoRel->ItemIndex() == 0;
    Panel_5->SetVisible(analitico);
    rdgFormatoQuebra->SetVisible(analitico);
    Height = analitico ? 740 : 690;
}

// ---------------------------------------------------------------- searches

void TF_RDemonstrativoResultadoVendaNovo::Pesquisa(ui::Control* campo, const std::string& sql, int result, int field, int op,
                                                    bool sempreSaida, const VinculosPesquisa& binds) {
    campo->SetFocus();
    rtl::Variant v;
    // The cost warehouse uses the report search dialog, held by an owning guard for this call, and
    // takes the first string of the list it returns. Every other field uses the shared global
    // search with word search and the given binds.
    if (campo == dbeAlmoxarifado) {
        auto* dlg = ui::CreateForm<TF_PesquisaGlobal5Report>(this);
        ui::Owned<TF_PesquisaGlobal5Report> own(dlg);
        dlg->parametrosPesquisa.Sql = sql;
        auto lista = dlg->Open();
        if (lista && lista->Count() > 0) v = rtl::Variant(lista->Strings(0));
    } else {
        v = F_PesquisaGlobal5->Open(sql, result, field, op, pgWordSearch, "", binds);
    }
    // On an empty choice the exit runs only when sempreSaida is set, as it is for the state, so
    // that label is refreshed even without a choice.
    if (v.IsNullOrEmpty()) {
        if (sempreSaida && campo->OnExit) campo->OnExit(campo);
        return;
    }
    // A memo gets the choice appended as a new line, so repeated searches build a list of codes. A
    // number edit takes the choice as a number; any other control takes it as text.
    if (auto* memo = dynamic_cast<ui::Memo*>(campo)) memo->AddLine(v.ToString());
    else if (auto* num = dynamic_cast<TNumEdit*>(campo)) num->SetValue(v.ToDouble());
    else campo->SetText(v.ToString());
    campo->SetFocus();
    // The exit then runs so the field's label matches the value just placed.
    if (campo->OnExit) campo->OnExit(campo);
}

// The state search sets the field only on a choice, and runs the exit in any case.
void TF_RDemonstrativoResultadoVendaNovo::btnUFClick(ui::Component*) {
    // The state row comes from the form's own list, not from the search table the loop in the
    // constructor walks.
    const auto& p = sales_new::Pesquisa("btnUF");
    Pesquisa(edtUF, p.sql, p.result, p.defaultField, p.op, true);
}

// ---------------------------------------------------------------- field exits

// A code's description into its label: "<Todos>" for 0, empty when the code is unknown.
void TF_RDemonstrativoResultadoVendaNovo::SaidaCodigo(TNumEdit* campo, const char* tabela, const char* coluna, const char* chave,
                                                       ui::Label* rotulo) {
    if (campo->Value() == 0) {
        rotulo->SetCaption("<Todos>");
        return;
    }
    // The lookup reads coluna from tabela where chave equals the field's value as a whole number.
    rtl::Variant r = frame::BuscaValorCampo(tabela, coluna, chave, "", rtl::Variant(Inteiro(campo->Value())));
    rotulo->SetCaption(r.IsNullOrEmpty() ? "" : r.ToString());
}

void TF_RDemonstrativoResultadoVendaNovo::dbeEmpresaExit(ui::Component*) {
    lblEmpresa->SetCaption(Trim(dbeEmpresa->Text()).empty() ? "<Todos>" : "");
}
// The three numbered exits share SaidaCodigo for the agent, the client and the product, each with
// its own table, name column and key.
void TF_RDemonstrativoResultadoVendaNovo::NumEdit3Exit(ui::Component*) {
    SaidaCodigo(dbeAgente, "dravo_fin.representante", "razao_social", "codigo_representante", lblAgente);
}
void TF_RDemonstrativoResultadoVendaNovo::NumEdit4Exit(ui::Component*) {
    SaidaCodigo(dbeCliente, "dravo_fin.cliente", "nome_fantazia", "codigo_cliente", lblCliente);
}
void TF_RDemonstrativoResultadoVendaNovo::NumEdit8Exit(ui::Component*) {
    SaidaCodigo(dbeProduto, "dravo_ven.produto", "descricao", "codigo_produto", lblProduto);
}
void TF_RDemonstrativoResultadoVendaNovo::dbePedidoExit(ui::Component*) {
    Label13->SetCaption(dbePedido->Value() == 0 ? "<Todos>" : "");
}
void TF_RDemonstrativoResultadoVendaNovo::dbeAlmoxarifadoExit(ui::Component*) {
    // The cost warehouse has no "all" value. A 0 warns, puts the focus back and aborts the exit
    // before any lookup.
    if (dbeAlmoxarifado->Value() == 0) {
        ui::MessageDlg("Informe o Almoxarifado de Custo!", ui::MsgKind::Warning, ui::mbOK, "Atenção");
        dbeAlmoxarifado->SetFocus();
        rtl::Abort();
    }
    rtl::Variant r = frame::BuscaValorCampo("dravo_mat.almoxarifado", "nome", "codigo_almoxarifado", "",
                                            rtl::Variant(Inteiro(dbeAlmoxarifado->Value())));
    if (!r.IsNullOrEmpty()) lblAlmoxarifado->SetCaption(r.ToString());  // unknown: the caption stays
}
void TF_RDemonstrativoResultadoVendaNovo::edtCFOPExit(ui::Component*) {
    if (edtCFOP->Value() == 0) {
        lblDescCfop->SetCaption("<Todos>");
        return;
    }
    // An unknown code leaves an empty label.
    rtl::Variant r = frame::BuscaValorCampo("DRAVO_MAT.NATUREZA_OPERACAO", "NOME", "CODIGO_NATUREZA_OPERACAO", "",
                                            rtl::Variant(Inteiro(edtCFOP->Value())));
    lblDescCfop->SetCaption(r.IsNullOrEmpty() ? "" : r.ToString());
}
void TF_RDemonstrativoResultadoVendaNovo::edtUFExit(ui::Component*) {
    // The state is trimmed and upper-cased, and written back only when it changed; " sp" becomes
    // "SP".
    const std::string uf = Maiusculas(Trim(edtUF->Text()));
    if (uf != edtUF->Text()) edtUF->SetText(uf);
    if (uf.empty()) {
        txtUF->SetCaption("<Todas>");
        return;
    }
    // The name is looked up with the normalized text, so the typed case and spaces never matter.
    rtl::Variant r = frame::BuscaValorCampo("DRAVO_MAT.ESTADO", "NOME", "UF", "", rtl::Variant(uf));
    txtUF->SetCaption(r.IsNullOrEmpty() ? "" : r.ToString());
}
void TF_RDemonstrativoResultadoVendaNovo::mmCatSaidaExit(ui::Component*) {
    // Like the company memo, the category and line memos are only named at run time. Each exit
    // only toggles between "<Todas>" and an empty label.
    lblCatSaida->SetCaption(mmCatSaida->Text().empty() ? "<Todas>" : "");
}
void TF_RDemonstrativoResultadoVendaNovo::mmCatEntradaExit(ui::Component*) {
    lblCatEntrada->SetCaption(mmCatEntrada->Text().empty() ? "<Todas>" : "");
}
void TF_RDemonstrativoResultadoVendaNovo::mmLinhaExit(ui::Component*) {
    lblLinha->SetCaption(Trim(mmLinha->Text()).empty() ? "<Todas>" : "");
}
