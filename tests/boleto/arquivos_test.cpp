// Remittance and return files through TgbCobranca and the bank classes, on real files in a
// temporary folder: field positions of every writer (posicoes_remessa.tsv), round trips against
// return files built here from layout_retorno.tsv, the readers' refusals, and the file report.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "apoio.h"
#include "boleto/despacho.h"
#include "boleto/files/arquivo_texto.h"
#include "boleto/gbcobranca.h"
#include "boleto/rotinas.h"
#include "platform/rtl/exception.h"
#include "tests/support/child_signals.h"

using namespace boleto;
namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary, so CR LF pairs and any other bytes reach the test unchanged.
std::string Ler(const std::string& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits on CR LF only: a lone LF or CR stays inside a line. A final break yields no empty last
// line, and empty text gives no lines. For example, "a\r\nb\r\n" and "a\r\nb" both give {"a","b"}.
std::vector<std::string> Linhas(const std::string& texto) {
    std::vector<std::string> r;
    std::size_t p = 0;
    while (p < texto.size()) {
        const std::size_t q = texto.find("\r\n", p);
        r.push_back(texto.substr(p, q - p));
        if (q == std::string::npos) break;
        p = q + 2;
    }
    return r;
}

// Reads a tab-separated table from the test data folder and skips empty lines and lines starting
// with '#'. Every tab splits a cell, so empty cells are kept: "a\t\tb" gives {"a","","b"}. A file
// that can't be opened gives an empty table.
std::vector<std::vector<std::string>> Tabela(const std::string& nome) {
    std::ifstream in(std::string(RELP_TEST_DATA) + "/" + nome);
    std::vector<std::vector<std::string>> r;
    std::string linha;
    while (std::getline(in, linha)) {
        if (linha.empty() || linha[0] == '#') continue;
        std::vector<std::string> c;
        std::size_t p = 0;
        while (true) {
            const std::size_t q = linha.find('\t', p);
            c.push_back(linha.substr(p, q == std::string::npos ? std::string::npos : q - p));
            if (q == std::string::npos) break;
            p = q + 1;
        }
        r.push_back(c);
    }
    return r;
}

// Returns the message of the rtl::Exception that f throws, or the fixed text "(sem erro)" when f
// returns normally. Exceptions of other types propagate.
std::string Erro(const std::function<void()>& f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.what();
    }
    return "(sem erro)";
}

// Each test works in its own temporary folder, removed in TearDown, so files from one test never
// reach another.
class ArquivosCnab : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep concurrent runs and different tests
        // apart.
        pasta_ = fs::temp_directory_path() / ("boleto_arquivos_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(pasta_);
    }
    void TearDown() override { fs::remove_all(pasta_); }
    std::string Caminho(const std::string& nome) const { return (pasta_ / nome).string(); }

    // The fixture slip of a bank: every value some writer reads.
    static void Fixture(TgbTitulo& t, const std::string& banco) {
        // Starts from the shared helper's slip and adds what the writers read beyond it: names,
        // documents, address, dates, kind, acceptance, interest, protest and instructions.
        // Carteira is then overridden to "109".
        teste::Preencher(t, banco);
        TgbCedente& c = t.Cedente();
        c.Nome = "São João Ltda";
        c.TipoInscricao = tiPessoaJuridica;
        c.NumeroCPFCGC = "12345678000195";
        TgbPessoa& s = t.Sacado();
        s.Nome = "Maria Conceição";
        s.TipoInscricao = tiPessoaFisica;
        s.NumeroCPFCGC = "12345678909";
        s.Endereco().Rua = "Rua das Flores";
        s.Endereco().Numero = "100";
        s.Endereco().Complemento = "Apto 2";
        s.Endereco().Bairro = "Centro";
        s.Endereco().Cidade = "Campinas";
        s.Endereco().SetEstado("SP");
        s.Endereco().SetCEP("13010");
        t.SeuNumero = "SN001";
        t.Carteira = "109";
        t.NumeroDocumento = "DOC-1";
        t.DataDocumento = rtl::EncodeDate(2024, 4, 1);
        t.EspecieDocumento = edDuplicataMercantil;
        t.AceiteDocumento = adSim;
        t.ValorMoraJuros.scaled = 5000;  // 0,50
        // Protest falls five days after the due date, well inside the 99-day limit that
        // RemessaRecusada tests.
        t.DataProtesto = t.DataVencimento + 5;
        t.Instrucoes().Add("PROTESTAR");
        t.Instrucoes().Add("NAO RECEBER");
    }

    // Builds a collection that writes remessa.txt in the test folder, with file number 42 and a
    // fixed date. Slip i gets nosso número 12345678+i, seu número "SN00"+(i+1) and an amount 1,00
    // above the previous one. For example, slip 1 gets 12345679, SN002 and 1.235,56; the refusal
    // messages below rely on these values.
    std::unique_ptr<TgbCobranca> Cobranca(const std::string& banco, TLayoutArquivo layout, int slips = 1) {
        auto c = std::make_unique<TgbCobranca>();
        c->NomeArquivo = Caminho("remessa.txt");
        c->NumeroArquivo = 42;
        c->DataArquivo = rtl::EncodeDate(2024, 4, 2) + rtl::EncodeTime(10, 11, 12, 0);
        c->LayoutArquivo = layout;
        for (int i = 0; i < slips; ++i) {
            TgbTitulo t;
            Fixture(t, banco);
            t.NossoNumero = std::to_string(12345678 + i);
            t.SeuNumero = "SN00" + std::to_string(i + 1);
            t.ValorDocumento.scaled = 12345600 + i * 10000;
            if (banco == "104" && layout == laCNAB400) t.Carteira = "09";  // two digits in that layout
            c->Titulos().Add(t);
        }
        return c;
    }

    // A return file line from the test's own layout table.
    static std::string Registro(const std::string& layout, const std::string& registro,
                                const std::map<std::string, std::string>& v) {
        // Builds a blank line of 240 or 400 characters from the first three letters of the layout
        // name. Each table row for this layout and record gives inclusive 1-based positions, a
        // type ('N' for numeric) and a source: "=literal" or a key of v. A missing key gives an
        // empty value, which becomes all zeros in a numeric field and blanks otherwise. A numeric
        // value is zero-padded on the left, then every value is cut or blank-padded on the right
        // to its width. For example, "42" in five numeric positions gives "00042", and "1234567"
        // gives "12345".
        std::string r(layout.substr(0, 3) == "240" ? 240 : 400, ' ');
        for (const auto& c : Tabela("layout_retorno.tsv")) {
            if (c[0] != layout || c[1] != registro) continue;
            const std::size_t ini = std::stoul(c[2]), n = std::stoul(c[3]) - ini + 1;
            std::string valor;
            if (c[5][0] == '=') valor = c[5].substr(1);
            else if (v.count(c[5])) valor = v.at(c[5]);
            if (c[4] == "N") valor = std::string(n > valor.size() ? n - valor.size() : 0, '0') + valor;
            valor.resize(n, ' ');
            r.replace(ini - 1, n, valor);
        }
        return r;
    }

    // The counts a bank puts into its file, where a test left them blank: every CNAB400 record's
    // sequence number (positions 395 to 400), the CNAB240 detail records' place in their batch
    // (positions 9 to 13), the batch trailer's record count and the file trailer's batch and
    // record counts. Blank lines are not records.
    static std::vector<std::string> Selar(std::vector<std::string> linhas) {
        // A line counts as blank when it holds only spaces, tabs, NUL or 0x1A bytes. The explicit
        // length 4 keeps the NUL in the set, which a plain C string would end at.
        auto branco = [](const std::string& l) { return l.find_first_not_of(std::string(" \t\0\x1A", 4)) == std::string::npos; };
        // registro counts non-blank lines over the whole file; lotes counts batch headers; noLote
        // counts the lines of the current batch, its header included.
        int registro = 0, lotes = 0, noLote = 0;
        for (std::string& l : linhas) {
            if (branco(l)) continue;
            ++registro;
            // Characters, not bytes: a UTF-8 line of a record's width is a record too.
            const auto caracteres = static_cast<std::size_t>(
                std::count_if(l.begin(), l.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
            // Only a blank sequence field is filled, so numbers a test set on purpose, for example
            // to break the order, are kept.
            if (caracteres == 400 && l.substr(l.size() - 6) == "      ")
                l.replace(l.size() - 6, 6, teste::Z(std::to_string(registro), 6));
            // Everything below applies to CNAB240 lines only.
            if (caracteres != 240) continue;
            ++noLote;
            // Record type '1' at position 8 opens a batch, whose header counts as its first
            // record.
            if (l[7] == '1') ++lotes, noLote = 1;
            // A detail segment's place excludes the batch header. For example, header then T then
            // U gives noLote 2 and 3, written as 00001 and 00002.
            if (l[7] == '3' && l.substr(8, 5) == "     ") l.replace(8, 5, teste::Z(std::to_string(noLote - 1), 5));
            // The batch trailer counts every line of the batch, header and itself included:
            // header, T, U and trailer give 000004.
            if (l[7] == '5' && l.substr(17, 6) == "      ") l.replace(17, 6, teste::Z(std::to_string(noLote), 6));
            // The file trailer gets the batch count in positions 18 to 23 and, in positions 24 to
            // 29, every record so far, itself included.
            if (l[7] == '9' && l.substr(17, 12) == std::string(12, ' '))
                l.replace(17, 12, teste::Z(std::to_string(lotes), 6) + teste::Z(std::to_string(registro), 6));
        }
        return linhas;
    }

    // A CNAB240 batch of `titulos` slips, their T and U numbered in five digits as a writer that
    // goes on past 99999 would number them (from 00000 again), closed by its trailer's count.
    static void Lote240(std::ostream& out, int titulos) {
        // The T and U templates are copied for every slip, and only their in-batch numbers are
        // changed.
        const std::string t = Registro("240caixa", "T", {{"nosso", "1"}, {"valor", "1000"}, {"ocorrencia", "6"}});
        const std::string u = Registro("240caixa", "U", {{"juros", "1"}});
        out << Registro("240caixa", "lote", {{"operacao", "T01"}, {"numero", "7"}, {"data", "00000000"}}) << "\r\n";
        // Slip k takes numbers 2k-1 and 2k, wrapped with % 100000. With 50000 slips, the last U
        // gets 100000, written as 00000.
        for (int i = 1; i <= 2 * titulos; i += 2)
            out << std::string(t).replace(8, 5, teste::Z(std::to_string(i % 100000), 5)) << "\r\n"
                << std::string(u).replace(8, 5, teste::Z(std::to_string((i + 1) % 100000), 5)) << "\r\n";
        // The batch trailer counts the header, the 2×titulos segments and itself, for example
        // 100002 for 50000 slips; that still fits its six digits.
        out << std::string(Registro("240caixa", "trailerLote", {})).replace(17, 6, teste::Z(std::to_string(2 * titulos + 2), 6))
            << "\r\n";
    }

    // A return file as a bank writes it (counts filled in); `Bruto` writes the lines as given.
    void Gravar(const std::string& nome, const std::vector<std::string>& linhas, const std::string& fim = "\r\n",
                const std::string& inicio = "") {
        // Counts and sequence numbers the test left blank are filled by Selar before writing;
        // Bruto is for lines whose numbers must stay exactly as given.
        Bruto(nome, Selar(linhas), fim, inicio);
    }
    // Opened in binary so fim is written byte for byte; inicio is written before the first line,
    // for example a byte-order mark, and fim follows every line, the last included.
    void Bruto(const std::string& nome, const std::vector<std::string>& linhas, const std::string& fim = "\r\n",
               const std::string& inicio = "") {
        std::ofstream out(Caminho(nome), std::ios::binary);
        out << inicio;
        for (const auto& l : linhas) out << l << fim;
    }

    // Per-test folder, created in SetUp and removed in TearDown.
    fs::path pasta_;
};

// Every writer against the expected text at each position range of each record.
TEST_F(ArquivosCnab, PosicoesDosRegistrosDeRemessa) {
    struct Caso {
        std::string banco;
        TLayoutArquivo layout;
        std::size_t linhas;
    };
    // The keys are the file names used in the first column of posicoes_remessa.tsv. The line
    // counts are header, detail and trailer for CNAB400, and file header, batch header, P, Q,
    // batch trailer and file trailer for CNAB240.
    const std::map<std::string, Caso> casos = {{"341", {"341", laCNAB400, 3}},
                                               {"653", {"653", laCNAB400, 3}},
                                               {"104-240", {"104", laCNAB240, 6}},
                                               {"104-400", {"104", laCNAB400, 3}}};
    std::map<std::string, std::vector<std::string>> arquivos;
    for (const auto& [nome, caso] : casos) {
        auto c = Cobranca(caso.banco, caso.layout);
        ASSERT_TRUE(c->GerarRemessa()) << nome;
        const std::string bytes = Ler(c->NomeArquivo);
        auto linhas = Linhas(bytes);
        ASSERT_EQ(linhas.size(), caso.linhas) << nome;
        const std::size_t largura = caso.layout == laCNAB240 ? 240 : 400;
        // The byte size proves a CR LF after every line, the last included, with no other byte
        // such as an end-of-file mark.
        EXPECT_EQ(bytes.size(), caso.linhas * (largura + 2)) << nome << ": CR LF after every line, nothing else";
        for (const auto& l : linhas) EXPECT_EQ(l.size(), largura) << nome;
        arquivos[nome] = linhas;
    }
    int verificados = 0;
    // Each row gives the file, the 1-based line, the inclusive start and end positions and,
    // optionally, the expected text; a missing text means blanks.
    for (const auto& c : Tabela("posicoes_remessa.tsv")) {
        const auto& linhas = arquivos.at(c[0]);
        const std::size_t linha = std::stoul(c[1]), ini = std::stoul(c[2]), fim = std::stoul(c[3]);
        std::string esperado = c.size() > 4 ? c[4] : "";
        // A shorter expected text is padded with blanks to the range's width, so a row needs to
        // list only the significant characters.
        esperado.resize(fim - ini + 1, ' ');
        EXPECT_EQ(linhas.at(linha - 1).substr(ini - 1, fim - ini + 1), esperado)
            << c[0] << " linha " << linha << " posições " << ini << " a " << fim;
        ++verificados;
    }
    // Tabela gives an empty table for a missing file, which would pass every check; this count
    // catches that.
    EXPECT_GT(verificados, 150);
    // Bank 104's CNAB400 check digit of the nosso número comes from the bank class.
    TgbTitulo t;
    Fixture(t, "104");
    // Index 72 is position 73 of the detail line.
    EXPECT_EQ(arquivos.at("104-400")[1].substr(72, 1), DespacharDigitoNossoNumero(t).Str());
}

// Two CNAB400 slips give four records, numbered 000001 to 000004 in positions 395 to 400.
TEST_F(ArquivosCnab, SequenciasEContagens) {
    auto c = Cobranca("341", laCNAB400, 2);
    ASSERT_TRUE(c->GerarRemessa());
    auto l = Linhas(Ler(c->NomeArquivo));
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].substr(394), "000001");
    EXPECT_EQ(l[1].substr(394), "000002");
    EXPECT_EQ(l[2].substr(394), "000003");
    EXPECT_EQ(l[3].substr(394), "000004");

    // Three CNAB240 slips give ten lines: file header, batch header, three P/Q pairs, batch
    // trailer and file trailer.
    auto c240 = Cobranca("104", laCNAB240, 3);
    ASSERT_TRUE(c240->GerarRemessa());
    l = Linhas(Ler(c240->NomeArquivo));
    ASSERT_EQ(l.size(), 10u);
    for (int k = 0; k < 3; ++k) {
        // Positions 9 to 13 number the batch's segments from 1 across P and Q, and position 14
        // holds the segment letter.
        EXPECT_EQ(l[2 + 2 * k].substr(8, 6), teste::Z(std::to_string(2 * k + 1), 5) + "P");
        EXPECT_EQ(l[3 + 2 * k].substr(8, 6), teste::Z(std::to_string(2 * k + 2), 5) + "Q");
    }
    // The batch trailer counts eight records: the batch header, six segments and itself.
    EXPECT_EQ(l[8].substr(17, 6), "000008");
    // The file trailer counts all ten lines of the file in positions 24 to 29.
    EXPECT_EQ(l[9].substr(23, 6), "000010");
}

// Each case changes the only slip of a CNAB240 remittance and checks one position range of its P
// segment, which is line index 2.
TEST_F(ArquivosCnab, CamposCondicionaisDoSegmentoP) {
    struct Caso {
        const char* nome;
        std::function<void(TgbTitulo&)> ajuste;
        std::size_t ini, fim;
        const char* esperado;
    } casos[] = {
        {"sem juros", [](TgbTitulo& t) { t.ValorMoraJuros = {}; t.DataMoraJuros = 45000; }, 118, 141,
         "4000000000000000000000000"},
        {"juros com data", [](TgbTitulo& t) { t.DataMoraJuros = rtl::EncodeDate(2024, 5, 11); }, 118, 126, "111052024"},
        {"desconto com data",
         [](TgbTitulo& t) {
             t.ValorDesconto.scaled = 100000;
             t.DataDesconto = rtl::EncodeDate(2024, 5, 1);
         },
         142, 165, "101052024000000000001000"},
        {"protesto no vencimento", [](TgbTitulo& t) { t.DataProtesto = t.DataVencimento; }, 221, 223, "300"},
        {"sem protesto", [](TgbTitulo& t) { t.DataProtesto = 0; }, 221, 223, "300"},
        {"baixa em 120 dias", [](TgbTitulo& t) { t.DataBaixa = t.DataVencimento + 120; }, 224, 227, "1120"},
        {"vencimento zero", [](TgbTitulo& t) { t.DataVencimento = 0; t.DataProtesto = 0; }, 78, 85, "00000000"},
        {"banco reemite", [](TgbTitulo& t) { t.EmissaoBoleto = ebBancoReemite; }, 61, 62, "41"},
    };
    for (const auto& caso : casos) {
        auto c = Cobranca("104", laCNAB240);
        caso.ajuste(c->Titulos().Items(0));
        ASSERT_TRUE(c->GerarRemessa()) << caso.nome;
        const auto l = Linhas(Ler(c->NomeArquivo));
        // The expected text is cut to the range's width. For example, "sem juros" covers 24
        // positions (118 to 141), so only the first 24 of its 25 characters are compared.
        EXPECT_EQ(l[2].substr(caso.ini - 1, caso.fim - caso.ini + 1), std::string(caso.esperado)
                      .substr(0, caso.fim - caso.ini + 1))
            << caso.nome;
    }
    // A test remittance keeps its movement type after writing and marks the header's positions 192
    // to 211.
    auto teste = Cobranca("104", laCNAB240);
    teste->TipoMovimento = tmRemessaTeste;
    ASSERT_TRUE(teste->GerarRemessa());
    EXPECT_EQ(teste->TipoMovimento, tmRemessaTeste);
    EXPECT_EQ(Linhas(Ler(teste->NomeArquivo))[0].substr(191, 20), "REMESSA-TESTE       ");
}

TEST_F(ArquivosCnab, RemessaRecusada) {
    // A previous file under the final name survives every refusal untouched.
    const std::string anterior = "arquivo anterior\r\n";
    // Rewrites the earlier file before each attempt and then requires it byte for byte afterwards.
    // That one-line file is neither 240 nor 400 wide, so Selar leaves it alone.
    auto recusa = [&](TgbCobranca& c) {
        Gravar("remessa.txt", {"arquivo anterior"});
        const std::string e = Erro([&] { c.GerarRemessa(); });
        EXPECT_EQ(Ler(c.NomeArquivo), anterior);
        return e;
    };
    // An empty collection is refused before anything is created under the target name.
    TgbCobranca vazia;
    vazia.NomeArquivo = Caminho("nada.txt");
    EXPECT_EQ(Erro([&] { vazia.GerarRemessa(); }),
              "Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
    EXPECT_FALSE(fs::exists(vazia.NomeArquivo));

    auto c = Cobranca("341", laCNAB400, 2);
    c->Titulos().Items(1).TipoOcorrencia = toRemessaConcederDesconto;
    // The message names the second slip, by the numbers Cobranca gave it.
    EXPECT_EQ(recusa(*c), "Ocorrência inválida em remessa - Nosso número: 12345679 / Seu número: SN002");

    auto c653 = Cobranca("653", laCNAB400, 2);
    // One slip of another bank in a collection refuses the whole file.
    c653->Titulos().Items(1).Cedente().ContaBancaria().Banco().SetCodigo("341");
    EXPECT_EQ(recusa(*c653), "Titulo não pertence ao banco 653 - Banco Indusval S. A. - Voiter");

    auto c240 = Cobranca("104", laCNAB240, 2);
    c240->Titulos().Items(1).Cedente().ContaBancaria().Banco().SetCodigo("001");
    EXPECT_EQ(recusa(*c240), "O título (Nosso Número: 12345679) não pertence ao banco 104 (Caixa Econ. Federal)");

    auto dias = Cobranca("104", laCNAB240);
    // Protest 100 days after the due date is one past the 99 the message names.
    dias->Titulos().Items(0).DataProtesto = dias->Titulos().Items(0).DataVencimento + 100;
    EXPECT_EQ(recusa(*dias), "Prazo de protesto acima de 99 dias - Nosso número: 12345678 / Seu número: SN001");

    auto c400 = Cobranca("104", laCNAB400);
    c400->Titulos().Items(0).TipoOcorrencia = toRemessaBaixar;
    EXPECT_EQ(recusa(*c400), "Ocorrência inválida em remessa - Nosso número: 12345678 / Seu número: SN001");

    // A negative amount has no numeric form in a record: refused by every writer, naming the slip
    // and the field, and nothing is written.
    struct Negativo {
        std::string banco;
        TLayoutArquivo layout;
        // A pointer to member lets one loop put a negative value into a different Currency field
        // for each writer.
        Currency TgbTitulo::*campo;
        std::string nome;
    };
    for (const Negativo& n : {Negativo{"341", laCNAB400, &TgbTitulo::ValorDocumento, "ValorDocumento"},
                              Negativo{"653", laCNAB400, &TgbTitulo::ValorAbatimento, "ValorAbatimento"},
                              Negativo{"104", laCNAB240, &TgbTitulo::ValorMoraJuros, "ValorMoraJuros"},
                              Negativo{"104", laCNAB240, &TgbTitulo::ValorDocumento, "ValorDocumento"},
                              Negativo{"104", laCNAB400, &TgbTitulo::ValorDocumento, "ValorDocumento"}}) {
        SCOPED_TRACE(n.banco + " " + n.nome);
        auto neg = Cobranca(n.banco, n.layout, 2);
        (neg->Titulos().Items(1).*n.campo).scaled = -1230000;
        EXPECT_EQ(recusa(*neg), "Valor negativo em " + n.nome +
                                    " do título (Nosso número: 12345679 / Seu número: SN002): a remessa não foi gerada");
    }

    // A number wider than its field would be cut into another number: refused by every writer,
    // naming the slip and the field, and nothing is written. Leading zeros are no width.
    struct Largo {
        std::string banco;
        TLayoutArquivo layout;
        std::function<void(TgbTitulo&)> ajuste;
        std::string campo;
    };
    // Each case overflows one field of the second slip, for a different writer.
    const Largo largos[] = {
        {"341", laCNAB400, [](TgbTitulo& t) { t.ValorDocumento.scaled = 1234567890123400; }, "ValorDocumento"},
        {"104", laCNAB240, [](TgbTitulo& t) { t.ValorDocumento.scaled = 123456789012345600; }, "ValorDocumento"},
        {"653", laCNAB400, [](TgbTitulo& t) { t.NossoNumero = std::string(30, '7'); }, "NossoNumero"},
        {"104", laCNAB400, [](TgbTitulo& t) { t.NossoNumero = "12345678901"; }, "NossoNumero"},
        {"104", laCNAB240, [](TgbTitulo& t) { t.Sacado().NumeroCPFCGC = std::string(21, '1'); }, "Sacado.NumeroCPFCGC"},
        {"341", laCNAB400, [](TgbTitulo& t) { t.Cedente().ContaBancaria().NumeroConta = "123456"; },
         "Cedente.ContaBancaria.NumeroConta"},
    };
    for (const Largo& l : largos) {
        SCOPED_TRACE(l.banco + " " + l.campo);
        auto largo = Cobranca(l.banco, l.layout, 2);
        l.ajuste(largo->Titulos().Items(1));
        EXPECT_EQ(recusa(*largo), "Valor grande demais em " + l.campo + " do título (Nosso número: " +
                                      largo->Titulos().Items(1).NossoNumero + " / Seu número: SN002): a remessa não foi gerada");
    }
    // Sixteen characters, eight of them leading zeros, fit the eight positions 63 to 70, because
    // leading zeros don't count as width.
    auto zeros = Cobranca("341", laCNAB400);
    zeros->Titulos().Items(0).NossoNumero = "0000000012345678";
    ASSERT_TRUE(zeros->GerarRemessa());
    EXPECT_EQ(Linhas(Ler(zeros->NomeArquivo))[1].substr(62, 8), "12345678");
    auto numero = Cobranca("104", laCNAB400);
    // The file number itself can be too wide; the message then names the remittance rather than a
    // slip.
    numero->NumeroArquivo = 123456;
    EXPECT_EQ(recusa(*numero), "Valor grande demais em NumeroArquivo da remessa: a remessa não foi gerada");

    // laOutro gives false rather than an exception, and still leaves the earlier file alone.
    auto outro = Cobranca("104", laOutro);
    Gravar("remessa.txt", {"arquivo anterior"});
    EXPECT_FALSE(outro->GerarRemessa());
    EXPECT_EQ(Ler(outro->NomeArquivo), anterior);

    // tmRetornoTeste on a remittance writes the file and resets the movement type to tmRemessa.
    auto retornoTeste = Cobranca("341", laCNAB400);
    retornoTeste->TipoMovimento = tmRetornoTeste;
    EXPECT_TRUE(retornoTeste->GerarRemessa());
    EXPECT_EQ(retornoTeste->TipoMovimento, tmRemessa);
    // The file holds payers' documents and addresses: readable by its owner only, whatever the umask.
    const mode_t mascara = ::umask(022);
    EXPECT_TRUE(retornoTeste->GerarRemessa());
    ::umask(mascara);
    EXPECT_EQ(fs::status(retornoTeste->NomeArquivo).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Nothing but the final file is left in the folder.
    int arquivos = 0;
    // Only remessa.txt may remain: none of the refused attempts above may leave a temporary file.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(pasta_)) ++arquivos;
    EXPECT_EQ(arquivos, 1);
}

// Slips written to a remittance, then a return of the same slips built from the bank's layout.
TEST_F(ArquivosCnab, IdaEVolta) {
    // Each case writes a two-slip remittance, builds a return with the same nosso and seu números
    // from the layout table, reads it back and compares slip by slip. The occurrence code in the
    // return decides the expected TipoOcorrencia.
    struct Caso {
        std::string banco, layout;
        TLayoutArquivo la;
        std::string ocorrencia;
        TTipoOcorrencia esperada;
    } casos[] = {{"341", "400itau", laCNAB400, "06", toRetornoLiquidado},
                 {"653", "400itau", laCNAB400, "99", toRetornoOutrasOcorrencias},
                 {"104", "400caixa", laCNAB400, "007", toRetornoDadosAlterados},
                 {"104", "240caixa", laCNAB240, "06", toRetornoLiquidado}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.layout + " " + caso.banco);
        auto remessa = Cobranca(caso.banco, caso.la, 2);
        ASSERT_TRUE(remessa->GerarRemessa());
        const TgbTituloList& enviados = remessa->Titulos();
        std::vector<std::string> linhas;
        const bool c240 = caso.la == laCNAB240;
        // The date is eight digits in CNAB240 and six in CNAB400. The payee name carries blanks
        // around it, which the reader must trim.
        std::map<std::string, std::string> cab = {{"empresa", "  SAO JOAO LTDA  "}, {"banco", caso.banco},
                                                  {"data", c240 ? "15052024" : "150524"}, {"numero", "00042"},
                                                  {"cpf", "12345678000195"}, {"agencia", "1234"}, {"conta", "67890"},
                                                  {"cedente", "7654321"}, {"operacao", "T01"}};
        linhas.push_back(Registro(caso.layout, "header", cab));
        if (c240) linhas.push_back(Registro(caso.layout, "lote", cab));
        for (std::size_t i = 0; i < enviados.Count(); ++i) {
            const TgbTitulo& t = enviados.Items(static_cast<int>(i));
            // The scaled amount divided by 100 is written as hundredths: 12345600 becomes 123456,
            // which must read back as the same Currency.
            const std::string valor = std::to_string(t.ValorDocumento.scaled / 100);
            std::map<std::string, std::string> v = {
                {"cpf", "12345678000195"}, {"agencia", "1234"}, {"conta", "67890"}, {"digito", "1"},
                {"seu", t.SeuNumero}, {"nosso", t.NossoNumero}, {"carteira", "109"}, {"ocorrencia", caso.ocorrencia},
                {"valor", valor}, {"especie", "01"}, {"juros", "150"}, {"credito", c240 ? "20052024" : "200524"},
                {"sacado", "MARIA CONCEICAO"}, {"vencimento", "10052024"}};
            if (c240) {
                linhas.push_back(Registro(caso.layout, "T", v));
                linhas.push_back(Registro(caso.layout, "U", v));
            } else {
                linhas.push_back(Registro(caso.layout, "detalhe", v));
            }
        }
        if (c240) linhas.push_back(Registro(caso.layout, "trailerLote", {}));
        linhas.push_back(Registro(caso.layout, "trailer", {}));
        Gravar("retorno.ret", linhas);

        TgbCobranca retorno;
        retorno.NomeArquivo = Caminho("retorno.ret");
        // The caller's tmOutro shows that the reader sets the movement type from the file itself.
        retorno.TipoMovimento = tmOutro;
        ASSERT_TRUE(retorno.LerRetorno());
        EXPECT_EQ(retorno.LayoutArquivo, caso.la);
        EXPECT_EQ(retorno.TipoMovimento, tmRetorno);
        EXPECT_EQ(retorno.NumeroArquivo, 42);
        EXPECT_EQ(retorno.DataArquivo, rtl::EncodeDate(2024, 5, 15));
        ASSERT_EQ(retorno.Titulos().Count(), enviados.Count());
        for (std::size_t i = 0; i < enviados.Count(); ++i) {
            const TgbTitulo& e = enviados.Items(static_cast<int>(i));
            const TgbTitulo& r = retorno.Titulos().Items(static_cast<int>(i));
            // The reader keeps the field's zero padding, so only the significant digits are
            // compared.
            EXPECT_EQ(RemoverZerosEsquerda(r.NossoNumero), e.NossoNumero);
            EXPECT_EQ(r.ValorDocumento, e.ValorDocumento);
            // Interest "150" in hundredths reads as 1,50, which is 15000 scaled.
            EXPECT_EQ(r.ValorMoraJuros.scaled, 15000);
            EXPECT_EQ(r.TipoOcorrencia, caso.esperada);
            EXPECT_EQ(r.DataCredito, rtl::EncodeDate(2024, 5, 20));
            EXPECT_EQ(r.Cedente().ContaBancaria().Banco().Codigo(), caso.banco);
            EXPECT_EQ(r.Cedente().Nome, c240 ? "SAO JOAO LTDA" : "SAO JOAO LTDA");
            EXPECT_EQ(RemoverZerosEsquerda(r.Cedente().ContaBancaria().NumeroConta), "67890");
            if (!c240) {
                // The seu número comes back blank-padded to its field width, so only its prefix is
                // compared.
                EXPECT_EQ(r.SeuNumero.substr(0, e.SeuNumero.size()), e.SeuNumero);
            }
        }
        if (caso.layout == "400caixa") {
            EXPECT_EQ(retorno.Titulos().Items(0).MotivoRejeicaoComando, "007");
        }
        if (caso.layout == "400itau") {
            EXPECT_EQ(retorno.Titulos().Items(0).EspecieDocumento, edDuplicataMercantil);
        }
    }
}

TEST_F(ArquivosCnab, RetornoRecusado) {
    TgbCobranca c;
    c.NomeArquivo = Caminho("r.ret");
    // A missing file throws and names the path.
    EXPECT_EQ(Erro([&] { c.LerRetorno(); }), "O arquivo " + c.NomeArquivo + " não foi localizado");

    const std::string h341 = Registro("400itau", "header", {{"banco", "341"}, {"data", "010170"}, {"numero", "1"}});
    const std::string d = Registro("400itau", "detalhe", {{"valor", "100"}, {"ocorrencia", "02"}});
    const std::string t = Registro("400itau", "trailer", {});

    // A header and a trailer with no detail: LerRetorno returns false without throwing, and the
    // layout and movement type the caller set stay as they were.
    Gravar("r.ret", {h341, t});
    c.LayoutArquivo = laCNAB240;
    c.TipoMovimento = tmRemessa;
    EXPECT_FALSE(c.LerRetorno());
    EXPECT_EQ(c.LayoutArquivo, laCNAB240);
    EXPECT_EQ(c.TipoMovimento, tmRemessa);

    // A 399-character header fits neither width, so no layout is recognised and LayoutArquivo
    // becomes laOutro.
    Gravar("r.ret", {h341.substr(0, 399), d, t});
    EXPECT_EQ(Erro([&] { c.LerRetorno(); }),
              c.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400");
    EXPECT_EQ(c.LayoutArquivo, laOutro);

    // Overwriting the header's first two positions makes the file's CNAB400 return header invalid.
    Gravar("r.ret", {"01" + h341.substr(2), d, t});
    EXPECT_EQ(Erro([&] { c.LerRetorno(); }), c.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB400");

    Gravar("r.ret", {Registro("400itau", "header", {{"banco", "999"}}), d, t});
    EXPECT_EQ(Erro([&] { c.LerRetorno(); }),
              "Processamento de arquivos remessa / retorno para o banco 999 não está disponível");

    rtl::TStringList linhas;
    linhas.Add(h341);
    linhas.Add(d);
    linhas.Add(t);
    // The reader of one bank, called directly through the dispatcher on another bank's lines,
    // refuses them.
    EXPECT_EQ(Erro([&] { DespacharLerRetorno("653", c, boleto::arquivos::LinhasArquivo::De(linhas)); }),
              "Este não é um retorno de cobrança do banco 653 - Banco Indusval S. A. - Voiter");

    // A non-numeric amount names the line and positions; the slips before it stay.
    std::string ruim = d;
    ruim.replace(152, 13, "00000001X0000");
    Gravar("r.ret", {h341, d, ruim, t});
    EXPECT_EQ(Erro([&] { c.LerRetorno(); }), "Arquivo " + c.NomeArquivo + ", linha 3, posições 153 a 165: valor inválido");
    EXPECT_EQ(c.Titulos().Count(), 1u);

    // A detail cut short is not a record: refused, naming the line and its width.
    Gravar("r.ret", {h341, d.substr(0, 160), t});
    EXPECT_EQ(Erro([&] { c.LerRetorno(); }), "Arquivo " + c.NomeArquivo +
                                                 ", linha 2: 160 caracteres, onde um registro do layout CNAB400 tem 400. "
                                                 "A linha não é um registro: o arquivo não pode ser lido");

    // An impossible credit date fails; all zeros or all blanks mean no date.
    std::string data = d;
    // A day of 32 in positions 296 to 301 is not a date.
    data.replace(295, 6, "320124");
    Gravar("r.ret", {h341, data, t});
    EXPECT_EQ(Erro([&] { c.LerRetorno(); }), "Arquivo " + c.NomeArquivo + ", linha 2, posições 296 a 301: valor inválido");
    std::string branco = d;
    branco.replace(295, 6, "      ");
    // LF line ends are accepted too. d's credit date comes from an absent key, so it is all zeros;
    // the second detail's is all blanks, and both read as 0.
    Gravar("r.ret", {h341, d, branco, t}, "\n");
    ASSERT_TRUE(c.LerRetorno());
    ASSERT_EQ(c.Titulos().Count(), 2u);
    EXPECT_EQ(c.Titulos().Items(0).DataCredito, 0);
    EXPECT_EQ(c.Titulos().Items(1).DataCredito, 0);
    // Occurrence 02 reads as a confirmed registration, and an absent kind of document reads as
    // edOutros.
    EXPECT_EQ(c.Titulos().Items(0).TipoOcorrencia, toRetornoRegistroConfirmado);
    EXPECT_EQ(c.Titulos().Items(0).EspecieDocumento, edOutros);
    // A header date of 010170 gives 1970; at 763 the date 311269 gives 2069, so two-digit year 70
    // maps to the 1900s and 69 to the 2000s.
    EXPECT_EQ(c.DataArquivo, rtl::EncodeDate(1970, 1, 1));

    Gravar("r.ret", {Registro("400itau", "header", {{"banco", "341"}, {"data", "311269"}, {"numero", "1"}}), d, t});
    ASSERT_TRUE(c.LerRetorno());
    EXPECT_EQ(c.DataArquivo, rtl::EncodeDate(2069, 12, 31));
}

TEST_F(ArquivosCnab, RetornoCNAB240) {
    // A batch header with an all-zero date and file number 7; the file header itself is left at
    // the table's defaults.
    const std::map<std::string, std::string> cab = {{"operacao", "T01"}, {"numero", "7"}, {"data", "00000000"}};
    const std::string h = Registro("240caixa", "header", {}), lote = Registro("240caixa", "lote", cab);
    const std::string t1 = Registro("240caixa", "T", {{"nosso", "1"}, {"valor", "1000"}, {"ocorrencia", "2"}});
    const std::string u1 = Registro("240caixa", "U", {{"juros", "77"}, {"credito", "01022024"}});
    const std::string t2 = Registro("240caixa", "T", {{"nosso", "2"}, {"valor", "2000"}});
    const std::string u2 = Registro("240caixa", "U", {{"juros", "88"}});
    const std::string fimLote = Registro("240caixa", "trailerLote", {}), fim = Registro("240caixa", "trailer", {});
    TgbCobranca c;
    c.NomeArquivo = Caminho("r.ret");

    // Two batches, each closed by its trailer; each slip has the values of its own T and U.
    Gravar("r.ret", {h, lote, t1, u1, fimLote, lote, t2, u2, fimLote, fim});
    ASSERT_TRUE(c.LerRetorno());
    // The all-zero date leaves DataArquivo at 0, and the file number comes from the batch header.
    EXPECT_EQ(c.DataArquivo, 0);
    EXPECT_EQ(c.NumeroArquivo, 7);
    ASSERT_EQ(c.Titulos().Count(), 2u);
    const TgbTitulo& a = c.Titulos().Items(0);
    const TgbTitulo& b = c.Titulos().Items(1);
    // The nosso número keeps its zero padding to ten digits.
    EXPECT_EQ(a.NossoNumero, "0000000001");
    // Interest 77 in hundredths gives 7700 scaled, taken from the slip's own U segment.
    EXPECT_EQ(a.ValorMoraJuros.scaled, 7700);
    EXPECT_EQ(a.DataCredito, rtl::EncodeDate(2024, 2, 1));
    EXPECT_EQ(a.TipoOcorrencia, toRetornoRegistroConfirmado);
    EXPECT_EQ(b.NossoNumero, "0000000002");
    // Amount 2000 in hundredths is 20,00, which is 200000 scaled.
    EXPECT_EQ(b.ValorDocumento.scaled, 200000);
    EXPECT_EQ(b.ValorMoraJuros.scaled, 8800);
    // Slip b's U has no credit date, so it must not inherit slip a's.
    EXPECT_EQ(b.DataCredito, 0);
    EXPECT_EQ(b.Sacado().TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(b.Cedente().TipoInscricao, tiPessoaJuridica);

    // Records out of place are refused, naming the line; the slips before them stay.
    const std::string y = Registro("240caixa", "T", {}).replace(13, 1, "Y");
    struct Recusa {
        const char* nome;
        std::vector<std::string> linhas;
        std::string erro;
        std::size_t titulos;
    };
    const std::string arq = "Arquivo " + c.NomeArquivo;
    const Recusa recusas[] = {
        {"outro segmento entre T e U", {h, lote, t1, u1, t2, y, u2, fimLote, fim},
         arq + ", linha 6: registro entre o segmento T da linha 5 e o seu segmento U, o arquivo não pode ser lido", 1},
        {"U sem o seu T", {h, lote, t1, u1, u2, fimLote, fim},
         arq + ", linha 5: segmento U sem o seu segmento T, o arquivo não pode ser lido", 1},
        // A T's interest, discount and credit date are only in its U: a T without one is
        // refused, whatever follows it, rather than read with another slip's values.
        {"T sem o seu U no fim do lote", {h, lote, t1, u1, t2, fimLote, fim},
         arq + ", linha 5: segmento T sem o seu segmento U, o arquivo não pode ser lido", 1},
        {"T sem o seu U antes de outro T", {h, lote, t1, t2, u2, fimLote, fim},
         arq + ", linha 3: segmento T sem o seu segmento U, o arquivo não pode ser lido", 0},
        {"T sem o seu U antes do lote seguinte", {h, lote, t1, u1, t2, lote, t1, u1, fimLote, fim},
         arq + ", linha 5: segmento T sem o seu segmento U, o arquivo não pode ser lido", 1},
        {"T sem o seu U antes do trailer do arquivo", {h, lote, t1, u1, fimLote, lote, t2, fim, fim},
         arq + ", linha 7: segmento T sem o seu segmento U, o arquivo não pode ser lido", 1},
        {"lote sem trailer", {h, lote, t1, u1, lote, t2, u2, fimLote, fim},
         arq + ", linha 5: um novo lote começa antes do trailer do lote anterior, o arquivo não pode ser lido", 1},
        {"trailer de arquivo no meio", {h, lote, t1, u1, fimLote, fim, lote, t2, u2, fimLote, fim},
         arq + ", linha 6: registro trailer antes do fim do arquivo, o arquivo não pode ser lido", 1},
    };
    // The collection is reused in every case, yet each expected count covers only the current
    // read, so a new read must not keep the slips of the previous one.
    for (const Recusa& r : recusas) {
        SCOPED_TRACE(r.nome);
        Gravar("r.ret", r.linhas);
        EXPECT_EQ(Erro([&] { c.LerRetorno(); }), r.erro);
        EXPECT_EQ(c.Titulos().Count(), r.titulos);
    }

    std::map<std::string, std::string> remessa = cab;
    // A batch header with operation R01 is refused as not a return batch.
    remessa["operacao"] = "R01";
    Gravar("r.ret", {h, Registro("240caixa", "lote", remessa), t1, u1, fimLote, fim});
    EXPECT_EQ(Erro([&] { c.LerRetorno(); }), "Este não é um lote de retorno de cobrança");

    std::string cab0 = h;
    // Position 8 changed to '1' makes the file header carry a batch header's record type.
    cab0[7] = '1';
    Gravar("r.ret", {cab0, lote, t1, u1, fimLote, fim});
    EXPECT_EQ(Erro([&] { c.LerRetorno(); }),
              "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240");

    std::string remessaArq = h;
    // A change at position 143 is enough for the reader to refuse the file as a CNAB240 return.
    remessaArq[142] = '1';
    Gravar("r.ret", {remessaArq, lote, t1, u1, fimLote, fim});
    EXPECT_EQ(Erro([&] { c.LerRetorno(); }), c.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240");
}

// Every reader finds a record out of place, repeated or lost by the sequence number each record
// carries, whatever the trailers count: no slip takes another slip's record (in CNAB240 a T the
// U of another slip), and the slips before the fault are those of their own records.
TEST_F(ArquivosCnab, RegistrosForaDeOrdemRepetidosOuPerdidos) {
    const std::string arq = "Arquivo " + Caminho("r.ret");
    const std::string naoLido = ": falta ou sobra um registro, o arquivo não pode ser lido";
    struct Layout400 {
        const char* nome;
        std::string layout, banco;
    };
    for (const Layout400& l : {Layout400{"341", "400itau", "341"}, Layout400{"653", "400itau", "653"},
                               Layout400{"104 CNAB400", "400caixa", "104"}}) {
        SCOPED_TRACE(l.nome);
        // The 400caixa layout takes a three-digit occurrence code; the 400itau one takes two.
        const std::string ocorrencia = l.layout == "400caixa" ? "021" : "06";
        std::vector<std::string> d;
        for (int i = 1; i <= 3; ++i)
            d.push_back(Registro(l.layout, "detalhe", {{"nosso", std::to_string(i)}, {"valor", std::to_string(100 * i)},
                                                        {"juros", std::to_string(7 * i)}, {"ocorrencia", ocorrencia}}));
        // Sealed once: header 1, details 2 to 4, trailer 5. Each case then moves, repeats or drops
        // lines with their numbers kept.
        const std::vector<std::string> f = Selar({Registro(l.layout, "header", {{"banco", l.banco}, {"data", "010124"}, {"numero", "1"}}),
                                                  d[0], d[1], d[2], Registro(l.layout, "trailer", {})});
        struct Caso {
            const char* nome;
            std::vector<std::string> linhas;
            std::string erro;
            std::size_t titulos;
        };
        const Caso casos[] = {
            {"trocados", {f[0], f[2], f[1], f[3], f[4]}, arq + ", linha 2: número sequencial 000003 onde se esperava 000002" + naoLido, 0},
            {"repetido", {f[0], f[1], f[2], f[2], f[3], f[4]}, arq + ", linha 4: número sequencial 000003 onde se esperava 000004" + naoLido, 2},
            {"perdido", {f[0], f[1], f[3], f[4]}, arq + ", linha 3: número sequencial 000004 onde se esperava 000003" + naoLido, 1},
        };
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            // Bruto, not Gravar, so Selar can't renumber the lines and hide the fault.
            Bruto("r.ret", c.linhas);
            TgbCobranca cob;
            cob.NomeArquivo = Caminho("r.ret");
            EXPECT_EQ(Erro([&] { cob.LerRetorno(); }), c.erro);
            ASSERT_EQ(cob.Titulos().Count(), c.titulos);
            for (std::size_t i = 0; i < c.titulos; ++i)
                EXPECT_EQ(RemoverZerosEsquerda(cob.Titulos().Items(static_cast<int>(i)).NossoNumero), std::to_string(i + 1));
        }
    }

    // CNAB240: positions 9 to 13 number the batch's records from 1; the trailers count right in
    // every case, so only the sequence tells.
    const std::string h = Registro("240caixa", "header", {});
    const std::string lote = Registro("240caixa", "lote", {{"operacao", "T01"}, {"numero", "7"}, {"data", "00000000"}});
    const std::string fimLote = Registro("240caixa", "trailerLote", {}), fim = Registro("240caixa", "trailer", {});
    // Sets positions 9 to 13, the record's place in its batch.
    auto seq = [](std::string r, int n) { return r.replace(8, 5, teste::Z(std::to_string(n), 5)); };
    auto T = [&](int titulo, int n) {
        return seq(Registro("240caixa", "T", {{"nosso", std::to_string(titulo)}, {"valor", "1000"}, {"ocorrencia", "6"}}), n);
    };
    // Each slip's U carries an interest and credit date of its own (slip 2: 99,99).
    auto U = [&](int titulo, int n) {
        // Slip 2's interest 99,99 differs from the 111 × n pattern, and each credit date's day is
        // the slip number, so a U read into the wrong slip changes the checked values.
        const std::string juros = titulo == 2 ? "9999" : std::to_string(111 * titulo);
        return seq(Registro("240caixa", "U", {{"juros", juros}, {"credito", "0" + std::to_string(titulo) + "022024"}}), n);
    };
    struct Caso {
        const char* nome;
        std::vector<std::string> detalhes;
        std::string erro;
        std::size_t titulos;
    };
    const Caso casos[] = {
        {"inteiro", {T(1, 1), U(1, 2), T(2, 3), U(2, 4), T(3, 5), U(3, 6)}, "", 3},
        {"segmentos U trocados", {T(1, 1), U(1, 2), T(2, 3), U(3, 6), T(3, 5), U(2, 4)},
         arq + ", linha 6: número sequencial 00006 do segmento U onde se esperava 00004 no lote: um registro fora de ordem, "
               "repetido ou perdido, o arquivo não pode ser lido", 1},
        {"títulos trocados", {T(2, 3), U(2, 4), T(1, 1), U(1, 2)},
         arq + ", linha 3: número sequencial 00003 do segmento T onde se esperava 00001 no lote: um registro fora de ordem, "
               "repetido ou perdido, o arquivo não pode ser lido", 0},
        {"segmento U repetido", {T(1, 1), U(1, 2), T(2, 3), U(2, 4), U(2, 4), T(3, 5), U(3, 6)},
         arq + ", linha 7: número sequencial 00004 do segmento U onde se esperava 00005 no lote: um registro fora de ordem, "
               "repetido ou perdido, o arquivo não pode ser lido", 2},
        {"título repetido", {T(1, 1), U(1, 2), T(1, 1), U(1, 2), T(2, 3), U(2, 4)},
         arq + ", linha 5: número sequencial 00001 do segmento T onde se esperava 00003 no lote: um registro fora de ordem, "
               "repetido ou perdido, o arquivo não pode ser lido", 1},
        {"título perdido", {T(1, 1), U(1, 2), T(3, 5), U(3, 6)},
         arq + ", linha 5: número sequencial 00005 do segmento T onde se esperava 00003 no lote: um registro fora de ordem, "
               "repetido ou perdido, o arquivo não pode ser lido", 1},
        {"segmento U de outro título", {T(1, 1), U(1, 2), T(2, 3), U(3, 6)},
         arq + ", linha 6: número sequencial 00006 do segmento U onde se esperava 00004 no lote: um registro fora de ordem, "
               "repetido ou perdido, o arquivo não pode ser lido", 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Gravar's Selar leaves the filled positions 9 to 13 alone but fills the trailers' blank
        // counts. The counts therefore always match the lines, and only the sequence shows the
        // fault.
        std::vector<std::string> linhas{h, lote};
        linhas.insert(linhas.end(), c.detalhes.begin(), c.detalhes.end());
        linhas.push_back(fimLote);
        linhas.push_back(fim);
        Gravar("r.ret", linhas);
        TgbCobranca cob;
        cob.NomeArquivo = Caminho("r.ret");
        // An empty error means the file must be read whole.
        if (c.erro.empty()) ASSERT_TRUE(cob.LerRetorno());
        else EXPECT_EQ(Erro([&] { cob.LerRetorno(); }), c.erro);
        ASSERT_EQ(cob.Titulos().Count(), c.titulos);
        for (std::size_t i = 0; i < c.titulos; ++i) {
            const TgbTitulo& t = cob.Titulos().Items(static_cast<int>(i));
            const int titulo = static_cast<int>(i) + 1;
            EXPECT_EQ(RemoverZerosEsquerda(t.NossoNumero), std::to_string(titulo));
            // Slip 1 expects 111 × 100 = 11100 scaled, slip 2 expects 999900 and slip 3 expects
            // 33300.
            EXPECT_EQ(t.ValorMoraJuros.scaled, (titulo == 2 ? 9999 : 111 * titulo) * 100);
            EXPECT_EQ(t.DataCredito, rtl::EncodeDate(2024, 2, titulo));
        }
    }
}

// A batch of more detail records than its five-digit sequence numbers: the file is past its
// layout, which the refusal says with the records it holds, not that one is missing.
TEST_F(ArquivosCnab, LoteAlemDoLimiteDoLayoutCNAB240) {
    {
        std::ofstream out(Caminho("r.ret"), std::ios::binary);
        out << Registro("240caixa", "header", {}) << "\r\n";
        // 50000 slips give 100000 segments in one batch; the last U is numbered 00000 after
        // wrapping.
        Lote240(out, 50000);
        // The file trailer's 1 batch and 100004 records are the file header, the batch header,
        // 100000 segments, the batch trailer and itself.
        out << std::string(Registro("240caixa", "trailer", {})).replace(17, 12, "000001100004") << "\r\n";
    }
    TgbCobranca c;
    c.NomeArquivo = Caminho("r.ret");
    EXPECT_EQ(Erro([&] { c.LerRetorno(); }),
              "Arquivo " + c.NomeArquivo + ", linha 100002: o arquivo tem 100004 registros e passa do limite do layout CNAB240, "
              "cujo número sequencial do registro no lote conta até 99999, o arquivo não pode ser lido");
    // 49999 slips are whole; the 50000th T has no U that can be accepted.
    EXPECT_EQ(c.Titulos().Count(), 49999u);
}

// A CNAB400 file of 999,999 records is the most its six-digit sequence numbers can count: read
// whole. One record more is past the layout, and the refusal says so and how many it holds, not
// that a record is missing; so is a CNAB240 file of more records than its trailer counts.
// (Label slow: the files are of 250 to 400 MB.)
TEST_F(ArquivosCnab, MilhaoDeRegistros) {
    const std::string h = Registro("400itau", "header", {{"banco", "341"}, {"data", "010124"}, {"numero", "1"}});
    const std::string d = Registro("400itau", "detalhe", {{"nosso", "1"}, {"valor", "100"}, {"ocorrencia", "06"}});
    const std::string t = Registro("400itau", "trailer", {});
    // Writes the header as record 1, details from 2 to registros−1 and the trailer as the last
    // record, numbered % 1000000, so record 1000000 shows 000000.
    auto gravar = [&](int registros) {
        std::ofstream out(Caminho("r.ret"), std::ios::binary);
        auto seq = [](std::string r, int n) { return r.replace(394, 6, teste::Z(std::to_string(n % 1000000), 6)); };
        out << seq(h, 1) << "\r\n";
        for (int i = 2; i < registros; ++i) out << seq(d, i) << "\r\n";
        out << seq(t, registros) << "\r\n";
    };
    TgbCobranca c;
    c.NomeArquivo = Caminho("r.ret");
    gravar(999999);
    ASSERT_TRUE(c.LerRetorno());
    // 999999 records minus the header and the trailer give 999997 slips.
    EXPECT_EQ(c.Titulos().Count(), 999997u);
    gravar(1000000);
    EXPECT_EQ(Erro([&] { c.LerRetorno(); }),
              "Arquivo " + c.NomeArquivo + ": o arquivo tem 1000000 registros e passa do limite do layout CNAB400, cujo "
              "número sequencial conta até 999999, o arquivo não pode ser lido");
    // Past the limit, no slip is kept.
    EXPECT_EQ(c.Titulos().Count(), 0u);

    // CNAB240: ten full batches of 99,998 segments are more records than the file trailer counts.
    {
        std::ofstream out(Caminho("r.ret"), std::ios::binary);
        out << Registro("240caixa", "header", {}) << "\r\n";
        // Each batch holds 49999 × 2 segments plus its header and trailer, 100000 lines. Ten
        // batches, the file header and trailer make 1000002 records, which the trailer, at six
        // digits, shows as 000002.
        for (int lote = 0; lote < 10; ++lote) Lote240(out, 49999);
        out << std::string(Registro("240caixa", "trailer", {})).replace(17, 12, "000010000002") << "\r\n";
    }
    EXPECT_EQ(Erro([&] { c.LerRetorno(); }),
              "Arquivo " + c.NomeArquivo + ": o arquivo tem 1000002 registros e passa do limite do layout CNAB240, cujo "
              "trailer do arquivo conta até 999999, o arquivo não pode ser lido");
    EXPECT_EQ(c.Titulos().Count(), 0u);
}

// A return file that does not end with its trailers was cut short: refused with the library's
// error, the slips read before it kept. Empty lines and an end-of-file mark after the trailers are
// not a cut.
TEST_F(ArquivosCnab, RetornoSemTrailer) {
    const std::string h341 = Registro("400itau", "header", {{"banco", "341"}, {"data", "010124"}, {"numero", "1"}});
    const std::string d341 = Registro("400itau", "detalhe", {{"valor", "100"}, {"ocorrencia", "06"}});
    const std::string t400 = Registro("400itau", "trailer", {});
    const std::string h104 = Registro("400caixa", "header", {{"banco", "104"}, {"data", "010124"}, {"numero", "1"}});
    const std::string d104 = Registro("400caixa", "detalhe", {{"valor", "100"}, {"ocorrencia", "021"}});
    const std::string h240 = Registro("240caixa", "header", {});
    const std::string lote = Registro("240caixa", "lote", {{"operacao", "T01"}, {"numero", "7"}, {"data", "00000000"}});
    const std::string t = Registro("240caixa", "T", {{"nosso", "1"}, {"valor", "1000"}, {"ocorrencia", "6"}});
    const std::string u = Registro("240caixa", "U", {{"juros", "77"}});
    const std::string fimLote = Registro("240caixa", "trailerLote", {}), fim = Registro("240caixa", "trailer", {});
    struct Caso {
        std::string nome;
        std::vector<std::string> linhas;
        // Appended after Gravar's lines, for example an end-of-file mark.
        std::string fimDoArquivo;  // bytes after the last line break
        std::size_t titulos;       // slips in Titulos afterwards
        bool completo;
    };
    const Caso casos[] = {
        {"341 inteiro", {h341, d341, d341, t400}, "", 2, true},
        {"341 com linhas vazias e Ctrl-Z", {h341, d341, d341, t400, "", ""}, "\x1A", 2, true},
        {"341 sem trailer", {h341, d341, d341, d341}, "", 3, false},
        {"341 cortado no meio de um detalhe", {h341, d341, d341, d341.substr(0, 120)}, "", 2, false},
        {"104 CNAB400 sem trailer", {h104, d104, d104}, "", 2, false},
        {"104 CNAB400 inteiro", {h104, d104, d104, t400}, "\x1A", 2, true},
        {"CNAB240 inteiro", {h240, lote, t, u, t, u, fimLote, fim}, "", 2, true},
        {"CNAB240 com linhas vazias", {h240, lote, t, u, t, u, fimLote, fim, ""}, "\x1A", 2, true},
        {"CNAB240 sem trailer de arquivo", {h240, lote, t, u, t, u, fimLote}, "", 2, false},
        {"CNAB240 sem os dois trailers", {h240, lote, t, u, t, u, t}, "", 3, false},
        {"CNAB240 com os trailers trocados", {h240, lote, t, u, t, u, fim, fimLote}, "", 2, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TgbCobranca c;
        c.NomeArquivo = Caminho("r.ret");
        Gravar("r.ret", caso.linhas);
        // Appended after Gravar has closed the file, so these bytes follow the last CR LF.
        if (!caso.fimDoArquivo.empty()) std::ofstream(c.NomeArquivo, std::ios::binary | std::ios::app) << caso.fimDoArquivo;
        if (caso.completo) {
            EXPECT_TRUE(c.LerRetorno());
        } else {
            try {
                c.LerRetorno();
                ADD_FAILURE() << "a cut file was read as complete";
            } catch (const rtl::EConvertError& e) {
                ADD_FAILURE() << "a conversion error instead of the cut file's: " << e.what();
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(std::string(e.what()), "Arquivo " + c.NomeArquivo + " incompleto: falta o registro trailer");
            }
        }
        EXPECT_EQ(c.Titulos().Count(), caso.titulos);
        // Every detail in the cases uses a settled-occurrence code, so the first slip must read as
        // liquidated.
        if (c.Titulos().Count() > 0) {
            EXPECT_EQ(c.Titulos().Items(0).TipoOcorrencia, toRetornoLiquidado);
        }
    }
}

// Return files as transfers really damage them: a lost line break, a dropped record, blank lines
// and end-of-file marks anywhere. Each is read right or refused naming the line; none loses a slip
// while the reading reports success.
TEST_F(ArquivosCnab, RetornoDanificado) {
    const std::string h341 = Registro("400itau", "header", {{"banco", "341"}, {"data", "010124"}, {"numero", "1"}});
    const std::string d1 = Registro("400itau", "detalhe", {{"nosso", "1"}, {"valor", "100"}, {"ocorrencia", "06"}});
    const std::string d2 = Registro("400itau", "detalhe", {{"nosso", "2"}, {"valor", "200"}, {"ocorrencia", "06"}});
    const std::string t400 = Registro("400itau", "trailer", {});
    const std::string h240 = Registro("240caixa", "header", {});
    const std::string lote = Registro("240caixa", "lote", {{"operacao", "T01"}, {"numero", "7"}, {"data", "00000000"}});
    const std::string t1 = Registro("240caixa", "T", {{"nosso", "1"}, {"valor", "1000"}, {"ocorrencia", "6"}});
    const std::string u1 = Registro("240caixa", "U", {{"juros", "77"}, {"credito", "01022024"}});
    const std::string t2 = Registro("240caixa", "T", {{"nosso", "2"}, {"valor", "2000"}, {"ocorrencia", "6"}});
    const std::string u2 = Registro("240caixa", "U", {{"juros", "88"}, {"credito", "02022024"}});
    const std::string fimLote = Registro("240caixa", "trailerLote", {}), fim = Registro("240caixa", "trailer", {});
    const std::string arq = "Arquivo " + Caminho("r.ret");
    const std::string naoLido = ": falta ou sobra um registro, o arquivo não pode ser lido";
    // A copy of the lines without index i.
    auto sem = [](std::vector<std::string> l, std::size_t i) {
        l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
        return l;
    };
    struct Caso {
        const char* nome;
        std::vector<std::string> linhas;  // as written, counts already in place
        std::string depois;               // bytes after the last line break
        std::string erro;                 // empty: read, with both slips whole
    };
    // Sealed once, so each damaged case carries the numbers and counts of the undamaged file.
    const std::vector<std::string> c400 = Selar({h341, d1, d2, t400});
    const std::vector<std::string> c240 = Selar({h240, lote, t1, u1, t2, u2, fimLote, fim});
    const Caso casos[] = {
        {"CNAB400 inteiro", c400, "", ""},
        {"CNAB400 com duas linhas numa", {c400[0], c400[1] + c400[2], c400[3]}, "",
         arq + ", linha 2: 800 caracteres, onde um registro do layout CNAB400 tem 400 (2 registros numa só linha: falta "
               "uma quebra de linha). A linha não é um registro: o arquivo não pode ser lido"},
        {"CNAB240 com duas linhas numa", {c240[0], c240[1], c240[2] + c240[3], c240[4], c240[5], c240[6], c240[7]}, "",
         arq + ", linha 3: 480 caracteres, onde um registro do layout CNAB240 tem 240 (2 registros numa só linha: falta "
               "uma quebra de linha). A linha não é um registro: o arquivo não pode ser lido"},
        {"CNAB400 sem um detalhe", sem(c400, 1), "", arq + ", linha 2: número sequencial 000003 onde se esperava 000002" + naoLido},
        {"CNAB400 com o trailer sem contar um detalhe", {c400[0], c400[1], c400[2], Selar({t400})[0]}, "",
         arq + ", linha 4: número sequencial 000001 onde se esperava 000004" + naoLido},
        {"CNAB240 sem um título", {c240[0], c240[1], c240[2], c240[3], c240[6], c240[7]}, "",
         arq + ", linha 5: o trailer do lote conta 6 registros e o lote tem 4" + naoLido},
        {"CNAB240 sem um segmento U", sem(c240, 5), "", arq + ", linha 5: segmento T sem o seu segmento U" + naoLido.substr(naoLido.find(','))},
        {"CNAB240 sem um segmento U, contagens certas", Selar({h240, lote, t1, t2, u2, fimLote, fim}), "",
         arq + ", linha 3: segmento T sem o seu segmento U" + naoLido.substr(naoLido.find(','))},
        {"CNAB240 com o trailer do arquivo errado",
         {c240[0], c240[1], c240[2], c240[3], c240[4], c240[5], c240[6], std::string(c240[7]).replace(23, 6, "000007")}, "",
         arq + ", linha 8: o trailer do arquivo conta 7 registros e o arquivo tem 8" + naoLido},
        {"CNAB240 com o trailer contando dois lotes",
         {c240[0], c240[1], c240[2], c240[3], c240[4], c240[5], c240[6], std::string(c240[7]).replace(17, 6, "000002")}, "",
         arq + ", linha 8: o trailer do arquivo conta 2 lotes e o arquivo tem 1" + naoLido},
        {"CNAB240 com linha vazia entre T e U", {c240[0], c240[1], c240[2], "", c240[3], c240[4], c240[5], c240[6], c240[7]}, "", ""},
        {"CNAB240 com brancos, tabulação e NUL entre os registros",
         {"", c240[0], std::string(240, ' '), c240[1], "\t", c240[2], c240[3], std::string(3, '\0'), c240[4], c240[5],
          c240[6], c240[7], "  \t "},
         "\x1A\x1A", ""},
        {"CNAB400 com linhas em branco depois do trailer", {c400[0], c400[1], c400[2], c400[3], "   ", "\t", std::string(5, '\0')},
         "", ""},
        {"CNAB400 com Ctrl-Z colado ao trailer", {c400[0], c400[1], c400[2], c400[3] + "\x1A\x1A\x1A"}, "", ""},
        {"CNAB240 com Ctrl-Z em linhas próprias", {c240[0], c240[1], c240[2], c240[3], c240[4], c240[5], c240[6], c240[7],
          "\x1A", "\x1A\x1A"}, "", ""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Bruto("r.ret", caso.linhas);
        if (!caso.depois.empty()) std::ofstream(Caminho("r.ret"), std::ios::binary | std::ios::app) << caso.depois;
        TgbCobranca c;
        c.NomeArquivo = Caminho("r.ret");
        if (!caso.erro.empty()) {
            EXPECT_EQ(Erro([&] { c.LerRetorno(); }), caso.erro);
            continue;
        }
        ASSERT_TRUE(c.LerRetorno());
        ASSERT_EQ(c.Titulos().Count(), 2u);
        const bool e240 = c.LayoutArquivo == laCNAB240;
        for (int i = 0; i < 2; ++i) {
            const TgbTitulo& t = c.Titulos().Items(i);
            EXPECT_EQ(RemoverZerosEsquerda(t.NossoNumero), std::to_string(i + 1));
            EXPECT_EQ(t.TipoOcorrencia, toRetornoLiquidado);
            if (e240) {
                // CNAB240 amounts 1000 and 2000 in hundredths give 100000 and 200000 scaled;
                // CNAB400 amounts 100 and 200 give 10000 and 20000.
                EXPECT_EQ(t.ValorDocumento.scaled, (i + 1) * 100000);
                EXPECT_EQ(t.ValorMoraJuros.scaled, i == 0 ? 7700 : 8800);
                EXPECT_EQ(t.DataCredito, rtl::EncodeDate(2024, 2, 1 + i));
            } else {
                EXPECT_EQ(t.ValorDocumento.scaled, (i + 1) * 10000);
            }
        }
    }
}

// The slips of one return file share their payee until one of them changes it: each stays its own.
TEST_F(ArquivosCnab, TitulosDoRetornoIndependentes) {
    const std::string h = Registro("240caixa", "header", {});
    const std::string lote = Registro("240caixa", "lote", {{"operacao", "T01"}, {"numero", "7"}, {"data", "00000000"}});
    const std::string t = Registro("240caixa", "T", {{"nosso", "1"}, {"valor", "1000"}});
    const std::string u = Registro("240caixa", "U", {});
    Gravar("r.ret", {h, lote, t, u, t, u, t, u, Registro("240caixa", "trailerLote", {}), Registro("240caixa", "trailer", {})});
    TgbCobranca c;
    c.NomeArquivo = Caminho("r.ret");
    ASSERT_TRUE(c.LerRetorno());
    ASSERT_EQ(c.Titulos().Count(), 3u);
    TgbTitulo& a = c.Titulos().Items(0);
    const TgbTitulo& b = c.Titulos().Items(1);
    // Slip b's values are taken before slip a changes, so any sharing between slips would show.
    const std::string nome = b.Cedente().Nome, agencia = b.Cedente().ContaBancaria().CodigoAgencia;
    EXPECT_EQ(b.Cedente().ContaBancaria().Banco().Codigo(), "104");
    a.Cedente().Nome = "OUTRO NOME";
    a.Cedente().ContaBancaria().CodigoAgencia = "9999";
    a.Cedente().ContaBancaria().Banco().SetCodigo("341");
    a.Cedente().Endereco().Rua = "Rua Nova";
    EXPECT_EQ(b.Cedente().Nome, nome);
    EXPECT_EQ(b.Cedente().ContaBancaria().CodigoAgencia, agencia);
    EXPECT_EQ(b.Cedente().ContaBancaria().Banco().Codigo(), "104");
    // Slip a's street change must not reach b, whose address the return left empty.
    EXPECT_EQ(b.Cedente().Endereco().Rua, "");
    EXPECT_EQ(a.Cedente().ContaBancaria().Banco().Codigo(), "341");
    // A copy made with Assign is a deep copy, and so is a clone's own account after a write.
    TgbTitulo copia;
    // Changing slip 2's account after the copy must reach neither the copy nor slip b.
    copia.Assign(b);
    c.Titulos().Items(2).Cedente().ContaBancaria().NumeroConta = "1";
    EXPECT_EQ(copia.Cedente().Nome, nome);
    EXPECT_NE(b.Cedente().ContaBancaria().NumeroConta, "1");
    // Every slip keeps a new slip's place of payment, and a slip's own text is its own.
    a.LocalPagamento = std::string("PAGAR SÓ NA AGÊNCIA");
    // b keeps the default place of payment set on a new slip.
    EXPECT_EQ(b.LocalPagamento, "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    copia.Assign(a);
    a.LocalPagamento = std::string("OUTRO");
    // The copy keeps the text it copied after the source's text changes.
    EXPECT_EQ(copia.LocalPagamento, "PAGAR SÓ NA AGÊNCIA");
}

// A file of many megabytes, read twice in one process: its pages go to the slips as the reader
// passes them, and no slip made from that memory loses or mixes up a field.
TEST_F(ArquivosCnab, RetornoGrandeLidoDuasVezes) {
    const std::string h = Registro("400itau", "header", {{"banco", "341"}, {"data", "010124"}, {"numero", "1"}});
    std::vector<std::string> linhas{h};
    constexpr int kTitulos = 30000;  // 12 MB
    const std::string modelo = Registro("400itau", "detalhe", {{"ocorrencia", "06"}});
    // Writes a field at inclusive 1-based positions, zero-padded on the left when numeric and
    // blank-padded on the right otherwise. The value must fit its width.
    auto por = [](std::string& l, std::size_t ini, std::size_t fim, const std::string& v, bool numero) {
        const std::size_t n = fim - ini + 1;
        std::string c = numero ? std::string(n - v.size(), '0') + v : v + std::string(n - v.size(), ' ');
        l.replace(ini - 1, n, c);
    };
    for (int i = 0; i < kTitulos; ++i) {
        std::string l = modelo;
        // Seu número at positions 38 to 62, nosso número at 63 to 70, amount at 153 to 165 and
        // payer name at 325 to 354, with different values on every line.
        por(l, 38, 62, "SEU-" + std::to_string(i), false);
        por(l, 63, 70, std::to_string(i), true);
        por(l, 153, 165, std::to_string(100 + i), true);
        por(l, 325, 354, "PAGADOR NUMERO " + std::to_string(i), false);
        linhas.push_back(l);
    }
    linhas.push_back(Registro("400itau", "trailer", {}));
    Gravar("grande.ret", linhas);
    TgbCobranca c;
    c.NomeArquivo = Caminho("grande.ret");
    // The second read on the same collection must give the same 30000 slips again, not 60000.
    for (int vez = 0; vez < 2; ++vez) {
        ASSERT_TRUE(c.LerRetorno());
        ASSERT_EQ(c.Titulos().Count(), static_cast<std::size_t>(kTitulos));
        for (int i = 0; i < kTitulos; ++i) {
            const TgbTitulo& t = c.Titulos().Items(i);
            ASSERT_EQ(t.NossoNumero, teste::Z(std::to_string(i), 8)) << i;
            ASSERT_EQ(t.SeuNumero.substr(0, t.SeuNumero.find(' ')), "SEU-" + std::to_string(i)) << i;
            ASSERT_EQ(t.Sacado().Nome.substr(0, t.Sacado().Nome.find_last_not_of(' ') + 1),
                      "PAGADOR NUMERO " + std::to_string(i))
                << i;
            // An amount of 100+i in hundredths gives (100+i) × 100 scaled.
            ASSERT_EQ(t.ValorDocumento.scaled, (100 + i) * 100) << i;
        }
    }
}

// Encodings: a single-byte payer name keeps the positions after it; byte-order marks are honoured.
TEST_F(ArquivosCnab, CodificacaoDoRetorno) {
    const std::string h = Registro("400itau", "header", {{"banco", "341"}, {"data", "010124"}, {"numero", "1"}});
    std::string d = Registro("400itau", "detalhe", {{"valor", "100"}, {"ocorrencia", "06"}});
    const std::string t = Registro("400itau", "trailer", {});
    std::string latino = d;
    latino.replace(324, 8, "JO\xC3O DA ");  // "JOÃO DA " in Windows-1252
    TgbCobranca c;
    c.NomeArquivo = Caminho("r.ret");
    Gravar("r.ret", {h, latino, t});
    ASSERT_TRUE(c.LerRetorno());
    // The single-byte name comes back as UTF-8.
    EXPECT_EQ(c.Titulos().Items(0).Sacado().Nome.substr(0, 9), "JOÃO DA ");

    // The same file in UTF-8 with its mark: line lengths count characters, not bytes.
    std::string utf8 = d;
    utf8.replace(324, 8, "JOÃO DA ");
    // 401 bytes hold 400 characters, because one letter takes two bytes.
    ASSERT_EQ(utf8.size(), 401u);
    // The UTF-8 byte-order mark goes before the first line.
    Gravar("r.ret", {h, utf8, t}, "\r\n", "\xEF\xBB\xBF");
    ASSERT_TRUE(c.LerRetorno());
    ASSERT_EQ(c.Titulos().Count(), 1u);
    EXPECT_EQ(c.Titulos().Items(0).Sacado().Nome.substr(0, 9), "JOÃO DA ");
    // The amount after the name is read at its own position, so the extra byte moves no field.
    EXPECT_EQ(c.Titulos().Items(0).ValorDocumento.scaled, 10000);

    // UTF-8 without a mark, as many systems write it: records of their width in characters, not
    // in bytes, are read as UTF-8 and no field after an accented name shifts.
    Gravar("r.ret", {h, utf8, t});
    ASSERT_TRUE(c.LerRetorno());
    ASSERT_EQ(c.Titulos().Count(), 1u);
    EXPECT_EQ(c.Titulos().Items(0).Sacado().Nome.substr(0, 9), "JOÃO DA ");
    // A text field of n characters written in UTF-8 (ASCII records: byte positions are characters).
    auto porUtf8 = [](std::string l, std::size_t ini, std::size_t n, const std::string& texto) {
        // Pads by character count, so the field takes n characters even when it takes more bytes.
        const auto caracteres = static_cast<std::size_t>(std::count_if(
            texto.begin(), texto.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
        return l.replace(ini - 1, n, texto + std::string(n - caracteres, ' '));
    };
    const std::string h240 = porUtf8(Registro("240caixa", "header", {}), 73, 30, "CONSTRUÇÕES SÃO JOSÉ");
    const std::string lote = Registro("240caixa", "lote", {{"operacao", "T01"}, {"numero", "7"}, {"data", "00000000"}});
    const std::string t240 = porUtf8(
        Registro("240caixa", "T", {{"nosso", "1"}, {"valor", "1000"}, {"despesa", "150"}, {"motivo", "AB"}}), 149, 40,
        "JOÃO DA CONCEIÇÃO");
    // The three extra bytes come from the two-byte letters in the payer name.
    ASSERT_EQ(t240.size(), 243u);  // three letters of two bytes each in 240 characters
    const std::string u240 = Registro("240caixa", "U", {{"juros", "77"}});
    Gravar("r.ret", {h240, lote, t240, u240, Registro("240caixa", "trailerLote", {}), Registro("240caixa", "trailer", {})});
    ASSERT_TRUE(c.LerRetorno());
    ASSERT_EQ(c.Titulos().Count(), 1u);
    const TgbTitulo& tt = c.Titulos().Items(0);
    EXPECT_EQ(tt.Sacado().Nome, "JOÃO DA CONCEIÇÃO");
    EXPECT_EQ(tt.ValorDespesaCobranca.scaled, 15000);
    // The motive is kept at its field width of ten characters.
    EXPECT_EQ(tt.MotivoRejeicaoComando, "AB        ");
    EXPECT_EQ(tt.Cedente().Nome, "CONSTRUÇÕES SÃO JOSÉ");
    EXPECT_EQ(tt.ValorMoraJuros.scaled, 7700);

    // One single-byte line among UTF-8 ones: the file is neither, and the line that does not fit
    // either reading is refused.
    Gravar("r.ret", {h, utf8, latino, t});
    EXPECT_EQ(Erro([&] { c.LerRetorno(); }), "Arquivo " + c.NomeArquivo +
                                                 ", linha 2: 401 caracteres, onde um registro do layout CNAB400 tem 400. "
                                                 "A linha não é um registro: o arquivo não pode ser lido");
}

TEST_F(ArquivosCnab, Relatorio) {
    auto c = Cobranca("341", laCNAB400);
    TgbTitulo& t = c->Titulos().Items(0);
    // Discount 10,00 until 01/05/2024 on the first slip.
    t.ValorDesconto.scaled = 100000;
    t.DataDesconto = rtl::EncodeDate(2024, 5, 1);
    t.DataCredito = rtl::EncodeDate(2024, 5, 20);
    TgbTitulo sem;
    Fixture(sem, "341");
    // The second slip's occurrence is listed as unidentified in the report.
    sem.TipoOcorrencia = toRemessaAlterarNumeroControle;
    sem.ValorDesconto.scaled = 100000;
    c->Titulos().Add(sem);
    const auto r = c->Relatorio();
    std::vector<std::string> l;
    for (int i = 0; i < r->Count(); ++i) l.push_back((*r)[i]);
    auto tem = [&](const std::string& s) { return std::find(l.begin(), l.end(), s) != l.end(); };
    // The report opens with an 80-character line of '='.
    EXPECT_EQ(l[0], std::string(80, '='));
    EXPECT_EQ(l[3], "Número do arquivo: 42");
    EXPECT_EQ(l[4], "Data do arquivo  : 02/04/2024 10:11:12");
    EXPECT_EQ(l[5], "Layout do arquivo: CNAB400");
    // Cobranca leaves TipoMovimento as constructed, and the report shows it as Retorno.
    EXPECT_EQ(l[6], "Tipo de movimento: Retorno");
    EXPECT_TRUE(tem("Tipo ocorrência  : Registrar o título no banco"));
    EXPECT_TRUE(tem("Desconto até     : 01/05/2024"));
    EXPECT_TRUE(tem("Vr. desconto/dia : 10,00"));
    EXPECT_TRUE(tem("Valor desconto   : 10,00"));
    EXPECT_TRUE(tem("Tipo ocorrência  : Outra ocorrência não identificada"));
    EXPECT_TRUE(tem("Valor documento  : 1.234,56"));
    // 1.234,56 − 10,00 discount + 0,50 interest = 1.225,06.
    EXPECT_TRUE(tem("Valor do crédito : 1.225,06"));
    EXPECT_TRUE(tem(" Nome / CNPJ     : São João Ltda / 12.345.678/0001-95"));
    EXPECT_TRUE(tem(" Nome / CPF      : Maria Conceição / 123.456.789-09"));
    // The five-digit CEP is shown with its dash and two blanks.
    EXPECT_TRUE(tem(" Endereço        : Rua das Flores 100 Apto 2 - Centro - Campinas - SP - 13010-  "));
    EXPECT_TRUE(tem(" Banco/Ag./Conta : 341-7 - Banco Itaú S.A. / 1234 / 67890-1"));
    EXPECT_TRUE(tem(" Código cedente  : 7654321-3"));
    EXPECT_TRUE(tem("<INSTRUÇÕES>     :"));
    EXPECT_TRUE(tem("PROTESTAR\nNAO RECEBER\n"));
    // Exactly two 80-character lines of '-' appear.
    EXPECT_EQ(std::count(l.begin(), l.end(), std::string(80, '-')), 2);
}

}  // namespace

// Large files are read in pieces: a line break split between two pieces (CR at the end of one, LF
// at the start of the next) ends one line, and a character cut between pieces stays whole.
TEST_F(ArquivosCnab, LinhasEntrePedacosDoArquivo) {
    struct Caso {
        std::string nome, quebra;
        std::size_t desvio;  // where the piece boundary falls, relative to the first line's end
    };
    // The reader's piece size; every first line is sized against it.
    const std::size_t pedaco = boleto::arquivos::kBlocoLeitura;
    for (const Caso& caso : {Caso{"crlf_no_limite", "\r\n", 1}, Caso{"cr_no_limite", "\r", 1},
                             Caso{"lf_no_limite", "\n", 0}, Caso{"letra_no_limite", "\r\n", 0}}) {
        SCOPED_TRACE(caso.nome);
        // The first line ends so that its break (or, for the letter case, its last byte) meets the boundary.
        std::string primeira(pedaco - caso.desvio - (caso.nome == "letra_no_limite" ? 1 : 0), 'A');
        if (caso.nome == "letra_no_limite") primeira.back() = '\xC9';  // "É" in Windows-1252
        const std::string texto = primeira + caso.quebra + "SEGUNDA" + caso.quebra + "TERCEIRA";
        const std::string caminho = Caminho(caso.nome + ".txt");
        std::ofstream(caminho, std::ios::binary) << texto;
        rtl::TStringList l;
        boleto::arquivos::LerLinhas(caminho, l);
        ASSERT_EQ(l.Count(), 3);
        EXPECT_EQ(l[1], "SEGUNDA");
        EXPECT_EQ(l[2], "TERCEIRA");
        // The single-byte letter comes back in its two-byte UTF-8 form, so the line is one byte
        // longer than written.
        if (caso.nome == "letra_no_limite") EXPECT_EQ(l[0].substr(l[0].size() - 3), "A\xC3\x89");
        else EXPECT_EQ(l[0].size(), primeira.size());
    }
}

// A file of many pieces with every kind of line break and Windows-1252 letters: the lines are
// those a plain split of the whole text gives, wherever the pieces end.
TEST_F(ArquivosCnab, LinhasDeUmArquivoDeMuitosPedacos) {
    std::string texto;
    std::vector<std::string> esperadas;
    static constexpr const char* kQuebras[] = {"\r\n", "\n", "\r"};
    // Builds more than three pieces' worth of lines, cycling CR LF, LF and CR breaks.
    for (int i = 0; texto.size() < 3 * boleto::arquivos::kBlocoLeitura + 1000; ++i) {
        // Lengths run from 1 to 600: i = 1 gives 7919 % 600 + 1 = 120.
        std::string linha(static_cast<std::size_t>(1 + (i * 7919) % 600), static_cast<char>('A' + i % 26));
        // Every fifth line carries a single-byte letter; its expected form is the two-byte UTF-8
        // one.
        if (i % 5 == 0) linha[linha.size() / 2] = '\xC7';  // "Ç"
        texto += linha + kQuebras[i % 3];
        if (i % 5 == 0) linha.replace(linha.size() / 2, 1, "\xC3\x87");
        esperadas.push_back(linha);
    }
    // The last line has no break and must still be read.
    texto += "ULTIMA";
    esperadas.push_back("ULTIMA");
    const std::string caminho = Caminho("pedacos.txt");
    std::ofstream(caminho, std::ios::binary) << texto;
    const auto l = boleto::arquivos::LinhasArquivo::Ler(caminho);
    ASSERT_EQ(l.Count(), static_cast<int>(esperadas.size()));
    for (int i = 0; i < l.Count(); ++i) {
        ASSERT_EQ(l[i], esperadas[static_cast<std::size_t>(i)]) << "linha " << i;
        const std::string& e = esperadas[static_cast<std::size_t>(i)];
        // Ascii(i) must be true exactly when the expected line has only bytes below 0x80.
        ASSERT_EQ(l.Ascii(i), std::all_of(e.begin(), e.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            << "linha " << i;
    }
}

// A file whose size the system does not tell (a pipe) is read into a buffer that grows as it
// fills: the lines found before each growth move with their bytes.
TEST_F(ArquivosCnab, LinhasDeUmCanoQueCresce) {
    const std::string caminho = Caminho("cano");
    // A named pipe has no size the reader can learn in advance.
    ASSERT_EQ(::mkfifo(caminho.c_str(), 0600), 0);
    std::string texto;
    for (int i = 0; texto.size() < 5 * boleto::arquivos::kBlocoLeitura; ++i)
        texto += std::to_string(i) + std::string(static_cast<std::size_t>(200 + i % 150), 'X') + "\r\n";
    // Opening the pipe for writing waits until the reader opens it, so the writer runs on its own
    // thread while the main thread reads.
    std::thread escritor([&] { std::ofstream(caminho, std::ios::binary) << texto; });
    const auto l = boleto::arquivos::LinhasArquivo::Ler(caminho);
    escritor.join();
    std::size_t p = 0;
    int i = 0;
    // Every CR LF-ended line of the written text must come back in order, with none extra.
    for (; p < texto.size(); ++i) {
        const std::size_t q = texto.find("\r\n", p);
        ASSERT_LT(i, l.Count());
        ASSERT_EQ(l[i], texto.substr(p, q - p)) << "linha " << i;
        p = q + 2;
    }
    EXPECT_EQ(l.Count(), i);
}

// Another process cutting a return file short while it is held for reading changes nothing in
// the lines already read: they are the reader's own copy. The file spans many pages.
TEST_F(ArquivosCnab, ArquivoCortadoDepoisDeLidoNaoMudaAsLinhas) {
    const std::string caminho = Caminho("cortado.ret");
    {
        std::ofstream out(caminho, std::ios::binary);
        // 2000 lines of 398 characters plus CR LF, 400 bytes each.
        for (int i = 0; i < 2000; ++i) out << std::string(398, static_cast<char>('A' + i % 26)) << "\r\n";
    }
    const auto l = boleto::arquivos::LinhasArquivo::Ler(caminho);
    ASSERT_EQ(l.Count(), 2000);
    // The file is cut to 4000 bytes, ten lines, after the lines were read.
    std::filesystem::resize_file(caminho, 400 * 10);
    for (int i = 0; i < l.Count(); ++i) ASSERT_EQ(l[i], std::string(398, static_cast<char>('A' + i % 26))) << i;
    // Read again, the file is what is left of it.
    EXPECT_EQ(boleto::arquivos::LinhasArquivo::Ler(caminho).Count(), 10);
}

namespace {

// A remittance that cannot be written whole says which file and why, and leaves the earlier one
// and no temporary beside it; the file is the owner's only. The file-size limit of a child stands
// for a full disk.
TEST_F(ArquivosCnab, RemessaQueNaoCabeDizOArquivoEOMotivo) {
    const std::string alvo = Caminho("remessa.rem");
    { std::ofstream(alvo) << "remessa anterior"; }
    rtl::TStringList linhas;
    for (int i = 0; i < 200; ++i) linhas.Add(std::string(400, 'x'));
    // The write runs in a child process so the file-size limit doesn't affect the test process.
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        childsig::ResetAfterFork();
        ::signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes is far below the 200 × 402 bytes of the lines.
        const rlimit limite{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limite);
        const std::string m = Erro([&] { boleto::arquivos::GravarLinhas(alvo, linhas); });
        // The child's memory isn't visible to the parent, so the message goes through a file;
        // _exit leaves without running the child's exit handlers.
        std::ofstream(Caminho("mensagem")) << m;
        ::_exit(0);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    std::ifstream in(Caminho("mensagem"));
    const std::string m((std::istreambuf_iterator<char>(in)), {});
    // "File too large" is the system's text for the error of a write past the size limit.
    EXPECT_NE(m.find("Erro ao gravar o arquivo \"" + alvo + "\": File too large"), std::string::npos) << m;
    std::ifstream antes(alvo);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(antes)), {}), "remessa anterior");
    // Only the earlier file and the message: no temporary is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(pasta_), fs::directory_iterator()), 2);  // the file and the message
    // Without the limit the same lines are written whole.
    boleto::arquivos::GravarLinhas(alvo, linhas);
    struct stat st {};
    ASSERT_EQ(::stat(alvo.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // 200 lines of 400 characters, each followed by CR LF.
    EXPECT_EQ(st.st_size, 200 * 402);
    // A missing folder is reported with its path.
    EXPECT_NE(Erro([&] { boleto::arquivos::GravarLinhas(Caminho("nao/remessa.rem"), linhas); }).find(Caminho("nao")), std::string::npos);
}

}  // namespace
