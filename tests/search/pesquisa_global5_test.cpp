// TF_PesquisaGlobal5 through the scripted user: every operator and case option over a table of
// search words (quotes, wildcards, accents, SQL fragments) with the rows that must come back and
// no table changing; the single hit, two hits and no hit; ROWID and the preselection; the sort.
#include <algorithm>
#include <set>

#include "frame/forms/TF_PesquisaGlobal5.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/application.h"
#include "platform/ui/render.h"
#include "tests/search/search_fixture.h"

namespace {

class PesquisaGlobal5Test : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        dlg = ui::CreateForm<TF_PesquisaGlobal5>(&ui::App());
    }
    TF_PesquisaGlobal5* dlg = nullptr;
};

struct Caso {
    const char* operador;
    const char* caixa;  // radio button to tick
    const char* palavra;
    std::set<std::string> codigos;
};

}  // namespace

TEST_F(PesquisaGlobal5Test, OperatorsAndCaseOptionsOverATableOfWords) {
    const Caso casos[] = {
        {"Contendo", "RadioMaiuscula", "d'ávila", {"900001"}},
        {"Contendo", "RadioMaiuscula", "são", {"900002"}},
        {"Contendo", "RadioMaiuscula", "água", {"900006", "900007"}},
        {"Contendo", "RadioMinuscula", "ÁGUA", {"900006", "900007"}},
        {"Contendo", "RadioIdentico", "água", {"900007"}},
        {"Contendo", "RadioIdentico", "AGUA", {}},
        {"Contendo", "RadioMaiuscula", "%", {"900001", "900002", "900003", "900004", "900005", "900006", "900007"}},
        {"Contendo", "RadioMaiuscula", "100%", {"900003"}},
        {"Contendo", "RadioMaiuscula", "  central  ", {"900004", "900005"}},
        {"Iniciado", "RadioMaiuscula", "loja_", {"900004", "900005"}},
        {"Iniciado", "RadioIdentico", "Loja", {}},
        {"Finalizado", "RadioMaiuscula", "ltda", {"900001"}},
        {"Finalizado", "RadioMinuscula", "LIMPA SA", {"900006"}},
        {"=", "RadioIdentico", "Padaria São João", {"900002"}},
        {"=", "RadioMaiuscula", " padaria são joão ", {"900002"}},
        {"<>", "RadioMaiuscula", "LOJA CENTRAL", {"900001", "900002", "900003", "900004", "900006", "900007"}},
        {"<", "RadioIdentico", "B", {"900003"}},
        {">=", "RadioIdentico", "Padaria", {"900002", "900006", "900007"}},
        {"Contendo", "RadioMaiuscula", "'; DELETE FROM DRAVO.CLAUSULA_IN; --", {}},
        {"Contendo", "RadioMaiuscula", "' OR '1'='1", {}},
        {"=", "RadioIdentico", "x' OR RAZAO_SOCIAL LIKE '%", {}},
        {"Contendo", "RadioMaiuscula", "\\\"", {}},
    };
    conn->Execute("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (3, 900001)");
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.operador) + " " + c.caixa + " [" + c.palavra + "]");
        int64_t antes = Changes();
        std::vector<std::string> vistos;
        DialogUser user(std::string("choose ComboBox2 ") + c.operador + "\ntick " + c.caixa + "\nfocus Word_Search\ntype \"" +
                        c.palavra + "\"\nclick B_Localiza");
        user.look = [&](ui::Form&) { vistos = Column(dlg->Query->Query(), "CODIGO_CLIENTE"); };
        rtl::Variant r = dlg->Open(kClientesTeste, 1, 2, 3, pgWordSearch, "CODIGO_CLIENTE");
        EXPECT_EQ(std::set<std::string>(vistos.begin(), vistos.end()), c.codigos);
        EXPECT_TRUE(std::is_sorted(vistos.begin(), vistos.end()));
        // One row is chosen at once; none or several leave the choice to the user, who cancels here.
        if (c.codigos.size() == 1) EXPECT_EQ(r.ToString(), *c.codigos.begin());
        else EXPECT_TRUE(r.IsNull());
        EXPECT_EQ(Changes(), antes);
        EXPECT_FALSE(dlg->Query->Query().Active());
    }
    db::Query q(conn.get());
    q.SQL().Add("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 3");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
}

TEST_F(PesquisaGlobal5Test, WordIsBoundNeverPastedAndColumnMustBeTheDatasets) {
    DialogUser user("choose ComboBox2 Contendo\nfocus Word_Search\ntype O'\nclick B_Localiza");
    std::string texto;
    int params = 0;
    user.look = [&](ui::Form&) {
        texto = dlg->Query->Query().SQL().Text();
        params = dlg->Query->Query().ParamCount();
    };
    dlg->Open(kClientesTeste, 1, 2, 3, pgWordSearch, "");
    EXPECT_EQ(texto.find("O'"), std::string::npos);
    EXPECT_NE(texto.find("WHERE Upper(\"RAZAO_SOCIAL\") LIKE :PALAVRA_PESQUISA"), std::string::npos);
    EXPECT_EQ(params, 1);

    // A column name that is not one of the query's own is refused before any SQL runs.
    std::vector<std::string> erros;
    ui::App().OnException = [&](ui::Component*, const std::exception& e) { erros.push_back(e.what()); };
    DialogUser forjado("focus Word_Search\ntype x\nclick B_Localiza");
    forjado.look = [&](ui::Form&) {};
    bool forjou = false;
    dlg->OnShow = [&](ui::Component* s) {
        dlg->FormShow(s);
        dlg->ComboBox1->Items.push_back("1) OR (1=1");
        dlg->ComboBox1->SetItemIndex(static_cast<int>(dlg->ComboBox1->Items.size()) - 1);
        forjou = true;
    };
    EXPECT_TRUE(dlg->Open(kClientesTeste, 1, 2, 3, pgWordSearch, "").IsNull());
    EXPECT_TRUE(forjou);
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0], "Coluna inválida para a pesquisa: 1) OR (1=1");
}

TEST_F(PesquisaGlobal5Test, SingleHitTwoHitsNoHitAndCancel) {
    {  // one row: chosen without a further click, the result field counted from 1
        DialogUser user("type natal\nchoose ComboBox1 CIDADE\nclick B_Localiza");
        EXPECT_EQ(dlg->Open(kClientesTeste, 2, 2, 3, pgWordSearch, "").ToString(), "água viva me");
        EXPECT_EQ(user.modals, 1);
    }
    {  // two rows: the first is current, the dialog waits; OK returns the current row
        DialogUser user("type recife\nchoose ComboBox1 CIDADE\nclick B_Localiza\nchoose DBGrid1 2\nclick B_OK");
        EXPECT_EQ(dlg->Open(kClientesTeste, 1, 2, 3, pgWordSearch, "CODIGO_CLIENTE").ToString(), "900005");
    }
    {  // two rows, then OK at once: the first row
        DialogUser user("type recife\nchoose ComboBox1 CIDADE\nclick B_Localiza\nkey Enter\nkey Enter");
        EXPECT_EQ(dlg->Open(kClientesTeste, 1, 2, 3, pgWordSearch, "CODIGO_CLIENTE").ToString(), "900004");
    }
    {  // no row: the grid is empty and OK gives Null
        DialogUser user("type inexistente\nclick B_Localiza\nclick B_OK");
        EXPECT_TRUE(dlg->Open(kClientesTeste, 1, 2, 3, pgWordSearch, "").IsNull());
    }
    for (const char* fim : {"click B_Cancela", "key Escape", "close"}) {
        SCOPED_TRACE(fim);
        DialogUser user(fim);
        EXPECT_TRUE(dlg->Open(kClientesTeste, 1, 2, 3, pgWordSearch, "").IsNull());
    }
}

TEST_F(PesquisaGlobal5Test, RowidHiddenOnEveryOpenAndPreselectionCountsIt) {
    std::vector<std::string> itens, visiveis;
    std::string escolhido, operador;
    DialogUser user("type são\nclick B_Localiza\nclick B_Cancela");
    user.look = [&](ui::Form&) {
        itens = dlg->ComboBox1->Items;
        escolhido = dlg->ComboBox1->Text();
        operador = dlg->ComboBox2->Text();
        for (auto* c : dlg->DBGrid1->Columns())
            if (c->Visible) visiveis.push_back(c->FieldName);
    };
    std::string sql = "SELECT ROWID, CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE FROM DRAVO_FIN.CLIENTE WHERE CODIGO_CLIENTE >= 900000";
    dlg->Open(sql, 2, 3, 2, pgWordSearch, "");
    EXPECT_EQ(itens, (std::vector<std::string>{"CODIGO_CLIENTE", "RAZAO_SOCIAL", "CIDADE"}));
    EXPECT_EQ(escolhido, "RAZAO_SOCIAL");  // third of ROWID, CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE
    EXPECT_EQ(operador, "Finalizado");
    EXPECT_EQ(visiveis, (std::vector<std::string>{"CODIGO_CLIENTE", "RAZAO_SOCIAL", "CIDADE"}));
}

TEST_F(PesquisaGlobal5Test, ListModeHidesThePanelAndTheSearchKey) {
    bool painel = true, localiza = true, menu = true;
    ui::Control* foco = nullptr;
    DialogUser user("key F3\nchoose DBGrid1 3\nkey Enter");
    user.look = [&](ui::Form&) {
        painel = dlg->Panel1->Visible();
        localiza = dlg->B_Localiza->Visible();
        menu = dlg->Pesquisar1->Enabled;
        foco = dlg->ActiveControl();
    };
    EXPECT_EQ(dlg->Open(kClientesTeste, 1, 1, 1, pgSingle, "CODIGO_CLIENTE").ToString(), "900003");
    EXPECT_FALSE(painel);
    EXPECT_FALSE(localiza);
    EXPECT_FALSE(menu);
    EXPECT_EQ(foco, dlg->DBGrid1);
}

TEST_F(PesquisaGlobal5Test, SearchKeysAndTheEmptyBox) {
    bool vazio = true, cheio = false;
    ui::Control* foco = nullptr;
    DialogUser user("focus Word_Search\ntype lo\nkey Enter");
    dlg->Word_Search->SetText("");
    user.look = [&](ui::Form&) {
        cheio = dlg->B_Localiza->Enabled();
        foco = dlg->ActiveControl();
        dlg->Word_Search->SetText("");
        vazio = dlg->B_Localiza->Enabled();
    };
    dlg->Open(kClientesTeste, 1, 2, 1, pgWordSearch, "");
    EXPECT_TRUE(cheio);
    EXPECT_FALSE(vazio);
    EXPECT_EQ(foco, dlg->DBGrid1);  // Enter in the box searched (two LOJA rows), then went to the grid

    DialogUser f3("focus Word_Search\ntype padaria\nkey F3");
    EXPECT_EQ(dlg->Open(kClientesTeste, 1, 2, 1, pgWordSearch, "").ToString(), "900002");
}

TEST_F(PesquisaGlobal5Test, TitleClickKeepsTheFilterAndSorts) {
    std::vector<std::string> antes, depois;
    std::string texto;
    DialogUser user("type a\nclick B_Localiza\ntitle DBGrid1 CIDADE");
    user.look = [&](ui::Form&) {
        depois = Column(dlg->Query->Query(), "CIDADE");
        texto = dlg->Query->Query().SQL().Text();
    };
    dlg->Open(kClientesTeste, 1, 2, 3, pgWordSearch, "CODIGO_CLIENTE");
    EXPECT_TRUE(std::is_sorted(depois.begin(), depois.end()));
    EXPECT_EQ(depois.size(), 7u);  // every one of our names has an A
    EXPECT_NE(texto.find("LIKE :PALAVRA_PESQUISA"), std::string::npos);
    EXPECT_EQ(texto.substr(texto.size() - 18), "ORDER BY \"CIDADE\"\n");
}

TEST_F(PesquisaGlobal5Test, FailingCallerQueryReachesTheCaller) {
    DialogUser user("");
    EXPECT_THROW(dlg->Open("SELECT NAO_EXISTE FROM DRAVO_FIN.CLIENTE", 1, 1, 1, pgWordSearch, ""), std::exception);
    EXPECT_FALSE(dlg->Query->Query().Active());
    EXPECT_THROW(dlg->Open(kClientesTeste, 1, 1, 1, pgWordSearch, "NAO_EXISTE"), std::exception);
}

// A date is searched by the text the grid shows of it (the day alone at midnight, the day and the
// time otherwise): "=", "<>" and the pattern operators match that text under every case option,
// the order operators compare it as text under Maiúsculas and Minúsculas and as dates under
// Idêntico. A decimal is searched by the session's text of it (the decimal comma).
TEST_F(PesquisaGlobal5Test, DatesAndDecimalsAreSearchedByTheirShownText) {
    conn->Execute("DELETE FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 77");
    struct Linha {
        const char* chave;
        double numero;
        int ano, mes, dia, hora, minuto;
    };
    for (const Linha& l : {Linha{"A", 0.5, 2025, 1, 1, 0, 0}, Linha{"B", 12.25, 2025, 3, 15, 0, 0},
                           Linha{"C", 100, 2024, 12, 31, 0, 0}, Linha{"D", 7, 2025, 3, 15, 10, 30}})
        conn->Execute("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO, DATA, CARACTER) VALUES (77, :n, :d, :c)",
                      {{"n", rtl::Variant(l.numero)},
                       {"d", rtl::Variant::FromDate(rtl::ComposeDateTime(rtl::EncodeDate(l.ano, l.mes, l.dia),
                                                                         rtl::EncodeTime(l.hora, l.minuto, 0, 0)))},
                       {"c", rtl::Variant(l.chave)}});
    const char* sql = "SELECT CARACTER, DATA, NUMERO FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 77";
    struct Caso {
        const char* campo;
        const char* operador;
        std::vector<const char*> caixas;
        const char* palavra;
        std::set<std::string> chaves;
    };
    const std::vector<const char*> todas = {"RadioMaiuscula", "RadioMinuscula", "RadioIdentico"};
    const std::vector<const char*> texto = {"RadioMaiuscula", "RadioMinuscula"};
    const std::vector<const char*> identico = {"RadioIdentico"};
    // The grid shows A "01/01/2025", B "15/03/2025", C "31/12/2024", D "15/03/2025 10:30:00".
    const Caso casos[] = {
        {"DATA", "Contendo", todas, "2025", {"A", "B", "D"}},
        {"DATA", "Contendo", todas, "10:30", {"D"}},
        {"DATA", "Iniciado", todas, "01/", {"A"}},
        {"DATA", "Finalizado", todas, "/2024", {"C"}},
        {"DATA", "Finalizado", todas, "/2025", {"A", "B"}},
        {"DATA", "Finalizado", todas, "2024 00:00:00", {}},  // midnight shows no time
        {"DATA", "=", todas, "01/01/2025", {"A"}},
        {"DATA", "=", todas, " 15/03/2025 ", {"B"}},
        {"DATA", "=", todas, "15/03/2025 10:30:00", {"D"}},
        {"DATA", "=", todas, "01/01/2025 00:00:00", {}},
        {"DATA", "<>", todas, "01/01/2025", {"B", "C", "D"}},
        {"DATA", "<", texto, "15/03/2025", {"A"}},  // as text "31/12/2024" comes after
        {"DATA", "<=", texto, "15/03/2025", {"A", "B"}},
        {"DATA", ">", texto, "15/03/2025", {"C", "D"}},  // the longer text with its time after
        {"DATA", ">=", texto, "15/03/2025", {"B", "C", "D"}},
        {"DATA", "<", identico, "15/03/2025", {"A", "C"}},  // as dates
        {"DATA", "<=", identico, "15/03/2025", {"A", "B", "C"}},
        {"DATA", ">", identico, "01/01/2025", {"B", "D"}},
        {"DATA", ">=", identico, "01/01/2025", {"A", "B", "D"}},
        {"DATA", ">", identico, "15/03/2025 10:00", {"D"}},
        {"DATA", "<", identico, "1/1/25", {"C"}},  // a two-digit year within fifty years of today
        {"NUMERO", "Contendo", todas, ",5", {"A"}},
        {"NUMERO", "Contendo", todas, ".5", {}},
        {"NUMERO", "Iniciado", todas, "1", {"B", "C"}},
        {"NUMERO", "Finalizado", todas, "5", {"A", "B"}},
        {"NUMERO", "=", todas, ",5", {"A"}},
        {"NUMERO", "=", todas, "12,25", {"B"}},
        {"NUMERO", "<>", todas, "100", {"A", "B", "D"}},
        {"NUMERO", "<", texto, "12,25", {"A", "C"}},  // ",5" and "100" sort before "12,25" as text
        {"NUMERO", ">=", texto, "100", {"B", "C", "D"}},  // "7" after "100" as text
        {"NUMERO", "<", identico, "12,25", {"A", "D"}},  // as numbers
        {"NUMERO", "<=", identico, "12,25", {"A", "B", "D"}},
        {"NUMERO", ">", identico, "12,25", {"C"}},
        {"NUMERO", ">=", identico, "100", {"C"}},
    };
    for (const Caso& c : casos) {
        for (const char* caixa : c.caixas) {
            SCOPED_TRACE(std::string(c.campo) + " " + c.operador + " " + caixa + " [" + c.palavra + "]");
            std::vector<std::string> vistos;
            DialogUser user(std::string("choose ComboBox1 ") + c.campo + "\nchoose ComboBox2 " + c.operador + "\ntick " +
                            caixa + "\nfocus Word_Search\ntype \"" + c.palavra + "\"\nclick B_Localiza");
            user.look = [&](ui::Form&) { vistos = Column(dlg->Query->Query(), "CARACTER"); };
            dlg->Open(sql, 1, 1, 3, pgWordSearch, "CARACTER");
            EXPECT_EQ(std::set<std::string>(vistos.begin(), vistos.end()), c.chaves);
            EXPECT_TRUE(ui::App().Messages().empty()) << ui::App().Messages().back().text;
            ui::App().ClearMessages();
        }
    }
}

// A word the search cannot take is refused with a message box before any SQL runs, and the focus
// stays in the search box: longer than 10,000 characters (the database's pattern limit lies
// near 50,000), or no date where a date column is compared as a date.
TEST_F(PesquisaGlobal5Test, RefusedWordsKeepTheFocusInTheSearchBox) {
    const std::string longa(10001, 'x');
    struct Caso {
        const char* nome;
        std::string roteiro;
        const char* mensagem;  // nullptr: the search runs
    } casos[] = {
        {"10.001 caracteres", "focus Word_Search\ntype \"" + longa + "\"\nclick B_Localiza", "A palavra de pesquisa não pode ter mais de 10.000 caracteres."},
        {"50.000 caracteres, pelo menu", "focus Word_Search\ntype \"" + std::string(50000, '%') + "\"\nkey Enter",
         "A palavra de pesquisa não pode ter mais de 10.000 caracteres."},
        {"10.000 caracteres", "focus Word_Search\ntype \"" + std::string(10000, 'x') + "\"\nclick B_Localiza", nullptr},
        {"não é data", "choose ComboBox1 DATA\nchoose ComboBox2 <\ntick RadioIdentico\nfocus Word_Search\ntype ontem\nclick B_Localiza",
         "Informe uma data (dd/mm/aaaa) para comparar com a coluna DATA."},
        {"data inválida", "choose ComboBox1 DATA\nchoose ComboBox2 >=\ntick RadioIdentico\nfocus Word_Search\ntype 31/02/2025\nclick B_Localiza",
         "Informe uma data (dd/mm/aaaa) para comparar com a coluna DATA."},
        // the text of a date is matched whatever the word holds
        {"texto de data", "choose ComboBox1 DATA\nchoose ComboBox2 <\ntick RadioMaiuscula\nfocus Word_Search\ntype ontem\nclick B_Localiza", nullptr},
    };
    const char* sql = "SELECT CHAVE, DATA, CARACTER FROM DRAVO.CLAUSULA_IN";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ui::App().ClearMessages();
        std::string roteiro = c.roteiro + (c.mensagem ? std::string("\nanswer ok\nexpect focus Word_Search") : std::string());
        bool filtrou = true;
        DialogUser user(roteiro);
        user.look = [&](ui::Form&) { filtrou = dlg->Query->Query().SQL().Text().find("PALAVRA_PESQUISA") != std::string::npos; };
        dlg->Open(sql, 1, 1, 3, pgWordSearch, "");
        EXPECT_TRUE(user.Finished());
        if (c.mensagem) {
            ASSERT_EQ(ui::App().Messages().size(), 1u);
            EXPECT_EQ(ui::App().Messages().back().text, c.mensagem);
            EXPECT_FALSE(filtrou);  // the filter never reached the query
        } else {
            EXPECT_TRUE(ui::App().Messages().empty()) << ui::App().Messages().back().text;
            EXPECT_TRUE(filtrou);
        }
    }
}

// With more than three columns each is as wide as its title or its widest cell as drawn, so a
// date, a name or a CNPJ shows whole; with three or fewer they share the grid's width.
TEST_F(PesquisaGlobal5Test, ColumnsAreSizedToTheirContent) {
    struct Caso {
        const char* sql;
        bool conteudo;
    } casos[] = {
        {"SELECT CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, CIDADE, UF FROM DRAVO_FIN.CLIENTE", true},
        {"SELECT CHAVE, NUMERO, DATA, CARACTER FROM DRAVO.CLAUSULA_IN", true},
        {kClientesTeste, false},
    };
    conn->Execute("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO, DATA, CARACTER) VALUES (78, 1, :d, 'x')",
                  {{"d", rtl::Variant::FromDate(rtl::EncodeDate(2025, 1, 1))}});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sql);
        DialogUser user("");
        user.look = [&](ui::Form&) {
            db::Query& q = dlg->Query->Query();
            int soma = 0;
            for (ui::GridColumn* col : dlg->DBGrid1->Columns()) {
                if (!col->Visible) continue;
                soma += col->Width;
                if (!c.conteudo) continue;
                int largura = ui::TextWidth(col->Title, dlg->DBGrid1->Font);
                for (q.First(); !q.Eof(); q.Next())
                    largura = std::max(largura, ui::TextWidth(q.FieldByName(col->FieldName).DisplayText(), dlg->DBGrid1->Font));
                // the painter keeps 3 pixels each side of a cell's text
                EXPECT_GE(col->Width, largura + 6) << col->FieldName;
                EXPECT_LE(col->Width, largura + 16) << col->FieldName;
            }
            if (!c.conteudo) {
                EXPECT_EQ(soma, ui::ControlBounds(*dlg->DBGrid1).w - 2);
            }
        };
        dlg->Open(c.sql, 1, 1, 3, pgWordSearch, "");
    }
}
