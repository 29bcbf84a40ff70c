// The band engine over fixture queries: group breaks and sums, page breaks with reprinted group
// headers, hooks that hide, switch and move elements, sub-reports with shifting regions,
// stretching memos, break fields that are not columns and oversized keep-together blocks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/report/devices.h"
#include "platform/report/report.h"
#include "platform/report/text_metrics.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"
#include "fixture.h"

namespace {

using fixture::ReadFile;

std::unique_ptr<report::Report> Layout(const std::string& name) {
    return report::Report::FromJson(ReadFile(std::string(RELP_TEST_DATA) + "/layouts/" + name + ".json"));
}

// Lines of a page's dump that are texts, only their quoted text.
std::vector<std::string> Texts(const report::Document& d, int page) {
    std::vector<std::string> out;
    std::stringstream ss(d.Texts(page));
    std::string line;
    while (std::getline(ss, line)) out.push_back(line);
    return out;
}

// y of the first text item equal to text on a page, -1 when absent.
double YOf(const report::Document& d, int page, const std::string& text) {
    const report::Page& p = d.pages.at(static_cast<size_t>(page));
    for (const report::Item& it : p.items)
        if (it.kind == report::ItemKind::Text && p.Text(it) == text) return it.y;
    return -1;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        rtl::SetLocalClock([] { return rtl::EncodeDate(2026, 3, 9) + rtl::EncodeTime(14, 5, 0, 0); });
        db.Exec("CREATE TABLE vendas(cliente TEXT, produto TEXT, valor REAL, qtde INTEGER)");
    }
    void TearDown() override { rtl::SetLocalClock({}); }
    void Rows(const std::string& cliente, int n, double base) {
        for (int i = 1; i <= n; ++i)
            db.Exec("INSERT INTO vendas VALUES('" + cliente + "','P" + std::to_string(i) + "'," +
                    std::to_string(base * i) + "," + std::to_string(i) + ")");
    }
    fixture::Db db;
};

TEST_F(EngineTest, GroupBreaksWithSumsCountsAndReportTotals) {
    Rows("ANA", 2, 10.5);
    Rows("BETO", 3, -1000);
    fixture::QueryFixture pp(db, "SELECT * FROM vendas ORDER BY cliente, produto");
    auto r = Layout("grupos");
    r->BindPipeline("pp", pp);
    r->Prepare();
    ASSERT_EQ(r->PreparedPageCount(), 1);
    std::vector<std::string> expect = {
        "Vendas por Cliente",
        "Cliente:", "ANA", "P1", "10,50", "P2", "21,00", "Total Cliente:", "2", "31,50",
        "Cliente:", "BETO", "P1", "-1.000,00", "P2", "-2.000,00", "P3", "-3.000,00", "Total Cliente:", "3", "-6.000,00",
        "Total Geral:", "-1193,70", "-1000,00", "-5.968,50",
        "09/03/2026 14:05", "DRAVO", "Página:", "1", "Página 1 de 1"};
    // max of the values is 21, average (31.5 - 6000) / 5
    expect[22] = "-1193,70";
    expect[23] = "21,00";
    EXPECT_EQ(Texts(r->PreparedPages(), 0), expect);
}

TEST_F(EngineTest, PageBreakInsideGroupReprintsItsHeaderAndNumbersPages) {
    Rows("ANA", 3, 1);
    Rows("BETO", 18, 1);  // 8 lines fit on page 1, 10 go on page 2
    fixture::QueryFixture pp(db, "SELECT * FROM vendas ORDER BY cliente, produto");
    auto r = Layout("grupos");
    r->BindPipeline("pp", pp);
    r->Prepare();
    const report::Document& d = r->PreparedPages();
    ASSERT_EQ(d.pages.size(), 2u);
    std::vector<std::string> p2 = Texts(d, 1);
    ASSERT_GE(p2.size(), 4u);
    EXPECT_EQ(p2[0], "Vendas por Cliente");
    EXPECT_EQ(p2[1], "Cliente:");
    EXPECT_EQ(p2[2], "BETO");
    EXPECT_EQ(p2[3].substr(0, 1), "P");  // the group goes on with its next detail line
    EXPECT_EQ(p2[p2.size() - 2], "2");
    EXPECT_EQ(p2.back(), "Página 2 de 2");
    EXPECT_EQ(Texts(d, 0).back(), "Página 1 de 2");
    // Every detail line lies inside the body: below the header, above the footer.
    for (int page = 0; page < 2; ++page) {
        const report::Page& p = d.pages[static_cast<size_t>(page)];
        for (const report::Item& it : p.items)
            if (it.kind == report::ItemKind::Text && p.Text(it)[0] == 'P' && p.Text(it) != "Página:" &&
                p.Text(it).rfind("Página", 0) != 0) {
                EXPECT_GE(it.y, 11.0f);
                EXPECT_LE(it.y + it.h, 70.0f + 0.01f);
            }
    }
    // A hidden group header is not repeated on the next page.
    r->GroupByName("gCliente").reprintHeader = false;
    r->Prepare();
    EXPECT_NE(Texts(r->PreparedPages(), 1)[1], "Cliente:");
}

TEST_F(EngineTest, HooksHideSwitchResizeAndReorderElements) {
    Rows("ANA", 3, 10);
    fixture::QueryFixture pp(db, "SELECT * FROM vendas ORDER BY produto");
    auto r = Layout("grupos");
    r->BindPipeline("pp", pp);
    report::Element& valor = r->Component("tValor");
    report::Element& prod = r->Component("tProd");
    r->BandByName("det").BeforePrint = [&](report::Band&, bool& print) {
        int q = pp.Value("QTDE").ToInt();
        print = q != 2;                                    // the second line is not printed
        valor.visible = q != 3;                            // the third shows no value
        prod.dataField = q == 3 ? "CLIENTE" : "PRODUTO";  // and its client instead of the product
        prod.font.bold = q == 3;
        prod.font.size = q == 3 ? 12 : 8;
        prod.left = q == 3 ? 20 : 5;
    };
    report::Element& titulo = r->Component("lTitulo");
    r->BandByName("cab").BeforePrint = [&](report::Band& b, bool&) {
        titulo.caption = "Relatório de Vendas";
        b.SendToBack("linCab");
    };
    r->Prepare();
    const report::Document& d = r->PreparedPages();
    std::vector<std::string> t = Texts(d, 0);
    std::vector<std::string> body(t.begin(), t.begin() + 7);
    EXPECT_EQ(body, (std::vector<std::string>{"Relatório de Vendas", "Cliente:", "ANA", "P1", "10,00", "ANA",
                                              "Total Cliente:"}));
    std::string dump = d.Dump(0);
    EXPECT_NE(dump.find("T 25.00 20.00 40.00 4.00 \"Arial\" 12 B L \"ANA\""), std::string::npos) << dump;
    // The line was sent behind the title: it is now the first item of the page.
    EXPECT_EQ(dump.substr(0, 2), "L ");
    // Sums run over every record, printed or not.
    EXPECT_EQ(t[8], "60,00");
}

// The same value under a mask a hook switches per record: each line shows its own mask's text,
// never one remembered from the other mask or from another value.
TEST_F(EngineTest, MaskSwitchedByAHookAppliesToRepeatedValues) {
    for (int i = 1; i <= 6; ++i)
        db.Exec("INSERT INTO vendas VALUES('ANA','P" + std::to_string(i) + "'," + (i <= 4 ? "1234.5" : "-0.004") + "," +
                std::to_string(i) + ")");
    fixture::QueryFixture pp(db, "SELECT * FROM vendas ORDER BY produto");
    auto r = Layout("grupos");
    r->BindPipeline("pp", pp);
    report::Element& valor = r->Component("tValor");
    r->BandByName("det").BeforePrint = [&](report::Band&, bool&) {
        valor.displayFormat = pp.Value("QTDE").ToInt() % 2 ? "#,0.00;-#,0.00" : "0.0;(0.0);'zero'";
    };
    r->Prepare();
    std::vector<std::string> t = Texts(r->PreparedPages(), 0);
    std::vector<std::string> values;
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i].size() == 2 && t[i][0] == 'P') values.push_back(t[i + 1]);
    EXPECT_EQ(values, (std::vector<std::string>{"1.234,50", "1234,5", "1.234,50", "1234,5", "0,00", "zero"}));
}

TEST_F(EngineTest, SubReportInGroupFooterReopenedPerGroupWithShiftingRegion) {
    db.Exec("CREATE TABLE dev(cliente TEXT, produto TEXT, valor REAL)");
    db.Exec("INSERT INTO dev VALUES('ANA','X1',1),('ANA','X2',2),('ANA','X3',3),('BETO','Y1',5)");
    Rows("ANA", 2, 10);
    Rows("BETO", 1, 7);
    Rows("CAIO", 1, 4);
    fixture::QueryFixture cli(db, "SELECT * FROM vendas ORDER BY cliente, produto");
    fixture::QueryFixture devs(db, "SELECT * FROM dev WHERE 0");
    fixture::QueryFixture total(db, "SELECT SUM(valor) AS total FROM vendas");
    auto r = Layout("subrel");
    r->BindPipeline("ppCli", cli);
    r->BindPipeline("ppDev", devs);
    r->BindPipeline("ppTotal", total);
    report::Element& liquido = r->Component("vLiquido");
    std::vector<std::string> seen;
    r->BandByName("gfCli").BeforePrint = [&](report::Band&, bool&) {
        // The footer sees the group's last record; the returns of that client are reopened.
        std::string c = cli.Value("CLIENTE").ToString();
        seen.push_back(c + ":" + cli.Value("PRODUTO").ToString());
        devs.SetSql("SELECT * FROM dev WHERE cliente = :cliente ORDER BY produto");
        devs.Q().ParamByName("cliente").SetAsString(c);
        devs.Reopen();
        double dv = 0;
        for (int i = 1; i <= devs.RecordCount(); ++i) {
            devs.MoveTo(i);
            dv += devs.Value("VALOR").ToDouble();
        }
        liquido.value = rtl::Variant(c == "ANA" ? 30.0 - dv : c == "BETO" ? 7.0 - dv : 4.0 - dv);
    };
    r->BeforePrint = [&](report::Report&) { total.Open(false); };
    r->Prepare();
    EXPECT_EQ(seen, (std::vector<std::string>{"ANA:P2", "BETO:P1", "CAIO:P1"}));
    const report::Document& d = r->PreparedPages();
    std::vector<std::string> t = Texts(d, 0);
    std::vector<std::string> expect = {
        "ANA", "10,00", "20,00", "Total Vendas:", "Devoluções / Bonificações", "X1", "1,00", "X2", "2,00", "X3",
        "3,00", "Total Devoluções:", "6,00", "Total Líquido:", "24,00",
        "BETO", "7,00", "Total Vendas:", "Devoluções / Bonificações", "Y1", "5,00", "Total Devoluções:", "5,00",
        "Total Líquido:", "2,00",
        "CAIO", "4,00", "Total Vendas:", "Devoluções / Bonificações", "Total Devoluções:", "0,00", "Total Líquido:",
        "4,00", "Total Período:", "41,00"};
    EXPECT_EQ(t, expect);
    // The region moves down with the sub-report: right under the totals of ANA's returns.
    const report::Page& p = d.pages[0];
    double yTotDev = -1, yLiq = -1, yX1 = -1;
    for (const report::Item& it : p.items) {
        if (it.kind != report::ItemKind::Text) continue;
        if (p.Text(it) == "X1") yX1 = it.y, yTotDev = -1;
        if (p.Text(it) == "Total Devoluções:" && yTotDev < 0) yTotDev = it.y;
        if (p.Text(it) == "Total Líquido:" && yLiq < 0) yLiq = it.y;
    }
    EXPECT_NEAR(yX1 - YOf(d, 0, "Total Vendas:"), 5 + 5, 0.01);  // sub-report at top 5, after its title
    EXPECT_NEAR(yLiq - yTotDev, 4 + 1, 0.01);                      // region 1 mm below the sub-report
    // The sub-report's texts start at its left offset.
    const report::Item* x1 = nullptr;
    for (const report::Item& it : p.items)
        if (it.kind == report::ItemKind::Text && p.Text(it) == "X1") x1 = &it;
    ASSERT_NE(x1, nullptr);
    EXPECT_NEAR(x1->x, 10 + 10, 0.01);
    // Hidden at run time, the region prints nothing.
    r->Component("rgLiquido").visible = false;
    r->Prepare();
    EXPECT_EQ(YOf(r->PreparedPages(), 0, "Total Líquido:"), -1);
}

TEST_F(EngineTest, StretchingMemoGrowsItsBandAndPushesWhatShiftsBelow) {
    db.Exec("CREATE TABLE t(codigo INTEGER, descricao TEXT)");
    db.Exec("INSERT INTO t VALUES(1,'curta'),(2,'uma descrição bem longa que não cabe numa linha só e precisa quebrar em várias linhas do memo'),(3,'fim')");
    fixture::QueryFixture pp(db, "SELECT * FROM t ORDER BY codigo");
    auto r = Layout("memo");
    r->BindPipeline("pp", pp);
    r->Prepare();
    const report::Document& d = r->PreparedPages();
    EXPECT_NEAR(d.pages[0].width, 279.4, 0.01);  // letter, landscape
    EXPECT_NEAR(d.pages[0].height, 215.9, 0.01);
    double y1 = YOf(d, 0, "1"), y2 = YOf(d, 0, "2"), y3 = YOf(d, 0, "3");
    double rowShort = y2 - y1, rowLong = y3 - y2;
    EXPECT_GT(rowLong, rowShort + 6);  // several wrapped lines
    // "fim" under the long memo is pushed down by the memo's growth.
    const report::Page& p = d.pages[0];
    std::vector<float> fims;
    for (const report::Item& it : p.items)
        if (it.kind == report::ItemKind::Text && p.Text(it) == "fim" && it.x > 20) fims.push_back(it.y);
    ASSERT_GE(fims.size(), 2u);
    EXPECT_NEAR(fims[1] - y2, rowLong - (y2 - y1) + 0.18 * 25.4 - 0.0, rowLong);  // below the memo's text
    EXPECT_GT(fims[1] - y2, 0.18 * 25.4 + 4);
    std::string dump = d.Dump(0);
    EXPECT_NE(dump.find(" W \"uma descrição"), std::string::npos);  // the memo wraps
}

// A wrapped name that stretches takes the lines it needs and its row grows, the row's figures stay
// on its first line; a one-line text wider than its box ends in an ellipsis instead of being cut
// silently, and one that fits is left whole.
TEST_F(EngineTest, StretchingNameGrowsItsRowAndACutTextShowsAnEllipsis) {
    const std::string longo = "Açúcar Cristal Orgânico Refinado Especial da Fazenda São João 25 kg";
    const std::string palavra = "Farinhadetrigoespecialintegralorgânicaparapanificaçãoartesanal";
    db.Exec("CREATE TABLE t(codigo INTEGER, nome TEXT, valor REAL)");
    db.Exec("INSERT INTO t VALUES(1,'Fubá',987654321098.76),(2,'" + longo + "',1),(3,'" + palavra + "',2),(4,'Sal',3)");
    fixture::QueryFixture pp(db, "SELECT * FROM t ORDER BY codigo");
    auto r = Layout("nomes");
    r->BindPipeline("pp", pp);
    r->Prepare();
    const report::Document& d = r->PreparedPages();
    const report::Page& p = d.pages.at(0);
    const double y1 = YOf(d, 0, "1"), y2 = YOf(d, 0, "2"), y3 = YOf(d, 0, "3"), y4 = YOf(d, 0, "4");
    EXPECT_NEAR(y2 - y1, 3.4, 1e-3);  // a name that fits keeps the band's height
    EXPECT_GT(y3 - y2, 3 * 2.3);      // three lines at least
    EXPECT_GT(y4 - y3, 3 * 2.3);      // one word breaks inside itself
    const report::Element& nome = r->Component("tNome");
    struct Caso {
        std::string texto;
        double y;
    };
    for (const Caso& c : {Caso{longo, y2}, Caso{palavra, y3}}) {
        SCOPED_TRACE(c.texto);
        // The name whole in one wrapped item as tall as its lines, the row's figure beside its first line.
        const report::Item* it = nullptr;
        const report::Item* corte = nullptr;
        const double margem = r->page.marginLeft;
        for (const report::Item& i : p.items) {
            if (i.kind != report::ItemKind::Text || std::abs(i.y - c.y) > 1e-3) continue;
            if (std::abs(i.x - (margem + 9)) < 1e-3) it = &i;
            if (std::abs(i.x - (margem + 26)) < 1e-3) corte = &i;
        }
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(p.Text(*it), c.texto);
        EXPECT_TRUE(it->flags & 1);
        EXPECT_GT(it->h, nome.height + 2);
        EXPECT_NEAR(YOf(d, 0, c.y == y2 ? "1,00" : "2,00"), c.y, 1e-3);
        // The one-line copy: a prefix of the name ending in the ellipsis, within its box.
        ASSERT_NE(corte, nullptr);
        const std::string t(p.Text(*corte));
        const std::string semReticencias = t.substr(0, t.size() - std::string("…").size());
        EXPECT_EQ(t.substr(semReticencias.size()), "…");
        EXPECT_EQ(c.texto.rfind(semReticencias, 0), 0u) << t;
        EXPECT_GT(semReticencias.size(), 5u);
        EXPECT_LE(report::TextAdvance(t, d.FontAt(corte->font)), 16 + 1e-6) << t;
    }
    const std::string textos = d.Texts(0);
    EXPECT_NE(textos.find("\nFubá\nFubá\n"), std::string::npos) << textos;  // short texts stay whole
    EXPECT_NE(textos.find("\nSal\nSal\n"), std::string::npos) << textos;
    EXPECT_NE(textos.find("987.654.321.098,76"), std::string::npos);  // a figure is never cut
}

TEST_F(EngineTest, BreakFieldThatIsNotAColumnNeverBreaks) {
    Rows("ANA", 2, 1);
    Rows("BETO", 2, 1);
    fixture::QueryFixture pp(db, "SELECT * FROM vendas ORDER BY cliente");
    auto r = Layout("grupos");
    r->BindPipeline("pp", pp);
    r->GroupByName("gCliente").breakField = "DATA_SAIDA";
    r->Prepare();
    std::vector<std::string> t = Texts(r->PreparedPages(), 0);
    EXPECT_EQ(std::count(t.begin(), t.end(), "Cliente:"), 1);
    EXPECT_EQ(std::count(t.begin(), t.end(), "Total Cliente:"), 1);
    EXPECT_NE(std::find(t.begin(), t.end(), "4"), t.end());  // one group of four records
}

TEST_F(EngineTest, KeepTogetherMovesAGroupToTheNextPageAndAnOversizedOneStillPrints) {
    Rows("ANA", 8, 1);
    Rows("BETO", 8, 1);
    fixture::QueryFixture pp(db, "SELECT * FROM vendas ORDER BY cliente, produto");
    auto r = Layout("grupos");
    r->BindPipeline("pp", pp);
    r->GroupByName("gCliente").keepTogether = true;
    r->Prepare();
    // ANA (5 + 32 + 5 mm) fits; BETO would split, so it starts page 2 whole.
    ASSERT_EQ(r->PreparedPageCount(), 2);
    std::vector<std::string> p2 = Texts(r->PreparedPages(), 1);
    EXPECT_EQ(p2[1], "Cliente:");
    EXPECT_EQ(p2[2], "BETO");
    EXPECT_EQ(p2[3], "P1");
    // A kept-together group taller than a page prints across pages, once.
    db.Exec("DELETE FROM vendas");
    Rows("ANA", 40, 1);
    pp.Close();
    r->Prepare();
    const report::Document& d = r->PreparedPages();
    EXPECT_EQ(d.pages.size(), 4u);  // 13 lines a page under the repeated header
    int details = 0;
    for (size_t i = 0; i < d.pages.size(); ++i)
        for (const std::string& s : Texts(d, static_cast<int>(i)))
            if (s.size() >= 2 && s[0] == 'P' && std::isdigit(static_cast<unsigned char>(s[1]))) ++details;
    EXPECT_EQ(details, 40);
}

TEST_F(EngineTest, NoDatasetPrintsEachEnabledBandOnceAndTwoPassesRunHooksTwice) {
    auto r = report::Report::FromJson(R"({
      "name": "slip", "page": {"paper": "A4", "margins": {"left": 10, "top": 5, "right": 10, "bottom": 0}},
      "settings": {"twoPass": true},
      "title": {"name": "bTitulo", "height": 49.5, "elements": [{"type": "label", "name": "l1", "caption": "Comprovante de Entrega", "left": 0, "top": 0, "width": 80, "height": 5}]},
      "subDetails": [
        {"name": "bRecibo", "height": 97.1, "elements": [{"type": "label", "name": "l2", "caption": "Recibo do Pagador", "left": 0, "top": 0, "width": 80, "height": 5}]},
        {"name": "bFicha", "height": 89.7, "elements": [{"type": "label", "name": "l3", "caption": "Ficha de Registro", "left": 0, "top": 0, "width": 80, "height": 5}]}],
      "summary": {"name": "bDetalhe", "height": 100, "elements": [{"type": "checkbox", "name": "ck", "caption": "Aceite", "checked": true, "left": 0, "top": 0, "width": 20, "height": 4}]}
    })");
    int reportStarts = 0, summaryHooks = 0;
    r->BeforePrint = [&](report::Report&) { ++reportStarts; };
    r->BandByName("bDetalhe").BeforePrint = [&](report::Band&, bool& print) {
        ++summaryHooks;
        print = true;
    };
    r->Prepare();
    EXPECT_EQ(reportStarts, 1);
    EXPECT_EQ(summaryHooks, 2);
    // Together taller than the page: the summary goes on page 2.
    ASSERT_EQ(r->PreparedPageCount(), 2);
    EXPECT_EQ(Texts(r->PreparedPages(), 0),
              (std::vector<std::string>{"Comprovante de Entrega", "Recibo do Pagador", "Ficha de Registro"}));
    EXPECT_EQ(Texts(r->PreparedPages(), 1), (std::vector<std::string>{"Aceite"}));
    // With a band switched off the slip fits on one page.
    r->BandByName("bFicha").visible = false;
    r->Prepare();
    EXPECT_EQ(r->PreparedPageCount(), 1);
}

TEST(LayoutTest, UnitsPaperAndErrorsThatNameTheKey) {
    auto r = report::Report::FromJson(
        R"({"name": "x", "units": "px", "page": {"paper": "A4", "orientation": "landscape"},
            "detail": {"name": "d", "height": 96, "elements": []}})");
    EXPECT_DOUBLE_EQ(r->page.paperWidth, 297);
    EXPECT_DOUBLE_EQ(r->page.paperHeight, 210);
    EXPECT_NEAR(r->BandByName("d").height, 25.4, 1e-9);
    struct Case {
        const char* json;
        const char* fragment;
    } cases[] = {
        {R"({"name": "x", "detail": {"name": "d", "heigth": 4}})", "heigth"},
        {R"({"name": "x", "units": "cm"})", "cm"},
        {R"({"name": "x", "detail": {"name": "d", "elements": [{"type": "chart", "name": "b"}]}})", "chart"},
        {R"({"name": "x", "settings": {"device": "Fax"}})", "Fax"},
        {R"({"name": "x", )", "Layout inválido"},
    };
    for (const Case& c : cases) {
        try {
            report::Report::FromJson(c.json);
            ADD_FAILURE() << c.json;
        } catch (const rtl::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(report::Report::Load("NaoExiste"), rtl::Exception);
    report::RegisterLayout("rRegistrado", R"({"name": "rRegistrado", "page": {"paper": "Carta"}})");
    EXPECT_NEAR(report::Report::Load("rRegistrado")->page.paperWidth, 215.9, 1e-9);
}

TEST(LayoutTest, MissingComponentsAndPipelinesRaise) {
    auto r = report::Report::FromJson(R"({"name": "x", "pipeline": "ppNada", "detail": {"name": "d", "height": 4}})");
    EXPECT_THROW(r->Component("nao"), rtl::Exception);
    EXPECT_THROW(r->BandByName("nao"), rtl::Exception);
    EXPECT_THROW(r->Prepare(), rtl::Exception);
}

}  // namespace

namespace {

TEST(ImageTest, PicturesFromBytesShownStretchedOrClearedAtRunTime) {
    // A 40 x 20 picture written by the devices, read back as bytes.
    report::Bitmap b;
    b.width = 40;
    b.height = 20;
    b.pixels.assign(800, 0xFF000000u);
    char tmpl[] = "/tmp/relp-image-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    b.SavePng(dir + "/logo.png");
    std::string png = ReadFile(dir + "/logo.png");
    std::filesystem::remove_all(dir);
    auto r = report::Report::FromJson(R"({"name": "img", "title": {"name": "t", "height": 30, "elements": [
        {"type": "image", "name": "ppImage1", "stretchImage": true, "left": 0, "top": 0, "width": 50, "height": 25}]}})");
    report::Element& logo = r->Component("ppImage1");
    r->BeforePrint = [&](report::Report&) {
        if (logo.tag == 0) {  // loaded once, as the forms do with the company logo
            logo.tag = 1;
            logo.SetPictureFromBytes(png);
        }
    };
    r->Prepare();
    EXPECT_NE(r->PreparedPages().Dump(0).find("I 6.35 6.35 50.00 25.00 40x20"), std::string::npos)
        << r->PreparedPages().Dump(0);
    logo.SetPictureFromBytes("");
    r->Prepare();
    EXPECT_EQ(r->PreparedPages().Dump(0).find("I "), std::string::npos);
    EXPECT_THROW(logo.SetPictureFromBytes("not a picture"), rtl::EConvertError);
}

}  // namespace

namespace {

// The filled rectangles of a page, left to right.
std::vector<report::Item> Bars(const report::Document& d, int page) {
    std::vector<report::Item> out;
    for (const report::Item& it : d.pages[static_cast<size_t>(page)].items)
        if (it.kind == report::ItemKind::Rect && (it.flags & 1)) out.push_back(it);
    return out;
}

}  // namespace

// A fixed-position form without a dataset: bars drawn from a narrow/wide pattern over the
// element's width, where each band landed, and switched-off bands leaving no trace.
TEST(FixedPageTest, BarsFillTheirBoxAndBandsRecordWhereTheyPrinted) {
    auto r = report::Report::FromJson(R"({
      "name": "ficha", "page": {"paper": "A4", "margins": {"left": 10, "top": 5, "right": 10, "bottom": 0}},
      "title": {"name": "entrega", "height": 50, "elements": [{"type": "label", "name": "a", "caption": "A", "width": 10, "height": 5}]},
      "subDetails": [{"name": "recibo", "height": 100, "elements": [{"type": "line", "name": "corte", "width": 190, "height": 1, "dashed": true}]},
                     {"name": "registro", "height": 90}],
      "summary": {"name": "compensacao", "height": 100,
                  "elements": [{"type": "barcode", "name": "barras", "left": 2, "top": 80, "width": 110, "height": 13}]}
    })");
    // Bar, space, bar, space, bar: narrow, wide, wide, narrow, narrow = 1 + 3 + 3 + 1 + 1 units.
    r->Component("barras").bars = "01100";
    r->BandByName("entrega").visible = false;
    r->Prepare();
    const report::Document& d = r->PreparedPages();
    ASSERT_EQ(d.pages.size(), 1u);
    std::vector<report::Item> bars = Bars(d, 0);
    ASSERT_EQ(bars.size(), 3u);
    const double unit = 110.0 / 9;
    EXPECT_NEAR(bars[0].x, 12, 1e-3);
    EXPECT_NEAR(bars[0].w, unit, 1e-3);
    EXPECT_NEAR(bars[1].x, 12 + 4 * unit, 1e-3);  // after the wide space
    EXPECT_NEAR(bars[1].w, 3 * unit, 1e-3);
    EXPECT_NEAR(bars[2].x + bars[2].w, 122, 1e-3);  // the last bar ends at the box's right edge
    EXPECT_NEAR(bars[0].y, 5 + 100 + 90 + 80, 1e-3);
    EXPECT_NEAR(bars[0].h, 13, 1e-3);

    int page = -1;
    double top = 0, height = 0;
    ASSERT_TRUE(d.FindBand("compensacao", page, top, height));
    EXPECT_EQ(page, 0);
    EXPECT_NEAR(top, 5 + 100 + 90, 1e-3);
    EXPECT_NEAR(height, 100, 1e-3);
    EXPECT_FALSE(d.FindBand("entrega", page, top, height));  // switched off: printed nowhere

    // Switched back on, the title pushes the rest and the compensation band to a second page.
    r->BandByName("entrega").visible = true;
    r->Prepare();
    const report::Document& d2 = r->PreparedPages();
    EXPECT_EQ(r->PreparedPageCount(), 2);
    ASSERT_TRUE(d2.FindBand("compensacao", page, top, height));
    EXPECT_EQ(page, 1);
    EXPECT_NEAR(top, 5, 1e-3);
    bool dashed = false;
    for (const report::Item& it : d2.pages[0].items) dashed = dashed || (it.kind == report::ItemKind::Line && (it.flags & 1));
    EXPECT_TRUE(dashed);

    // A pattern that is empty draws nothing (the band left blank opens no page of its own), and a
    // ratio below one is refused on load.
    r->Component("barras").bars.clear();
    r->Prepare();
    ASSERT_EQ(r->PreparedPageCount(), 1);
    EXPECT_TRUE(Bars(r->PreparedPages(), 0).empty());
    EXPECT_THROW(report::Report::FromJson(
                     R"({"name": "x", "detail": {"name": "d", "elements": [{"type": "barcode", "name": "b", "ratio": 0.5}]}})"),
                 rtl::Exception);
}
