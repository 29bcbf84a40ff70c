// U_RotinasBanco on the seeded demo database: one table of cases per routine, each run through the
// library's "Data_Base" resolver on a real connection with the ERP's objects installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "frame/data/U_RotinasBanco.h"
#include "frame/data/database.h"
#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/errors.h"
#include "platform/db/query.h"
#include "platform/rtl/exception.h"

namespace {

namespace fs = std::filesystem;

// One seeded demo database per test program, opened fresh for each test.
class RotinasBanco : public ::testing::Test {
protected:
    // Function-local static, so the path set once in SetUpTestSuite is the same one every test's
    // SetUp opens and TearDownTestSuite removes.
    static fs::path& DemoPath() {
        static fs::path p;
        return p;
    }
    static void SetUpTestSuite() {
        // The directory is named after the process id, so two runs of this program at once build
        // separate demo files.
        fs::path dir = fs::temp_directory_path() / ("frame_data_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        DemoPath() = dir / "demo.db";
        // The demo database is built once for the whole suite; each test then opens its own
        // connection to this same file.
        erpdb::CreateDemoDatabase(DemoPath().string(), erpdb::DemoOptions{});
    }
    // Removes the whole directory, not just demo.db, so anything else written beside it goes too.
    static void TearDownTestSuite() { fs::remove_all(DemoPath().parent_path()); }

    void SetUp() override {
        // Each test gets a fresh connection, and Install runs on it before the frame routines are
        // pointed at it.
        conn = db::Connection::Open(DemoPath().string());
        erpdb::Install(*conn);
        frame::SetDatabaseConnection(conn.get());
    }
    // Clears the frame's pointer in TearDown, which runs before the fixture's conn member is
    // destroyed, so the routines never hold a connection that is already closed.
    void TearDown() override { frame::SetDatabaseConnection(nullptr); }

    // Runs a query on the test's connection and returns its first row's first column.
    rtl::Variant Scalar(const std::string& sql) {
        db::Query q(conn.get());
        q.SQL().Add(sql);
        q.Open();
        // With no row there is no field 0 to read, so an empty result becomes Null.
        return q.IsEmpty() ? rtl::Variant::Null() : q.Fields(0).AsVariant();
    }
    std::vector<rtl::Variant> Column(const std::string& sql) {
        db::Query q(conn.get());
        q.SQL().Add(sql);
        q.Open();
        std::vector<rtl::Variant> out;
        // Walks from First to Eof; an empty result gives an empty vector.
        for (q.First(); !q.Eof(); q.Next()) out.push_back(q.Fields(0).AsVariant());
        return out;
    }

    // The fixture owns the connection; the frame is handed only the raw pointer.
    std::unique_ptr<db::Connection> conn;
};

TEST_F(RotinasBanco, RetornaNomeEmpresa) {
    const int code = Scalar("SELECT MIN(CODIGO_EMPRESA) FROM DRAVO_FIS.EMPRESA").ToInt();
    const std::string raw = Scalar("SELECT RAZAO_SOCIAL FROM DRAVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = " +
                                   std::to_string(code)).ToString();
    // One thousand past the highest code is a code no company has.
    const int missing = Scalar("SELECT MAX(CODIGO_EMPRESA) + 1000 FROM DRAVO_FIS.EMPRESA").ToInt();
    ASSERT_FALSE(raw.empty());
    // Only a–z are raised, by subtracting 32 (for example 'a' 97 becomes 'A' 65). This expectation
    // matches the routine only while the seeded name has no lower-case letter beyond ASCII;
    // accented letters are covered by the next test.
    std::string upper = raw;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);

    // −5 and −0.5 give "<Todas>" like 0, so every code at or below zero, fractions included, means
    // all companies. The absent code gives an empty string, not an error.
    struct Case { double code; std::string expected; } cases[] = {
        {0, "<Todas>"}, {-5, "<Todas>"}, {-0.5, "<Todas>"}, {double(code), upper}, {double(missing), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(frame::RetornaNomeEmpresa(c.code), c.expected) << c.code;

    // Codes <= 0 never reach the database: no connection is needed for them.
    frame::SetDatabaseConnection(nullptr);
    EXPECT_EQ(frame::RetornaNomeEmpresa(0), "<Todas>");
    // A positive code does need the database, so without a connection it throws.
    EXPECT_THROW(frame::RetornaNomeEmpresa(code), std::exception);
}

TEST_F(RotinasBanco, RetornaNomeEmpresaUpperCasesAccents) {
    // Puts accented, mixed-case letters into the lowest company's name.
    conn->Execute("UPDATE DRAVO_FIS.EMPRESA SET RAZAO_SOCIAL = 'Comércio São João ltda' WHERE CODIGO_EMPRESA = "
                  "(SELECT MIN(CODIGO_EMPRESA) FROM DRAVO_FIS.EMPRESA)");
    const int code = Scalar("SELECT MIN(CODIGO_EMPRESA) FROM DRAVO_FIS.EMPRESA").ToInt();
    // Unlike the ASCII-only loop above, the routine raises accented letters too (é to É, ã to Ã).
    EXPECT_EQ(frame::RetornaNomeEmpresa(code), "COMÉRCIO SÃO JOÃO LTDA");
}

TEST_F(RotinasBanco, LogotipoEmpresaPerSeededCompany) {
    // The seed holds one logo that is a bitmap, one null and one that is not a bitmap.
    int bitmaps = 0, nulls = 0, refused = 0;
    for (const rtl::Variant& code : Column("SELECT CODIGO_EMPRESA FROM DRAVO_FIS.EMPRESA ORDER BY 1")) {
        // LogotipoEmpresa takes no code: it reads the logo of whatever company SetEmpresa made
        // current.
        frame::SetEmpresa(code.ToDouble());
        // The blob is read directly so each company can be sorted into the case its logo should
        // produce.
        const rtl::Variant blob = Scalar("SELECT LOGOTIPO FROM DRAVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = " +
                                         code.ToString());
        std::unique_ptr<frame::TBitmap> logo = frame::LogotipoEmpresa();
        if (blob.IsNull()) {
            EXPECT_EQ(logo, nullptr);
            ++nulls;
        } else if (blob.RawString().rfind("BM", 0) == 0) {
            ASSERT_NE(logo, nullptr) << code.ToString();
            EXPECT_GT(logo->Width(), 0);
            EXPECT_GT(logo->Height(), 0);
            ++bitmaps;
        } else {
            EXPECT_EQ(logo, nullptr) << code.ToString();
            ++refused;
        }
    }
    // Requiring at least one of each kind proves all three branches ran against the seed.
    EXPECT_GE(bitmaps, 1);
    EXPECT_GE(nulls, 1);
    EXPECT_GE(refused, 1);
}

TEST_F(RotinasBanco, LogotipoEmpresaNeverRaises) {
    // The company is set in the session even though no row exists for it.
    frame::SetEmpresa(987654);  // no such company: no row
    EXPECT_EQ(frame::LogotipoEmpresa(), nullptr);
    frame::SetDatabaseConnection(nullptr);  // no database at all
    // With no connection at all, the routine still gives null rather than raising.
    EXPECT_NO_THROW(EXPECT_EQ(frame::LogotipoEmpresa(), nullptr));
}

TEST(TBitmap, RefusesTruncatedAndForeignBytes) {
    // A 2x2 24-bit bitmap: 14 + 40 header bytes, rows of 8 bytes (6 + 2 padding).
    std::string bmp = "BM";
    // Both lambdas append bytes little-endian, least significant first: u32(70) adds 70, 0, 0, 0.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF); };
    auto u16 = [&](uint16_t v) { bmp += static_cast<char>(v & 0xFF); bmp += static_cast<char>(v >> 8); };
    // File header: total size 70 = 14 + 40 + 16, a reserved 0, and pixel data starting at 54 = 14
    // + 40.
    u32(70); u32(0); u32(54);
    // Info header: size 40, width 2, height 2, one plane, 24 bits, no compression, and image size
    // 16 = 2 rows × 8 bytes. Then two resolution fields and two zero colour counts.
    u32(40); u32(2); u32(2); u16(1); u16(24); u32(0); u32(16); u32(2835); u32(2835); u32(0); u32(0);
    // The 16 pixel bytes bring the string to exactly the 70 bytes the header declares.
    bmp += std::string(16, '\x7f');
    // The intact bitmap is accepted first, so each refusal below is caused by its own change
    // alone.
    ASSERT_NE(frame::TBitmap::FromBytes(bmp), nullptr);

    // "truncated rows" is 69 bytes, one short of the declared 70. "header only" stops at byte 30,
    // inside the 40-byte info header.
    struct Case { const char* name; std::string bytes; } cases[] = {
        {"empty", ""},
        {"png signature", "\x89PNG\r\n\x1a\n" + std::string(60, '\0')},
        {"text", "not a picture at all, just some words in a blob"},
        {"truncated rows", bmp.substr(0, bmp.size() - 1)},
        {"header only", bmp.substr(0, 30)},
    };
    for (const Case& c : cases) EXPECT_EQ(frame::TBitmap::FromBytes(c.bytes), nullptr) << c.name;
}

TEST_F(RotinasBanco, BuscaValorCampo) {
    const rtl::Variant code = Scalar("SELECT MIN(CODIGO_EMPRESA) FROM DRAVO_FIS.EMPRESA");
    const rtl::Variant name = Scalar("SELECT RAZAO_SOCIAL FROM DRAVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = " +
                                     code.ToString());
    // Each case gives the table, the field to return, the key column, an optional extra condition,
    // the key value and the expected result.
    struct Case {
        const char* what; std::string table, field, key, cond; rtl::Variant value; rtl::Variant expected;
    } cases[] = {
        {"row found", "DRAVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", code, name},
        {"condition keeps the row", "DRAVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "1 = 1", code, name},
        {"condition drops the row", "DRAVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "1 = 0", code,
         rtl::Variant::Null()},
        {"no such key", "DRAVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", rtl::Variant(-77),
         rtl::Variant::Null()},
        {"key text with a quote is bound", "DRAVO_FIS.EMPRESA", "RAZAO_SOCIAL", "RAZAO_SOCIAL", "",
         rtl::Variant("x' OR '1'='1"), rtl::Variant::Null()},
        {"expression against DUAL", "DUAL", "2 + 3", "1", "", rtl::Variant("1"), rtl::Variant(int32_t(5))},
    };
    for (const Case& c : cases) {
        // The extra condition is added to the lookup: "1 = 0" loses a row that exists. Because the
        // quoted text in the injection case is bound as a value, it matches no name instead of
        // widening the search.
        rtl::Variant got = frame::BuscaValorCampo(c.table, c.field, c.key, c.cond, c.value);
        // A Null expectation is checked with IsNull. Everything else is compared as text, so a
        // numeric type that differs but prints the same still passes.
        if (c.expected.IsNull()) {
            EXPECT_TRUE(got.IsNull()) << c.what << ": " << got.ToString();
        } else {
            EXPECT_EQ(got.ToString(), c.expected.ToString()) << c.what;
        }
    }
}

TEST_F(RotinasBanco, BuscaConfiguracao) {
    const rtl::Variant moeda = Scalar("SELECT MOEDA_NACIONAL FROM DRAVO.CONFIG_DRAVO");
    ASSERT_FALSE(moeda.IsNull());
    EXPECT_EQ(frame::BuscaConfiguracao("MOEDA_NACIONAL").ToString(), moeda.ToString());
    // An unknown column and a text carrying a second statement are both refused with an exception.
    EXPECT_THROW(frame::BuscaConfiguracao("NO_SUCH_COLUMN"), std::exception);
    EXPECT_THROW(frame::BuscaConfiguracao("1 FROM DUAL; DELETE DRAVO.CONFIG_DRAVO --"), std::exception);
    conn->Execute("DELETE FROM DRAVO.CONFIG_DRAVO");
    // With the configuration table empty, the routine gives Null instead of throwing.
    EXPECT_TRUE(frame::BuscaConfiguracao("MOEDA_NACIONAL").IsNull());
}

TEST_F(RotinasBanco, SessionCompanyAndServerClock) {
    // Codes go in as doubles, out of order, so each call has to replace the previous company. The
    // current company comes back as varInteger.
    for (double code : {3.0, 1.0, 2.0}) {
        frame::SetEmpresa(code);
        rtl::Variant now = frame::EmpresaAtual();
        EXPECT_EQ(now.Type(), rtl::varInteger);
        EXPECT_EQ(now.ToInt(), static_cast<int>(code));
    }
    const rtl::TDateTime fixed = rtl::EncodeDate(2024, 2, 29) + rtl::EncodeTime(13, 45, 10, 0);
    // DataHoraServidor reads the connection's clock. The tolerance of 1e-6 of a day is about 86
    // milliseconds.
    conn->SetClock([&] { return fixed; });
    EXPECT_NEAR(frame::DataHoraServidor(), fixed, 1e-6);
}

TEST_F(RotinasBanco, ParametrosSessaoBDE) {
    // Out of order, a name holding the prefix twice, a row the routine must leave alone.
    struct Row { const char* name; const char* value; int order; } rows[] = {
        {"*BDE*LANGUAGE", "2", 3},
        {"*BDE*SERVER NAME", "ERP", 1},
        {"*BDE*USER *BDE*NAME", "VENDAS", 2},
        {"*BDE*DEFAULT COMPANY", "", 4},
        {"OTHER", "kept", 0},
    };
    for (const Row& r : rows) {
        db::Query q(conn.get());
        q.SQL().Add("insert into dravo.dravo_session (name, c_value, n_value) values (:n, :c, :o)");
        q.ParamByName("n").SetAsString(r.name);
        q.ParamByName("c").SetAsString(r.value);
        q.ParamByName("o").SetAsInteger(r.order);
        q.ExecSQL();
    }
    // Every "*BDE*" occurrence is removed, so "*BDE*USER *BDE*NAME" becomes "USER NAME". An empty
    // value still yields "DEFAULT COMPANY=", and the OTHER row is left out.
    EXPECT_EQ(frame::ParametrosSessaoBDE(), "SERVER NAME=ERP\nUSER NAME=VENDAS\nLANGUAGE=2\nDEFAULT COMPANY=\n");
    // Reading deletes the prefixed rows but leaves others, which is why the second call returns
    // "".
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM dravo.dravo_session WHERE name LIKE '*BDE*%'").ToInt(), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM dravo.dravo_session WHERE name = 'OTHER'").ToInt(), 1);
    // Consumed once: the second read finds nothing and still succeeds.
    EXPECT_EQ(frame::ParametrosSessaoBDE(), "");
}

TEST_F(RotinasBanco, ASessionValueWithALineBreakOrAControlIsRefusedByNameAndTheRowsStillGo) {
    // A value that would add "LANGUAGE=3" as a parameter of its own, and its neighbours.
    const std::string values[] = {"pw\nLANGUAGE=3", "pw\rLANGUAGE=3", "pw\tx", std::string("pw\0x", 4), "pw\x7f", "pw\xc2\x85x"};
    for (const std::string& value : values) {
        for (const auto& [name, v] : {std::pair<std::string, std::string>{"*BDE*SERVER NAME", "ERP"},
                                      {"*BDE*PASSWORD", value}}) {
            db::Query q(conn.get());
            q.SQL().Add("insert into dravo.dravo_session (name, c_value, n_value) values (:n, :c, 1)");
            q.ParamByName("n").SetAsString(name);
            q.ParamByName("c").SetAsString(v);
            // Values without a NUL are stored through the Query. The NUL value is first expected
            // to be refused there with code 911.
            if (v.find('\0') == std::string::npos) {
                q.ExecSQL();
                continue;
            }
            // A NUL is refused where text is stored, never quoting the value; one that another
            // program left in the row still meets the reader's refusal.
            try {
                q.ExecSQL();
                ADD_FAILURE() << "a NUL was stored";
            } catch (const db::DatabaseError& e) {
                EXPECT_EQ(e.Code(), 911) << e.what();
                EXPECT_EQ(std::string(e.what()).find("pw"), std::string::npos) << e.what();
            }
            // Going through the engine's own statement, bypassing the Query, plants the NUL row
            // the way another program could.
            auto raw = conn->GetEngine().Prepare("INSERT INTO \"DRAVO.DRAVO_SESSION\" (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, 1)");
            raw->BindText(1, name);
            raw->BindText(2, v);
            raw->Step();
        }
        try {
            frame::ParametrosSessaoBDE();
            ADD_FAILURE() << "accepted a value with a control character";
        } catch (const rtl::Exception& e) {
            const std::string m = e.what();
            // The refusal names the parameter in quotes and never quotes its value.
            EXPECT_NE(m.find("\"PASSWORD\""), std::string::npos) << m;
            EXPECT_EQ(m.find("pw"), std::string::npos) << m;
        }
        // The prefixed rows are gone even after a refused read, so each pass of the loop starts on
        // an empty set.
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM dravo.dravo_session WHERE name LIKE '*BDE*%'").ToInt(), 0);
    }
    // Letters beyond ASCII are no controls.
    db::Query q(conn.get());
    // Multi-byte UTF-8 letters pass, unlike the C2 85 control above.
    q.SQL().Add("insert into dravo.dravo_session (name, c_value, n_value) values ('*BDE*USER NAME', 'JOÃO ÇÉ', 1)");
    q.ExecSQL();
    EXPECT_EQ(frame::ParametrosSessaoBDE(), "USER NAME=JOÃO ÇÉ\n");
}

TEST_F(RotinasBanco, GravaClausulaInPicksTheColumnByKind) {
    const rtl::TDateTime midnight = rtl::EncodeDate(2025, 3, 15);
    const rtl::TDateTime afternoon = midnight + rtl::EncodeTime(14, 30, 5, 0);
    struct Case { const char* what; rtl::Variant value; const char* column; std::string expected; } cases[] = {
        {"smallint", rtl::Variant::OfInteger(12, rtl::varSmallint), "NUMERO", "12"},
        {"integer", rtl::Variant(int32_t(-40)), "NUMERO", "-40"},
        {"single", rtl::Variant::OfFloat(2.5, rtl::varSingle), "NUMERO", "2,5"},
        {"double", rtl::Variant(1234.75), "NUMERO", "1234,75"},
        {"currency", rtl::Variant(rtl::Currency::FromDouble(10.125)), "NUMERO", "10,125"},
        {"byte", rtl::Variant::OfInteger(200, rtl::varByte), "NUMERO", "200"},
        {"date at midnight", rtl::Variant::FromDate(midnight), "DATA", "15/03/2025"},
        {"date with time", rtl::Variant::FromDate(afternoon), "DATA", "15/03/2025 14:30:05"},
        {"8-bit string", rtl::Variant::OfString("ABC", rtl::varString), "CARACTER", "ABC"},
        {"unicode string", rtl::Variant("Ação"), "CARACTER", "Ação"},
    };
    // Keys 101 to 110, one per case, and each is cleared first, so every case sees exactly one
    // row.
    int key = 100;
    for (const Case& c : cases) {
        ++key;
        frame::LimpaClausulaIn(key);
        frame::GravaClausulaIn(key, c.value);
        db::Query q(conn.get());
        q.SQL().Add("SELECT NUMERO, DATA, CARACTER FROM DRAVO.CLAUSULA_IN WHERE CHAVE = :k");
        q.ParamByName("k").SetAsInteger(key);
        q.Open();
        ASSERT_EQ(q.RecordCount(), 1) << c.what;
        for (const char* col : {"NUMERO", "DATA", "CARACTER"}) {
            db::Field& f = q.FieldByName(col);
            if (std::string(col) == c.column) {
                EXPECT_FALSE(f.IsNull()) << c.what;
                // The value lands in the column's own type, not as text.
                if (std::string(col) == "DATA") {
                    EXPECT_NEAR(f.AsDateTime(), c.value.ToDate(), 1e-6) << c.what;
                } else if (std::string(col) == "NUMERO") {
                    EXPECT_NEAR(f.AsFloat(), c.value.ToDouble(), 1e-9) << c.what;
                }
                // The text uses the local formats: a decimal comma ("2,5"), and a date at midnight
                // printed without its time.
                EXPECT_EQ(f.AsString(), c.expected) << c.what;
            } else {
                EXPECT_TRUE(f.IsNull()) << c.what << " wrote " << col;
            }
        }
    }
}

TEST_F(RotinasBanco, GravaClausulaInRefusesOtherKindsBeforeRunning) {
    frame::LimpaClausulaIn(7);
    // Two accepted rows, 1 and 2, give the count of 2 and sum of 3 checked after the refusals.
    frame::GravaClausulaIn(7, rtl::Variant(int32_t(1)));
    frame::GravaClausulaIn(7, rtl::Variant(int32_t(2)));
    const rtl::Variant refused[] = {
        rtl::Variant(), rtl::Variant::Null(), rtl::Variant(true),
        rtl::Variant::OfString("x", rtl::varOleStr), rtl::Variant::OfInteger(1, rtl::varShortInt),
        rtl::Variant::OfInteger(1, rtl::varWord), rtl::Variant::OfInteger(1, rtl::varLongWord),
        rtl::Variant(int64_t(5)),
    };
    for (const rtl::Variant& v : refused) {
        try {
            // Each refused kind raises before anything is written, so the key's rows stay as they
            // were.
            frame::GravaClausulaIn(7, v);
            ADD_FAILURE() << "kind " << v.Type() << " was accepted";
        } catch (const rtl::Exception& e) {
            EXPECT_STREQ(e.what(), "Tipo de dado inválido!");
        }
    }
    // The key's earlier rows are as they were; nothing else reached the table.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 7").ToInt(), 2);
    EXPECT_EQ(Scalar("SELECT SUM(NUMERO) FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 7").ToInt(), 3);
    // Clearing removes only its own key, and report SQL reads the list back.
    frame::LimpaClausulaIn(8);
    frame::GravaClausulaIn(8, rtl::Variant(int32_t(9)));
    // Clearing key 7 leaves key 8's row, which the IN subquery below still finds.
    frame::LimpaClausulaIn(7);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 7").ToInt(), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DUAL WHERE 9 IN (SELECT NUMERO FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 8)")
                  .ToInt(), 1);
}

TEST(Iif, ChoosesByTheConditionAsBoolean) {
    struct Case { rtl::Variant cond; bool truth; } cases[] = {
        {rtl::Variant(true), true}, {rtl::Variant(false), false}, {rtl::Variant(int32_t(3)), true},
        {rtl::Variant(int32_t(0)), false}, {rtl::Variant(), false},
    };
    for (const Case& c : cases) {
        rtl::Variant got = frame::Iif(c.cond, rtl::Variant("sim"), rtl::Variant(int32_t(0)));
        EXPECT_EQ(got, c.truth ? rtl::Variant("sim") : rtl::Variant(int32_t(0)));
    }
    // Null cannot become a boolean, so the choice raises EConvertError.
    EXPECT_THROW(frame::Iif(rtl::Variant::Null(), 1, 2), rtl::EConvertError);
}

}  // namespace
