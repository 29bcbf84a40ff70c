// The standard sales-results form: field exits, searches, the currency switch and the run that
// writes the IN-list keys, binds the queries and previews or prints the chosen layout.
#include "reports/sales/common/parametros.h"
#include "reports/sales/standard/U_RDemonstrativoResultadoVendaFaturamento.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "frame/data/U_RotinasBanco.h"
#include "frame/forms/TF_PesquisaGlobal5.h"
#include "frame/forms/TF_PesquisaGlobal5Report.h"
#include "frame/forms/preview.h"
#include "platform/report/devices.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format_settings.h"
#include "platform/ui/application.h"
#include "reports/sales/common/sql_texto.h"
#include "reports/sales/standard/sales_standard_data.h"

// Global pointer to the form, null until something assigns it.
TF_RDemonstrativoResultadoVendaFaturamento* F_RDemonstrativoResultadoVendaFaturamento = nullptr;

namespace {


using sales_common::Trim;

// Codes are passed to the look-ups as integer text made by TextoInteiro rather than as doubles.
std::string Num(double v) { return sales_common::TextoInteiro(v); }

// A query of the form on "Data_Base", one statement each.
ui::QueryComponent* NovaQuery(ui::Component* owner, const char* name, const std::string& sql) {
    // The component and its query both carry the name, and the query always runs on the
    // "Data_Base" connection.
    auto* q = new ui::QueryComponent(owner);
    q->Name = name;
    q->Query().Name = name;
    q->Query().DatabaseName = "Data_Base";
    q->Query().SQL().SetText(sql);
    q->Connect();  // the run opens the bare query after binding it
    return q;
}

void Aviso(const std::string& t) { ui::MessageDlg(t, ui::MsgKind::Warning, ui::mbOK); }

}  // namespace

// The standard package is listed before the common one. CarregaLayout takes the first package that
// has a layout, so a standard file wins over a common one with the same name.
EdicaoResultadoVenda TF_RDemonstrativoResultadoVendaFaturamento::EdicaoPadrao() {
    EdicaoResultadoVenda e;
    e.formulario = sales_standard::FormData();
    e.textos = sales_standard::TextTable();
    e.pacotes = {&DadosVendasPadrao(), &DadosVendasComum()};
    e.pesquisas = &sales_standard::Pesquisas();
    return e;
}

// Delegates to the edition constructor, so the standard form is only the standard edition's data
// run through the same Constroi.
TF_RDemonstrativoResultadoVendaFaturamento::TF_RDemonstrativoResultadoVendaFaturamento(ui::Component* owner)
    : TF_RDemonstrativoResultadoVendaFaturamento(owner, EdicaoPadrao()) {}

TF_RDemonstrativoResultadoVendaFaturamento::TF_RDemonstrativoResultadoVendaFaturamento(ui::Component* owner,
                                                                                       const EdicaoResultadoVenda& edicao)
    : TF_Print_Form5(owner), edicao_(edicao) {
    // The whole form (bindings, components, queries and layouts) is built inside the constructor.
    Constroi();
}

// Assembled texts are kept in textos_ by name, and later calls return the stored string. A name
// that no package has as "<name>.sql" gives nullptr and is not stored, so each later call scans
// the packages again.
const std::string* TF_RDemonstrativoResultadoVendaFaturamento::TextoSql(const std::string& nome) {
    auto it = textos_.find(nome);
    if (it != textos_.end()) return &it->second;
    bool tem = false;
    for (const auto* p : edicao_.pacotes) tem = tem || p->Tem(nome + ".sql");
    if (!tem) return nullptr;
    return &(textos_[nome] = sales_common::MontaSql(nome + ".sql", edicao_.pacotes));
}

// Returns the first package's "<nome>.json" turned into a report named nome, or nullptr when no
// package has it; LigaRelatorios skips any layout left null.
std::unique_ptr<report::Report> TF_RDemonstrativoResultadoVendaFaturamento::CarregaLayout(const std::string& nome) {
    for (const auto* p : edicao_.pacotes)
        if (const char* json = p->Procura(nome + ".json")) {
            auto r = report::Report::FromJson(json);
            r->name = nome;
            return r;
        }
    return nullptr;
}

// Collects only the layouts that were loaded, always in this fixed order.
std::vector<report::Report*> TF_RDemonstrativoResultadoVendaFaturamento::Relatorios() const {
    std::vector<report::Report*> v;
    for (const auto* r : {&PPR_ResultadoVenda, &PPR_ResultadoVendaSintetico, &PPR_ResultadoVendaSinteticoCliente,
                          &PPR_ResultadoVendaResumo, &ppReportDevAnalitico, &ppReportDevSintetico, &ppReportDevSinteticoCliente})
        if (*r) v.push_back(r->get());
    return v;
}

// The order matters: event and key handlers are registered first, then the form and layer are
// loaded, then members are bound, and only then are queries and layouts created and wired to them.
void TF_RDemonstrativoResultadoVendaFaturamento::Constroi() {
    Name = edicao_.nome;
    // Wraps a member function pointer in a callback and registers it under the event name the form
    // data uses.
    auto bindN = [this](const char* n, void (TF_RDemonstrativoResultadoVendaFaturamento::*m)(ui::Component*)) {
        Bind(n, [this, m](ui::Component* s) { (this->*m)(s); });
    };
    using T = TF_RDemonstrativoResultadoVendaFaturamento;
    bindN("FormShow", &T::FormShow);
    bindN("B_VisualizaClick", &T::B_VisualizaClick);
    bindN("rgMoedaPropertiesChange", &T::rgMoedaPropertiesChange);
    bindN("dbeEmpresaExit", &T::dbeEmpresaExit);
    bindN("NumEdit3Exit", &T::NumEdit3Exit);
    bindN("edtMatrizExit", &T::edtMatrizExit);
    bindN("NumEdit4Exit", &T::NumEdit4Exit);
    bindN("dbePedidoExit", &T::dbePedidoExit);
    bindN("dbeMemoLinhaProdutosExit", &T::dbeMemoLinhaProdutosExit);
    bindN("NumEdit8Exit", &T::NumEdit8Exit);
    bindN("dbeAlmoxarifadoExit", &T::dbeAlmoxarifadoExit);
    bindN("edtRegiaoVendasExit", &T::edtRegiaoVendasExit);
    bindN("edtCategoriaPedidoExit", &T::edtCategoriaPedidoExit);
    bindN("edtTipoClienteExit", &T::edtTipoClienteExit);
    bindN("dbeTabelaPrecoExit", &T::dbeTabelaPrecoExit);
    bindN("edtFiltrarMoedaExit", &T::edtFiltrarMoedaExit);
    bindN("edtConverterParaExit", &T::edtConverterParaExit);

    // Search SQL by button: the texts and Open's arguments are data of the edition (pesquisas.txt).
    // An edition over the standard tree also names, until its layer removes them, the standard
    // search buttons and fields it does not have (their F3 keys below too).
    std::vector<sales_common::PesquisaBotao> pesquisas = *edicao_.pesquisas;
    // With a layer, the standard search rows whose button the edition lacks are added, so the
    // standard buttons still present before the layer loads have handlers.
    if (edicao_.camada)
        for (const auto& p : sales_standard::Pesquisas())
            if (std::none_of(pesquisas.begin(), pesquisas.end(), [&p](const auto& q) { return q.button == p.button; })) pesquisas.push_back(p);
    for (const auto& s : pesquisas) {
        std::string button = s.button;
        // button is captured by value so each handler keeps its own name after the loop moves on.
        Bind(button + "Click", [this, button](ui::Component*) {
            const auto& p = sales_common::Pesquisa(*edicao_.pesquisas, button);
            if (button == "btnMatriz") {
                dbeCliente->SetText("");
                dbeCliente->SetValue(0);
                lblCliente->SetCaption("< Todos >");
            }
            // The two currency buttons are disabled by rgMoedaPropertiesChange; a click that still
            // arrives, such as one from F3, is ignored.
            if (button == "btnFiltrarMoeda" && !btnFiltrarMoeda->Enabled()) return;
            if (button == "btnConverterPara" && !btnConverterPara->Enabled()) return;
            ui::Control* campo = FindControl(p.field);
            std::string sql = p.sql;
            VinculosPesquisa binds;
            AjustaPesquisa(button, sql, binds);
            // ORDER BY goes on after AjustaPesquisa, so conditions it adds come before it. For
            // example "SELECT ... WHERE a = 1" plus an added condition becomes "SELECT ... WHERE a
            // = 1 AND ... ORDER BY nome".
            if (!p.order.empty()) sql += " ORDER BY " + p.order;
            Pesquisa(campo, sql, p.result, p.defaultField, p.op, binds);
        });
    }
    // Pairs of field and button. With a layer, standard pairs are added only for fields that the
    // edition's own pairs do not already name.
    auto teclas = sales_standard::TeclasF3(*edicao_.pesquisas);
    if (edicao_.camada)
        for (const auto& k : sales_standard::TeclasF3(sales_standard::Pesquisas()))
            if (std::none_of(teclas.begin(), teclas.end(), [&k](const auto& t) { return t.first == k.first; })) teclas.push_back(k);
    for (const auto& k : teclas) {
        std::string field = k.first, button = k.second;
        BindKey(field + "KeyDown", [this, button](ui::Component*, ui::Key& key, unsigned) {
            // F3 in the field clicks its search button, which runs the click handler bound above.
            if (key == ui::vk::F3) FindControl(button)->Click();
        });
    }
    // An edition may register extra handlers here, before its form data is loaded.
    if (edicao_.ligaEventos) edicao_.ligaEventos(*this);

    RegisterNumEdit();
    frame::InstallReportDevices();  // the preview window and the print dialog of the layouts
    LoadDescendant(edicao_.formulario, edicao_.textos);
    // Components named for removal are freed before the layer loads, so the layer does not meet
    // the standard components it replaces.
    if (edicao_.camada) {
        for (const auto& nome : edicao_.componentesRemovidos)
            if (ui::Component* c = FindComponent(nome)) ui::Free(c);
        LoadDescendant(edicao_.camada, edicao_.textosCamada);
    }
    // Members are bound after both loads. The removed names are passed along so those members are
    // not bound to anything.
    TF_RDemonstrativoResultadoVendaFaturamento_Members::BindMembers(*this, edicao_.componentesRemovidos);

    // The queries the edition has texts for.
    for (auto [q, nome] : std::initializer_list<std::pair<ui::QueryComponent**, const char*>>{
             {&Q_Relatorio, "Q_Relatorio"}, {&Q_Devolucoes, "Q_Devolucoes"}, {&Q_Total, "Q_Total"},
             {&Q_Empresa, "Q_Empresa"}, {&Q_TabelaPreco, "Q_TabelaPreco"}, {&Q_RelatorioSintetico, "Q_RelatorioSintetico"},
             {&Q_DevolucaoSintetico, "Q_DevolucaoSintetico"}, {&Q_ResumoFaturamento, "Q_ResumoFaturamento"},
             {&Q_RelatorioSinteticoCliente, "Q_RelatorioSinteticoCliente"},
             {&Q_DevolucaoSinteticoCliente, "Q_DevolucaoSinteticoCliente"},
             {&Q_RelatorioSomenteResumo, "Q_RelatorioSomenteResumo"}})
        if (const std::string* t = TextoSql(nome)) *q = NovaQuery(this, nome, *t);
    // The period's returns only where they stand beside the edition's own per-day text.
    for (const auto* p : edicao_.pacotes)
        if (p->Tem("Q_Devolucoes.sql")) {
            if (Q_Devolucoes && p->Tem("Q_DevolucoesPeriodo.sql")) {
                textoDevolucoesDia_ = TextoSql("Q_Devolucoes");
                textoDevolucoesPeriodo_ = TextoSql("Q_DevolucoesPeriodo");
            }
            break;
        }

    // A layout that no package has stays null, and its wiring block in LigaRelatorios is skipped.
    PPR_ResultadoVenda = CarregaLayout("PPR_ResultadoVenda");
    PPR_ResultadoVendaSintetico = CarregaLayout("PPR_ResultadoVendaSintetico");
    PPR_ResultadoVendaSinteticoCliente = CarregaLayout("PPR_ResultadoVendaSinteticoCliente");
    PPR_ResultadoVendaResumo = CarregaLayout("PPR_ResultadoVendaResumo");
    ppReportDevAnalitico = CarregaLayout("ppReportDevAnalitico");
    ppReportDevSintetico = CarregaLayout("ppReportDevSintetico");
    ppReportDevSinteticoCliente = CarregaLayout("ppReportDevSinteticoCliente");
    LigaRelatorios();
}

// The pipelines and print-time hooks of each layout the edition has.
void TF_RDemonstrativoResultadoVendaFaturamento::LigaRelatorios() {
    // Each block runs only for a layout that loaded. It uses the queries that layout's pipelines
    // need, so the edition must supply those query texts along with the layout.
    if (PPR_ResultadoVenda) {
        PPR_ResultadoVenda->BindQuery("ppBDEPipeline1", Q_Relatorio->Query());
        // textoDevolucoesPeriodo_ is set only by the per-day choice in Constroi. In that case
        // pipeline 3 reads the DevolucoesPorDia pipeline, keyed by DATA_FATURAMENTO, instead of
        // the bare returns query.
        if (textoDevolucoesPeriodo_) {
            devolucoesDia_ = std::make_unique<sales_common::DevolucoesPorDia>(Q_Devolucoes->Query(), *textoDevolucoesDia_,
                                                                              *textoDevolucoesPeriodo_, "DATA_FATURAMENTO");
            PPR_ResultadoVenda->BindPipeline("ppBDEPipeline3", devolucoesDia_->Pipeline());
        } else {
            PPR_ResultadoVenda->BindQuery("ppBDEPipeline3", Q_Devolucoes->Query());
        }
        PPR_ResultadoVenda->BindQuery("ppBDETotal", Q_Total->Query());
        PPR_ResultadoVenda->BeforePrint = [this](report::Report& r) {
            ReportBeforePrint(r, "ppImage1", "ppLblMatrizResultadoVenda", "ppLblMoedaResultadoVenda", "ppTxtMoedaResultadoVenda",
                              "ppGroupHeaderBand12", "ppGroupFooterBand12", false);
            // DataDevolucao goes back to 0 at each print, so a new preview does not start from the
            // last date of the previous run.
            DataDevolucao = 0;
        };
        // The header band fills its captions from this report each time it prints.
        PPR_ResultadoVenda->BandByName("ppHeaderBand1").BeforePrint = [this](report::Band&, bool&) { Cabecalhos(*PPR_ResultadoVenda); };
        PPR_ResultadoVenda->BandByName("ppGroupFooterBand2").BeforePrint = [this](report::Band& b, bool& p) { ppGroupFooterBand2BeforePrint(b, p); };
        PPR_ResultadoVenda->BandByName("ppSummaryBand1").BeforePrint = [this](report::Band& b, bool& p) { ppSummaryBand1BeforePrint(b, p); };
        // The returns type group footer reads its caption from the same Q_Devolucoes that feeds
        // pipeline 3.
        TotalTipo(*PPR_ResultadoVenda, "ppGroupFooterBand3", "ppLblTotalTipoDev", Q_Devolucoes);
    }

    if (PPR_ResultadoVendaSintetico) {
        PPR_ResultadoVendaSintetico->BindQuery("ppBDEPipeline2", Q_RelatorioSintetico->Query());
        PPR_ResultadoVendaSintetico->BindQuery("ppBDEPipeline4", Q_DevolucaoSintetico->Query());
        PPR_ResultadoVendaSintetico->BeforePrint = [this](report::Report& r) {
            ReportBeforePrint(r, "ppImage2", "ppLblMatrizResultadoVendaSintetico", "ppLblMoedaResultadoVendaSintetico",
                              "ppTxtMoedaResultadoVendaSintetico", "ppGroupHeaderBand13", "ppGroupFooterBand13", false);
        };
        PPR_ResultadoVendaSintetico->BandByName("ppHeaderBand2").BeforePrint = [this](report::Band&, bool&) {
            Cabecalhos(*PPR_ResultadoVendaSintetico);
        };
        PPR_ResultadoVendaSintetico->BandByName("ppSummaryBand3").BeforePrint = [this](report::Band& b, bool& p) { ppSummaryBand3BeforePrint(b, p); };
        TotalTipo(*PPR_ResultadoVendaSintetico, "ppGroupFooterBand6", "ppLblTotalTipoDev6", Q_DevolucaoSintetico);
        // The billing summary pipeline is bound only when the edition has a Q_ResumoFaturamento
        // text.
        if (Q_ResumoFaturamento) PPR_ResultadoVendaSintetico->BindQuery("ppResumoFaturamento", Q_ResumoFaturamento->Query());
    }

    if (PPR_ResultadoVendaSinteticoCliente) {
        report::Report& r = *PPR_ResultadoVendaSinteticoCliente;
        r.BindQuery("ppBDEPipeline5", Q_RelatorioSinteticoCliente->Query());
        r.BindQuery("ppBDEPipeline6", Q_DevolucaoSinteticoCliente->Query());
        r.BeforePrint = [this](report::Report& rep) {
            ReportBeforePrint(rep, "ppImage3", "ppLblMatrizResultadoVendaSinteticoCliente", "ppLblMoedaResultadoVendaSinteticoCliente",
                              "ppTxtMoedaResultadoVendaSinteticoCliente", "ppGroupHeaderBand14", "ppGroupFooterBand14", false);
        };
        r.BandByName("ppHeaderBand3").BeforePrint = [this](report::Band&, bool&) { Cabecalhos(*PPR_ResultadoVendaSinteticoCliente); };
        r.BandByName("ppSummaryBand4").BeforePrint = [this](report::Band& b, bool& p) { ppSummaryBand4BeforePrint(b, p); };
        TotalTipo(r, "ppGroupFooterBand4", "ppLblTotalTipoDev4", Q_DevolucaoSinteticoCliente);
    }

    if (PPR_ResultadoVendaResumo) {
        report::Report& r = *PPR_ResultadoVendaResumo;
        r.BindQuery("ppRelatorioSomenteResumo", Q_RelatorioSomenteResumo->Query());
        r.BeforePrint = [this](report::Report& rep) {
            // The summary-only layout has no group bands, so the two band names are empty.
            ReportBeforePrint(rep, "ppImage7", "ppTxtEmpresaMatrizResumo", "ppLblMoedaResumo", "ppTxtMoedaResumo", "", "", false);
        };
        r.BandByName("ppHeaderBand7").BeforePrint = [this](report::Band&, bool&) { Cabecalhos(*PPR_ResultadoVendaResumo); };
    }

    if (ppReportDevAnalitico) {
        // The analytic returns layout binds Q_Devolucoes straight to its pipeline, never the
        // per-day pipeline. The last ReportBeforePrint argument is true for the three returns
        // layouts and false for the sales layouts.
        ppReportDevAnalitico->BindQuery("ppBDEPipeline3", Q_Devolucoes->Query());
        ppReportDevAnalitico->BeforePrint = [this](report::Report& r) {
            ReportBeforePrint(r, "ppImage4", "ppLblMatrizDevAnalitico", "ppLblMoedaDevAnalitico", "ppTxtMoedaDevAnalitico",
                              "ppGroupHeaderBand16", "ppGroupFooterBand16", true);
        };
        TotalTipo(*ppReportDevAnalitico, "ppGroupFooterBand8", "ppLblTotalTipoDev8", Q_Devolucoes);
    }

    if (ppReportDevSintetico) {
        ppReportDevSintetico->BindQuery("ppBDEPipeline4", Q_DevolucaoSintetico->Query());
        ppReportDevSintetico->BeforePrint = [this](report::Report& r) {
            ReportBeforePrint(r, "ppImage5", "ppLblMatrizDevSintetico", "ppLblMoedaDevSintetico", "ppTxtMoedaDevSintetico",
                              "ppGroupHeaderBand15", "ppGroupFooterBand15", true);
        };
        TotalTipo(*ppReportDevSintetico, "ppGroupFooterBand9", "ppLblTotalTipoDev9", Q_DevolucaoSintetico);
    }

    if (ppReportDevSinteticoCliente) {
        ppReportDevSinteticoCliente->BindQuery("ppBDEPipeline6", Q_DevolucaoSinteticoCliente->Query());
        ppReportDevSinteticoCliente->BeforePrint = [this](report::Report& r) {
            ReportBeforePrint(r, "ppImage6", "ppLblMatrizDevSinteticoCliente", "ppLblMoedaDevSinteticoCliente",
                              "ppTxtMoedaDevSinteticoCliente", "ppGroupHeaderBand17", "ppGroupFooterBand17", true);
        };
        TotalTipo(*ppReportDevSinteticoCliente, "ppGroupFooterBand10", "ppLblTotalTipoDev10", Q_DevolucaoSinteticoCliente);
    }
}

// The footer of a return-type group names the type: "DEVOLUÇÃO" or the bonus sale's category.
void TF_RDemonstrativoResultadoVendaFaturamento::TotalTipo(report::Report& r, const char* banda, const char* rotulo,
                                                           ui::QueryComponent* query) {
    // The label is looked up once; each time the footer prints, it reads the current row's
    // DESCRICAO_TIPO. For example "DEVOLUÇÃO" becomes "Total DEVOLUÇÃO:".
    report::Element* label = &r.Component(rotulo);
    r.BandByName(banda).BeforePrint = [label, query](report::Band&, bool&) {
        label->caption = "Total " + query->Query().FieldByName("DESCRICAO_TIPO").AsString() + ":";
    };
}

// ---------------------------------------------------------------- show and currency group

void TF_RDemonstrativoResultadoVendaFaturamento::FormShow(ui::Component* sender) {
    // The base class runs first. Then the company field gets the current company, and its exit
    // handler refreshes the label.
    TF_Print_Form5::FormShow(sender);
    dbeEmpresa->SetText(frame::EmpresaAtual().ToString());
    dbeEmpresaExit(dbeEmpresa);
    // Casting to long drops the time of day from the server's date-time, so 45123.75 becomes
    // 45123.
    cxDataInicial->SetDate(static_cast<double>(static_cast<long>(frame::DataHoraServidor())));
    cxDataFinal->SetDate(static_cast<double>(static_cast<long>(frame::DataHoraServidor())));
    // Runs the currency group once so the panel and the two currency fields match the group's
    // initial index.
    rgMoedaPropertiesChange(rgMoeda);
    nomenclaturaRegistroExterior = frame::BuscaConfiguracao("NOMENCLATURA_REGISTRO_EXTERIOR").ToString();
    // With no configured name, the tax-id column title and messages use "CNPJ".
    if (nomenclaturaRegistroExterior.empty()) nomenclaturaRegistroExterior = "CNPJ";
    // Both memos start with "0", the value their exits treat as "all". They are checked for null
    // because an edition may remove them.
    if (dbeMemoLinhaProdutos) dbeMemoLinhaProdutos->AddLine("0");
    if (dbeTabelaPreco) dbeTabelaPreco->AddLine("0");
}

// Index 1 means "convert": panel_2B is shown, filtering is turned off and cleared, and conversion
// is turned on and preset to the national currency. Any other index does the opposite.
void TF_RDemonstrativoResultadoVendaFaturamento::rgMoedaPropertiesChange(ui::Component*) {
    // a database without its configuration row has no national currency to preselect
    const rtl::Variant moeda = frame::BuscaConfiguracao("MOEDA_NACIONAL");
    // For example, with no MOEDA_NACIONAL row the preset is 0. The currency exit then treats that
    // as zero and leaves the description blank without a warning.
    const double nacional = moeda.IsNullOrEmpty() ? 0 : moeda.ToDouble();
    auto liga = [](TNumEdit* e, ui::SpeedButton* b, bool on) {
        e->ReadOnly = !on;
        e->TabStop = on;
        e->Color = on ? ui::color::Window : ui::color::BtnFace;
        b->SetEnabled(on);
    };
    if (rgMoeda->ItemIndex() == 1) {
        // Height changes only when the visibility really flips, so calling this twice with the
        // same index does not grow or shrink the form twice.
        if (!panel_2B->Visible()) Height += panel_2B->Height;
        panel_2B->SetVisible(true);
        liga(edtFiltrarMoeda, btnFiltrarMoeda, false);
        edtFiltrarMoeda->SetText("");
        txtFiltrarMoeda->SetCaption("");
        liga(edtConverterPara, btnConverterPara, true);
        edtConverterPara->SetValue(nacional);
        // Running the exit fills the currency description and then the quote rate for the preset
        // code.
        edtConverterParaExit(edtConverterPara);
        edtDataCotacao->SetDate(static_cast<double>(static_cast<long>(frame::DataHoraServidor())));
    } else {
        if (panel_2B->Visible()) Height -= panel_2B->Height;
        panel_2B->SetVisible(false);
        liga(edtFiltrarMoeda, btnFiltrarMoeda, true);
        liga(edtConverterPara, btnConverterPara, false);
        edtConverterPara->SetText("");
        txtConverterPara->SetCaption("");
        edtFiltrarMoeda->SetValue(nacional);
        edtFiltrarMoedaExit(edtFiltrarMoeda);
    }
}

// ---------------------------------------------------------------- searches

void TF_RDemonstrativoResultadoVendaFaturamento::Pesquisa(ui::Control* campo, const std::string& sql, int result, int field,
                                                           int op, const VinculosPesquisa& binds) {
    // The chosen field gets focus first. The warehouse field uses the report search dialog and
    // takes the first string of its list; every other field uses the global search with its
    // result, field, operator and binds.
    campo->SetFocus();
    rtl::Variant v;
    if (campo == dbeAlmoxarifado) {
        auto* dlg = ui::CreateForm<TF_PesquisaGlobal5Report>(this);
        ui::Owned<TF_PesquisaGlobal5Report> own(dlg);
        dlg->parametrosPesquisa.Sql = sql;
        auto lista = dlg->Open();
        // A cancelled or empty list leaves the field untouched.
        if (!lista || lista->Count() == 0) return;
        v = rtl::Variant(lista->Strings(0));
    } else {
        v = F_PesquisaGlobal5->Open(sql, result, field, op, pgWordSearch, "", binds);
    }
    // An empty value from the global search also leaves the field untouched.
    if (v.IsNullOrEmpty()) return;
    // The value goes in according to the field's type: a memo gets a new line, a numeric edit gets
    // a number, and anything else gets text.
    if (auto* memo = dynamic_cast<ui::Memo*>(campo)) memo->AddLine(v.ToString());
    else if (auto* num = dynamic_cast<TNumEdit*>(campo)) num->SetValue(v.ToDouble());
    else campo->SetText(v.ToString());
    campo->SetFocus();
    // Running the field's exit handler refreshes its description and checks, just as if the user
    // had left the field.
    if (campo->OnExit) campo->OnExit(campo);
}

// The restrictions a search takes from the other fields, each code bound as its own parameter.
void TF_RDemonstrativoResultadoVendaFaturamento::AjustaPesquisa(const std::string& button, std::string& sql,
                                                                VinculosPesquisa& binds) {
    // Before the line or price-table search, the memo's codes are written into the IN-list keys 5
    // and 3.
    if (button == "B_Linha" && dbeMemoLinhaProdutos) LimpaMemoExcluidos(dbeMemoLinhaProdutos, 5);
    if (button == "Btn_TabelaPreco" && dbeTabelaPreco) LimpaMemoExcluidos(dbeTabelaPreco, 3);
    // With a matrix chosen, the customer search switches to the B_ClienteMatriz text and binds the
    // matrix code as MATRIZ.
    if (button == "B_Cliente" && Trim(edtMatriz->Text()) != "" && edtMatriz->Value() != 0) {
        sql = sales_common::Pesquisa(*edicao_.pesquisas, "B_ClienteMatriz").sql;
        binds.emplace_back("MATRIZ", rtl::Variant(edtMatriz->Value()));
    }
    // Retitling happens after the possible switch, so the matrix text is retitled too.
    if (button == "btnMatriz" || button == "B_Cliente") TituloRegistro(sql);
    if (button == "B_Pedido") {
        // The order search is narrowed by agent and customer only when they are non-zero, and each
        // code gets its own bind parameter.
        if (dbeAgente->Value() != 0) sales_common::CondicaoCodigo(sql, "p.codigo_representante", "AGENTE", dbeAgente->Value(), binds);
        if (dbeCliente->Value() != 0) sales_common::CondicaoCodigo(sql, "p.codigo_cliente", "CLIENTE", dbeCliente->Value(), binds);
    }
    // The product search is narrowed by the order code and by the product lines that
    // LinhasDaPesquisaProduto returns.
    if (button == "B_Produto") sales_common::PesquisaProduto(sql, dbePedido->Value(), LinhasDaPesquisaProduto(), binds);
}

std::vector<std::string> TF_RDemonstrativoResultadoVendaFaturamento::LinhasDaPesquisaProduto() {
    // vLinhaProdutos is rebuilt by the memo's exit. While it is empty or "0" (all lines), no lines
    // are passed.
    if (!dbeMemoLinhaProdutos || vLinhaProdutos.empty() || vLinhaProdutos == "0") return {};
    return dbeMemoLinhaProdutos->Lines();
}

// The tax-id column is titled with the name the configuration gives a customer's tax id.
void TF_RDemonstrativoResultadoVendaFaturamento::TituloRegistro(std::string& sql) const {
    // Only the first "\"CNPJ\"" in the text is replaced.
    const std::string titulo = "\"CNPJ\"";
    const size_t at = sql.find(titulo);
    if (at == std::string::npos) return;
    std::string nome;
    // Double quotes are dropped from the configured name so the quoted alias stays well formed:
    // N"IF gives "NIF", and a name made only of quotes falls back to "CNPJ".
    for (char c : nomenclaturaRegistroExterior)
        if (c != '"') nome += c;
    sql.replace(at, titulo.size(), "\"" + (nome.empty() ? std::string("CNPJ") : nome) + "\"");
}

// The key's IN list is cleared first. A memo holding only "0" is emptied, so "all" writes no
// entries. Each non-blank line is then written trimmed, so lines "12", " " and "15" store 12 and
// 15.
void TF_RDemonstrativoResultadoVendaFaturamento::LimpaMemoExcluidos(ui::Memo* memo, int chave) {
    frame::LimpaClausulaIn(chave);
    if (Trim(memo->Text()) == "0") memo->Clear();
    for (const auto& l : memo->Lines())
        if (!Trim(l).empty()) frame::GravaClausulaIn(chave, rtl::Variant(Trim(l)));
}

// Non-blank trimmed lines are joined with ", ": lines "3", "" and " 7 " give "3, 7".
std::string TF_RDemonstrativoResultadoVendaFaturamento::ListaLinhasProduto() const {
    std::string r;
    if (!dbeMemoLinhaProdutos) return r;
    for (const auto& l : dbeMemoLinhaProdutos->Lines()) {
        std::string t = Trim(l);
        if (t.empty()) continue;
        if (!r.empty()) r += ", ";
        r += t;
    }
    return r;
}

// ---------------------------------------------------------------- field exits

// One look-up exit: A = message and focus, B = warning, value 0 and silent abort, C = the
// mandatory warehouse, D = the currency warning.
void TF_RDemonstrativoResultadoVendaFaturamento::SaidaCodigo(TNumEdit* campo, const char* tabela, const char* coluna,
                                                              const char* chave, ui::Label* rotulo, char quandoZero,
                                                              char naoEncontrado, const char* textoZero,
                                                              const char* mensagem) {
    const double v = campo->Value();
    // Under the currency mode 'D', a negative code counts as empty too.
    const bool zero = naoEncontrado == 'D' ? v <= 0 : v == 0;
    if (zero) {
        // Under mode 'C', an empty code is refused: the user is warned, the label is cleared,
        // focus returns and the exit is aborted.
        if (quandoZero == 'C') {
            ui::MessageDlg(mensagem, ui::MsgKind::Warning, ui::mbOK, "Atenção");
            rotulo->SetCaption("");
            campo->SetFocus();
            rtl::Abort();
        }
        // An empty code skips the database look-up and shows the "all" text.
        rotulo->SetCaption(textoZero);
        return;
    }
    // The look-up matches the code as integer text. Any non-empty result becomes the label.
    rtl::Variant r = frame::BuscaValorCampo(tabela, coluna, chave, "", rtl::Variant(Num(v)));
    if (!r.IsNullOrEmpty()) {
        rotulo->SetCaption(r.ToString());
        return;
    }
    // 'A' informs the user under the form's caption and keeps the code. 'B' warns, resets the code
    // to 0 and aborts. Every other mode, as used by the currency fields, shows the fixed currency
    // warning.
    switch (naoEncontrado) {
        case 'A':
            ui::MessageDlg(mensagem, ui::MsgKind::Information, ui::mbOK, Caption());
            rotulo->SetCaption("");
            campo->SetFocus();
            return;
        case 'B':
            Aviso(mensagem);
            campo->SetValue(0);
            rotulo->SetCaption(textoZero);
            rtl::Abort();
        default:
            Aviso("ATENÇÃO! Moeda não localizada. Por favor verifique.");
            rotulo->SetCaption("");
            campo->SetFocus();
            return;
    }
}

void TF_RDemonstrativoResultadoVendaFaturamento::dbeEmpresaExit(ui::Component*) {
    lblEmpresa->SetCaption(Trim(dbeEmpresa->Text()).empty() ? "<Todos>" : "");
}

void TF_RDemonstrativoResultadoVendaFaturamento::NumEdit3Exit(ui::Component*) {
    SaidaCodigo(dbeAgente, "dravo_fin.representante", "razao_social", "codigo_representante", lblAgente, 0, 'A', "<Todos>",
                "O agente informado não foi encontrado!");
}
void TF_RDemonstrativoResultadoVendaFaturamento::NumEdit4Exit(ui::Component*) {
    SaidaCodigo(dbeCliente, "dravo_fin.cliente", "nome_fantazia", "codigo_cliente", lblCliente, 0, 'A', "<Todos>",
                "O cliente informado não foi encontrado!");
}
void TF_RDemonstrativoResultadoVendaFaturamento::dbePedidoExit(ui::Component*) {
    SaidaCodigo(dbePedido, "dravo_ven.pedido", "sequencial_pedido", "sequencial_pedido", Label13, 0, 'A', "<Todos>",
                "O pedido informado não foi encontrado!");
}
void TF_RDemonstrativoResultadoVendaFaturamento::NumEdit8Exit(ui::Component*) {
    SaidaCodigo(dbeProduto, "dravo_ven.produto", "descricao", "codigo_produto", lblProduto, 0, 'A', "<Todos>",
                "O produto informado não foi encontrado!");
}
void TF_RDemonstrativoResultadoVendaFaturamento::dbeAlmoxarifadoExit(ui::Component*) {
    // With a zero code, SaidaCodigo stops in its 'C' branch before any look-up, so the table and
    // column can be left empty.
    if (dbeAlmoxarifado->Value() == 0)
        SaidaCodigo(dbeAlmoxarifado, "", "", "", lblAlmoxarifado, 'C', 'A', "", "Informe o Almoxarifado de Custo!");
    else
        SaidaCodigo(dbeAlmoxarifado, "dravo_mat.almoxarifado", "nome", "codigo_almoxarifado", lblAlmoxarifado, 'C', 'A', "",
                    "O almoxarifrado de custo informado não foi encontrado!");
}
void TF_RDemonstrativoResultadoVendaFaturamento::edtRegiaoVendasExit(ui::Component*) {
    SaidaCodigo(edtRegiaoVendas, "DRAVO_FIN.REGIAO_VENDA", "NOME", "SEQUENCIAL_REGIAO_VENDA", lblRegiaoVendas, 0, 'B', "<Todas>",
                "Região de Venda não Encontrada!");
}
void TF_RDemonstrativoResultadoVendaFaturamento::edtCategoriaPedidoExit(ui::Component*) {
    SaidaCodigo(edtCategoriaPedido, "DRAVO_VEN.CATEGORIA_PEDIDO", "DESCRICAO", "SEQUENCIAL_CATEGORIA_PEDIDO", lblCategoriaPedido, 0,
                'B', "<Todas>", "Categoria Pedido não Encontrada!");
}
void TF_RDemonstrativoResultadoVendaFaturamento::edtTipoClienteExit(ui::Component*) {
    // Reset first, so an unknown type, which aborts inside SaidaCodigo, leaves the sequence at 0.
    vSequencialTipoCliente = 0;
    SaidaCodigo(edtTipoCliente, "DRAVO_FIN.TIPO_CLIENTE", "DESCRICAO", "CODIGO_TIPO_CLIENTE", lblTipoCliente, 0, 'B', "<Todos>",
                "Tipo de Cliente não Encontrado!");
    // The sequential id is fetched by a second look-up on the same code.
    if (edtTipoCliente->Value() != 0)
        vSequencialTipoCliente = frame::BuscaValorCampo("DRAVO_FIN.TIPO_CLIENTE", "SEQUENCIAL_TIPO_CLIENTE", "CODIGO_TIPO_CLIENTE", "",
                                                        rtl::Variant(Num(edtTipoCliente->Value())))
                                     .ToDouble();
}
void TF_RDemonstrativoResultadoVendaFaturamento::edtFiltrarMoedaExit(ui::Component*) {
    SaidaCodigo(edtFiltrarMoeda, "DRAVO_FIN.INDICE", "DESCRICAO", "CODIGO_INDICE", txtFiltrarMoeda, 0, 'D', "", "");
}
void TF_RDemonstrativoResultadoVendaFaturamento::edtConverterParaExit(ui::Component*) {
    SaidaCodigo(edtConverterPara, "DRAVO_FIN.INDICE", "DESCRICAO", "CODIGO_INDICE", txtConverterPara, 0, 'D', "", "");
    // The rate is fetched only for a positive code whose description was found. It is VALOR_INDICE
    // for today, selected from DUAL, and an empty result gives 0.
    if (edtConverterPara->Value() > 0 && !txtConverterPara->Caption().empty()) {
        rtl::Variant taxa = frame::BuscaValorCampo("DUAL", "DRAVO_FIN.VALOR_INDICE(" + Num(edtConverterPara->Value()) + ", TRUNC(SYSDATE))",
                                                   "1", "", rtl::Variant("1"));
        edtValorCotacao->SetValue(taxa.IsNullOrEmpty() ? 0 : taxa.ToDouble());
    }
}

void TF_RDemonstrativoResultadoVendaFaturamento::dbeMemoLinhaProdutosExit(ui::Component*) {
    std::string t = Trim(dbeMemoLinhaProdutos->Text());
    // A blank memo is reset to "0" and shown as "<Todas>". Any other text clears the label.
    if (!t.empty() && t != "0") {
        lblLinha->SetCaption("");
    } else {
        if (t.empty()) dbeMemoLinhaProdutos->SetLines({"0"});
        lblLinha->SetCaption("<Todas>");
    }
    // vLinhaProdutos follows the memo after every exit: "0" when all lines are meant, otherwise
    // the joined list.
    vLinhaProdutos = ListaLinhasProduto();
}

void TF_RDemonstrativoResultadoVendaFaturamento::dbeTabelaPrecoExit(ui::Component*) {
    // Same rules as the product-line memo, but no list is kept.
    std::string t = Trim(dbeTabelaPreco->Text());
    if (!t.empty() && t != "0") {
        Lbl_TabelaPreco->SetCaption("");
    } else {
        if (t.empty()) dbeTabelaPreco->SetLines({"0"});
        Lbl_TabelaPreco->SetCaption("<Todas>");
    }
}

void TF_RDemonstrativoResultadoVendaFaturamento::edtMatrizExit(ui::Component*) {
    std::string t = Trim(edtMatriz->Text());
    // A blank or zero matrix means all customers, and the stored CNPJ is cleared.
    if (t.empty() || edtMatriz->Value() == 0) {
        txtMatriz->SetCaption("<Todos>");
        cnpjMatriz.clear();  // a cleared matrix never keeps filtering
        return;
    }
    // Q_Matriz is looked up with the typed code as CODIGO_CLIENTE.
    ui::Owned<ui::QueryComponent> q(NovaQuery(this, "Q_Matriz", sales_standard::Sql("Q_Matriz")));
    q->Query().ParamByName("CODIGO_CLIENTE").SetAsFloat(edtMatriz->Value());
    q->Open();
    // If no row comes back, the code is not a matrix: the field is cleared, the CNPJ forgotten,
    // focus returned and the exit aborted.
    if (q->Query().IsEmpty()) {
        Aviso("Este \"" + nomenclaturaRegistroExterior + "\" não pertence a uma matriz!");
        edtMatriz->SetText("");
        cnpjMatriz.clear();
        txtMatriz->SetCaption("");
        edtMatriz->SetFocus();
        rtl::Abort();
    }
    // The matrix CNPJ and name come from the single row that was found.
    cnpjMatriz = q->Query().FieldByName("CNPJ").AsString();
    txtMatriz->SetCaption(q->Query().FieldByName("Matriz").AsString());
}
