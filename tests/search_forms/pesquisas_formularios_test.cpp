// Every search button of the report forms: each is pressed on the seeded database, once with the
// fields that change its select empty and once with them filled, and must open its dialog over a
// query that ran. The sales forms' buttons are their search rows, so a row added is pressed too;
// the test adds only the fill of the fields a select reads. A database error fails its row.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "frame/forms/TF_PesquisaGlobal5.h"
#include "frame/forms/pesquisa_base.h"
#include "platform/db/query.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "reports/income/TF_RDemonstrativoResultadoExercicio.h"
#include "reports/sales/customer/U_RDemonstrativoResultadoVendaFaturamentoDalvor.h"
#include "reports/sales/customer/sales_customer_data.h"
#include "reports/sales/new/U_RDemonstrativoResultadoVendaNovo.h"
#include "reports/sales/new/sales_new_data.h"
#include "reports/sales/standard/U_RDemonstrativoResultadoVendaFaturamento.h"
#include "reports/sales/standard/sales_standard_data.h"
#include "tests/support/seeded_db.h"

namespace {

// Notes each search dialog it meets (whether its query is open, and its rows), then cancels it;
// every message is answered with OK and noted.
class SearchUser : public ui::ScriptedUser {
public:
    SearchUser() : ui::ScriptedUser("") { Attach(); }
    void RunModal(ui::Form& form) override {
        if (auto* d = dynamic_cast<TF_PesquisaBase*>(&form)) {
            db::Query& q = d->Query->Query();
            abertas.push_back(q.Active());
            linhas.push_back(q.Active() ? q.RecordCount() : -1);
        }
        if (form.ModalResult() == ui::mrNone) form.SetModalResult(ui::mrCancel);
    }
    int AnswerMessage(const ui::MessageRecord& m) override {
        mensagens.push_back(m.text);
        return ui::mrOk;
    }
    std::vector<bool> abertas;
    std::vector<int> linhas;
    std::vector<std::string> mensagens;
};

struct Caso {
    std::string botao;
    const char* filtros;                      // what the fill step sets, for the failure text
    std::function<void(ui::Form&)> preenche;  // fills the fields that change the select; null: none
    bool soPreenchido = false;                // the button is enabled only with them filled
    bool podeVazia = false;                   // the seeded database may give it no row
};

class SearchFormsTest : public SeededDbTest {
protected:
    static void SetUpTestSuite() {
        RegisterNumEdit();
        CreateSeededDb("search_forms");
    }
    void SetUp() override {
        SeededDbTest::SetUp();
        F_PesquisaGlobal5 = ui::CreateForm<TF_PesquisaGlobal5>(&ui::App());
    }
    void TearDown() override {
        F_PesquisaGlobal5 = nullptr;  // the application frees it with its components
        SeededDbTest::TearDown();
    }
    double One(const std::string& sql) {
        db::Query q(conn.get());
        q.SQL().SetText(sql);
        q.Open();
        return q.Fields(0).AsFloat();
    }

    // Presses `botao` of `form` as the user does and expects one dialog over an open query.
    void Pressiona(ui::Form& form, const std::string& botao, const std::string& como, bool comLinhas) {
        SCOPED_TRACE(form.ClassName() + std::string(" ") + botao + " " + como);
        auto* b = form.Find<ui::Control>(botao);
        ASSERT_NE(b, nullptr);
        SearchUser user;
        try {
            b->Click();
        } catch (const rtl::EAbort&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << "database error: " << e.what();
        }
        ui::App().SetUser(nullptr);
        ASSERT_EQ(user.abertas.size(), 1u) << "no search dialog";
        EXPECT_TRUE(user.abertas[0]);
        if (comLinhas) {
            EXPECT_GT(user.linhas[0], 0) << "the seeded database gives this search no row";
        }
        for (const auto& m : user.mensagens) ADD_FAILURE() << "message: " << m;
    }
    // The cases of a sales form: one per row of its search table that is a button of the form,
    // with the fill `filtros` gives it; a row that is no button is one of `variantes` (another
    // button's select for some of its filters), and every fill must name a row.
    template <class Form>
    std::vector<Caso> DasLinhas(const std::vector<sales_common::PesquisaBotao>& linhas, std::vector<Caso> filtros,
                                const std::vector<std::string>& variantes = {}) {
        ui::Owned<Form> f(ui::CreateForm<Form>(nullptr));
        std::vector<Caso> casos;
        for (const auto& l : linhas) {
            if (!f->template Find<ui::Control>(l.button)) {
                EXPECT_NE(std::find(variantes.begin(), variantes.end(), l.button), variantes.end())
                    << f->ClassName() << ": row " << l.button << " is no button of the form";
                continue;
            }
            auto c = std::find_if(filtros.begin(), filtros.end(), [&l](const Caso& k) { return k.botao == l.button; });
            casos.push_back(c == filtros.end() ? Caso{l.button, "", nullptr} : *c);
        }
        for (const Caso& c : filtros)
            EXPECT_TRUE(std::any_of(casos.begin(), casos.end(), [&c](const Caso& k) { return k.botao == c.botao; }))
                << f->ClassName() << ": a fill for " << c.botao << ", which no row names";
        return casos;
    }
    template <class Form>
    void Tabela(const std::vector<Caso>& casos) {
        for (const Caso& c : casos) {
            for (bool cheio : {false, true}) {
                if ((cheio && !c.preenche) || (!cheio && c.soPreenchido)) continue;
                ui::Owned<Form> f(ui::CreateForm<Form>(nullptr));
                f->Show();
                if (cheio) c.preenche(*f);
                Pressiona(*f, c.botao, cheio ? c.filtros : "unfiltered", !c.podeVazia);
            }
        }
    }
};

template <class F>
std::function<void(ui::Form&)> Com(std::function<void(F&)> fn) {
    return [fn](ui::Form& f) { fn(dynamic_cast<F&>(f)); };
}

TEST_F(SearchFormsTest, EverySearchOfEveryFormOpensWithAndWithoutItsFilters) {
    const double agente = One("SELECT MIN(CODIGO_REPRESENTANTE) FROM DRAVO_VEN.PEDIDO");
    const double cliente = One("SELECT MIN(CODIGO_CLIENTE) FROM DRAVO_VEN.PEDIDO WHERE CODIGO_REPRESENTANTE = " + std::to_string(agente));
    const double pedido = One("SELECT MIN(SEQUENCIAL_PEDIDO) FROM DRAVO_VEN.ITEM_PEDIDO");
    const double matriz = One("SELECT MIN(CODIGO_CLIENTE) FROM DRAVO_FIN.CLIENTE WHERE CGC = CGC_MATRIZ");
    // a line of one of the order's products, so the filtered product search still lists rows
    const double linha = One("SELECT MIN(l.CODIGO_LINHA) FROM DRAVO_VEN.ITEM_PEDIDO ip JOIN DRAVO_VEN.PRODUTO p ON p.SEQUENCIAL_PRODUTO = ip.SEQUENCIAL_PRODUTO "
                             "JOIN DRAVO_VEN.LINHA l ON l.SEQUENCIAL_LINHA = p.SEQUENCIAL_LINHA WHERE ip.SEQUENCIAL_PEDIDO = " + std::to_string(pedido));
    const std::string l1 = std::to_string(static_cast<long long>(linha)), l2 = std::to_string(static_cast<long long>(linha) + 1);

    using Std = TF_RDemonstrativoResultadoVendaFaturamento;
    auto pedidoStd = Com<Std>([&](Std& f) {
        f.dbeAgente->SetValue(agente);
        f.dbeCliente->SetValue(cliente);
    });
    auto matrizStd = Com<Std>([&](Std& f) { f.edtMatriz->SetValue(matriz); });
    auto produtoStd = Com<Std>([&](Std& f) {
        f.dbePedido->SetValue(pedido);
        f.dbeMemoLinhaProdutos->SetText(l1 + "\n" + l2 + "\nx");
        f.vLinhaProdutos = l1 + ", " + l2;
    });
    Tabela<Std>(DasLinhas<Std>(sales_standard::Pesquisas(),
                               {
                                   {"B_Cliente", "matrix", matrizStd},
                                   {"B_Pedido", "agent and customer", pedidoStd},
                                   {"B_Linha", "lines listed", Com<Std>([&](Std& f) { f.dbeMemoLinhaProdutos->SetText(l1); })},
                                   {"B_Produto", "order and lines", produtoStd},
                                   {"Btn_TabelaPreco", "tables listed", Com<Std>([](Std& f) { f.dbeTabelaPreco->SetText("1"); })},
                                   // The conversion mode enables the target-currency search.
                                   {"btnConverterPara", "conversion", Com<Std>([](Std& f) { f.rgMoeda->Choose(1); }), true},
                               },
                               {"B_ClienteMatriz"}));

    using Cli = TF_RDemonstrativoResultadoVendaFaturamentoDalvor;
    Tabela<Cli>(DasLinhas<Cli>(sales_customer::Pesquisas(),
                               {
                                   {"B_Cliente", "matrix", Com<Cli>([&](Cli& f) { f.edtMatriz->SetValue(matriz); })},
                                   {"B_Pedido", "agent and customer", Com<Cli>([&](Cli& f) {
                                        f.dbeAgente->SetValue(agente);
                                        f.dbeCliente->SetValue(cliente);
                                    })},
                                   {"B_Produto", "order and line", Com<Cli>([&](Cli& f) {
                                        f.dbePedido->SetValue(pedido);
                                        f.dbeLinhaProduto->SetValue(linha);
                                    })},
                                   {"btnConverterPara", "conversion", Com<Cli>([](Cli& f) { f.rgMoeda->Choose(1); }), true},
                               },
                               {"B_ClienteMatriz"}));

    using Novo = TF_RDemonstrativoResultadoVendaNovo;
    Tabela<Novo>(DasLinhas<Novo>(sales_new::PesquisasDoFormulario(),
                                 {
                                     {"B_Pedido", "agent and customer", Com<Novo>([&](Novo& f) {
                                          f.dbeAgente->SetValue(agente);
                                          f.dbeCliente->SetValue(cliente);
                                      })},
                                     {"B_Produto", "order and lines", Com<Novo>([&](Novo& f) {
                                          f.dbePedido->SetValue(pedido);
                                          f.mmLinha->SetText(l1 + "\n" + l2 + "\nx");
                                      })},
                                 }));

    using Dre = TF_RDemonstrativoResultadoExercicio;
    const double familia = One("SELECT MIN(CODIGO_FAMILIA) FROM DRAVO_MAT.GRUPO WHERE ATIVO = 1");
    auto comFamilia = Com<Dre>([familia](Dre& f) {
        f.Edt_Familia->SetValue(familia);
        f.Edt_FamiliaExit(f.Edt_Familia);
    });
    Tabela<Dre>({
        {"Btn_PesquisaEmpenho", "", nullptr},
        {"Btn_PesquisaFamilia", "", nullptr},
        {"Btn_PesquisaGrupo", "family", comFamilia, true},
        {"Btn_PesquisaAlmoxarifado", "warehouses listed", Com<Dre>([](Dre& f) { f.MAlmoxarifado->SetText("1"); }), false, true},
        {"Btn_PesquisaDesconsiderarConta", "accounts listed", Com<Dre>([](Dre& f) { f.MDesconsideraContas->SetText("1"); })},
        {"Btn_PesquisaDesconsiderarGrupo", "family", comFamilia, true},
        {"Btn_CategoriaCompra", "categories listed", Com<Dre>([](Dre& f) { f.MCategoriaCompra->SetText("1"); })},
    });
}

}  // namespace
