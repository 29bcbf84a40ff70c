// Blocks and session statements on both engines, one table each: the OUT and IN OUT arguments of
// a block's procedures come back into the parameters with their kinds, the ERP's session
// procedures take effect, and after SET_NLS_PARAMETERS the texts without a mask are the same.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "erpdb/install.h"
#include "erpdb/server_install.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/oracle/nls.h"
#include "platform/db/query.h"
#include "tests/server/server_db.h"

namespace {

using servertest::ProgramDatabase;

// The routines of the cases, as the server has them: functions with OUT arguments (one before an
// IN one), a procedure with an IN OUT one and a default.
constexpr const char* kServerRoutines = R"sql(
CREATE OR REPLACE FUNCTION dravo.teste_saida__dobra(entrada numeric, OUT saida numeric) LANGUAGE sql AS $$
  SELECT entrada * 2
$$;
CREATE OR REPLACE FUNCTION dravo.teste_saida__divide(dividendo numeric, divisor numeric, OUT quociente numeric,
                                                    OUT resto numeric) LANGUAGE sql AS $$
  SELECT trunc(dividendo / divisor), mod(dividendo, divisor)
$$;
CREATE OR REPLACE FUNCTION dravo.teste_saida__vencimento(emissao timestamp, dias numeric, OUT vencimento timestamp,
                                                        OUT aviso text) LANGUAGE sql AS $$
  SELECT emissao + dias * interval '1 day', 'vence em ' || dias || ' dias'
$$;
CREATE OR REPLACE FUNCTION dravo.teste_saida__rotulo(OUT rotulo text, codigo numeric) LANGUAGE sql AS $$
  SELECT 'empresa ' || codigo
$$;
CREATE OR REPLACE PROCEDURE dravo.teste_saida__incrementa(INOUT valor numeric, passo numeric DEFAULT 1) LANGUAGE plpgsql AS $$
BEGIN
  valor := valor + passo;
END $$;
)sql";

// The same routines in this process, as the embedded engine runs them.
void RegisterEmbedded(db::FunctionRegistry& f) {
    // Each embedded procedure receives the call's arguments as one span in call order and writes
    // its OUT values into their slots. 21 in a[0] puts 42 in a[1].
    f.AddProcedure("DRAVO.TESTE_SAIDA.DOBRA", [](db::CallContext&, std::span<rtl::Variant> a) {
        a[1] = rtl::Variant(static_cast<int32_t>(a[0].ToInt() * 2));
    });
    // Integer division and remainder: 20 and 5 give quotient 4 and remainder 0. The zero checks
    // that a 0 output is read back as a value, not as null.
    f.AddProcedure("DRAVO.TESTE_SAIDA.DIVIDE", [](db::CallContext&, std::span<rtl::Variant> a) {
        const int32_t n = a[0].ToInt(), d = a[1].ToInt();
        a[2] = rtl::Variant(n / d);
        a[3] = rtl::Variant(n % d);
    });
    // Dates are day counts in a double, so adding 30 moves the date 30 days and keeps the time of
    // day. The text reads "vence em 30 dias".
    f.AddProcedure("DRAVO.TESTE_SAIDA.VENCIMENTO", [](db::CallContext&, std::span<rtl::Variant> a) {
        a[2] = rtl::Variant::FromDate(a[0].ToDouble() + a[1].ToInt());
        a[3] = rtl::Variant("vence em " + std::to_string(a[1].ToInt()) + " dias");
    });
    // The OUT slot comes first here, at a[0], and the IN code at a[1]: 7 gives "empresa 7".
    f.AddProcedure("DRAVO.TESTE_SAIDA.ROTULO", [](db::CallContext&, std::span<rtl::Variant> a) {
        a[0] = rtl::Variant("empresa " + std::to_string(a[1].ToInt()));
    });
    // Called without a step, the span holds one slot and the step is 1, matching the server's
    // DEFAULT 1. 9 becomes 10, and in the twice case 1 becomes 2, then 7.
    f.AddProcedure("DRAVO.TESTE_SAIDA.INCREMENTA", [](db::CallContext&, std::span<rtl::Variant> a) {
        a[0] = rtl::Variant(static_cast<int32_t>(a[0].ToInt() + (a.size() > 1 ? a[1].ToInt() : 1)));
    });
}

// On the server connection the names are known, but a body in this process must never run.
void RegisterServerNames(db::FunctionRegistry& f) {
    // If the frame ran one of these calls in the process instead of sending the block to the
    // server, the case fails with the routine's name rather than passing on a local result.
    for (const char* name : {"DRAVO.TESTE_SAIDA.DOBRA", "DRAVO.TESTE_SAIDA.DIVIDE", "DRAVO.TESTE_SAIDA.VENCIMENTO",
                             "DRAVO.TESTE_SAIDA.ROTULO", "DRAVO.TESTE_SAIDA.INCREMENTA"})
        f.AddProcedure(name, [name](db::CallContext&, std::span<rtl::Variant>) {
            throw db::DatabaseError(std::string(name) + " ran in the process, not on the server");
        });
}

// Each call opens a new in-memory database with the ERP schema, objects and test procedures, so no
// case sees state left by another test.
std::unique_ptr<db::Connection> Embedded() {
    auto c = db::Connection::Open(":memory:");
    erpdb::CreateSchema(*c);
    erpdb::Install(*c);
    RegisterEmbedded(c->Functions());
    return c;
}

std::unique_ptr<db::Connection> Server() {
    // The static initializer installs the server objects and routines once per process; later
    // calls only open a connection. CREATE OR REPLACE keeps a repeated run from failing on
    // routines that already exist.
    static bool installed = [] {
        auto admin = ProgramDatabase::Get().Open();
        erpdb::InstallServer(*admin, erpdb::ServerInstallOptionsFromEnvironment());
        admin->Exec(kServerRoutines);
        return true;
    }();
    EXPECT_TRUE(installed);
    auto c = db::Connection::Open(ProgramDatabase::Get().String());
    // Every connection still needs the ERP install and the guarding names; only the server-side
    // install is shared.
    erpdb::Install(*c);
    RegisterServerNames(c->Functions());
    return c;
}

// A value with its kind, as a parameter holds it.
std::string Render(const rtl::Variant& v) {
    // The kind prefix tells an int 42 from a float 42. All integer kinds read as int; floats go
    // through NumberText with default NLS settings; dates use one fixed mask; any other kind
    // renders as text.
    switch (v.Type()) {
        case rtl::varEmpty: case rtl::varNull: return "null";
        case rtl::varSmallint: case rtl::varInteger: case rtl::varShortInt: case rtl::varByte:
        case rtl::varWord: case rtl::varLongWord: case rtl::varInt64: return "int " + std::to_string(v.RawInt());
        case rtl::varSingle: case rtl::varDouble: return "float " + db::oracle::NumberText(v.RawDouble(), db::oracle::NlsSettings{});
        case rtl::varDate: return "date " + db::oracle::FormatDate(v.RawDouble(), "DD/MM/YYYY HH24:MI:SS");
        default: return "text " + v.ToString();
    }
}

struct BlockCase {
    const char* what;
    const char* block;
    // Values set before the block runs. A name that is also in out starts from this value, not
    // from null.
    std::map<std::string, rtl::Variant> in;
    std::map<std::string, std::string> out;  // parameter: its value after the block
};

std::vector<BlockCase> BlockCases() {
    // The time of day lets the VENCIMENTO case check that the time survives the day offset and
    // that the IN date comes back unchanged.
    const rtl::Variant emissao = rtl::Variant::FromDate(rtl::EncodeDate(2026, 1, 15) + rtl::EncodeTime(10, 30, 0, 0));
    return {
        {"an OUT number after an IN one", "BEGIN DRAVO.TESTE_SAIDA.DOBRA(:entrada, :saida); END;",
         {{"entrada", rtl::Variant(int32_t{21})}}, {{"entrada", "int 21"}, {"saida", "int 42"}}},
        {"two OUT numbers, one of them 0", "BEGIN DRAVO.TESTE_SAIDA.DIVIDE(:a, :b, :q, :r); END;",
         {{"a", rtl::Variant(int32_t{20})}, {"b", rtl::Variant(int32_t{5})}}, {{"q", "int 4"}, {"r", "int 0"}}},
        {"an OUT date and an OUT text from a date", "BEGIN DRAVO.TESTE_SAIDA.VENCIMENTO(:emissao, :dias, :vence, :aviso); END;",
         {{"emissao", emissao}, {"dias", rtl::Variant(int32_t{30})}},
         {{"vence", "date 14/02/2026 10:30:00"}, {"aviso", "text vence em 30 dias"}, {"emissao", "date 15/01/2026 10:30:00"}}},
        {"an OUT text before the IN one", "BEGIN DRAVO.TESTE_SAIDA.ROTULO(:rotulo, 7); END;", {}, {{"rotulo", "text empresa 7"}}},
        {"an IN OUT number, its default step", "BEGIN DRAVO.TESTE_SAIDA.INCREMENTA(:v); END;", {{"v", rtl::Variant(int32_t{9})}},
         {{"v", "int 10"}}},
        {"an IN OUT number twice in one block, the second with a step",
         "BEGIN DRAVO.TESTE_SAIDA.INCREMENTA(:v); DRAVO.TESTE_SAIDA.INCREMENTA(:v, 5); END;", {{"v", rtl::Variant(int32_t{1})}},
         {{"v", "int 7"}}},
        {"an OUT argument read by the next call", "BEGIN DRAVO.TESTE_SAIDA.DOBRA(3, :x); DRAVO.TESTE_SAIDA.DOBRA(:x, :y); END;", {},
         {{"x", "int 6"}, {"y", "int 12"}}},
        {"the session company set, then read", "BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(:e); :atual := DRAVO.PKG_DRAVO.GET_EMPRESA; END;",
         {{"e", rtl::Variant(3.0)}}, {{"atual", "int 3"}}},
        {"the session company cleared", "BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(NULL); :atual := DRAVO.PKG_DRAVO.GET_EMPRESA; END;",
         {{"atual", rtl::Variant(int32_t{5})}}, {{"atual", "null"}}},
        {"texts without a mask after the session's conventions",
         "BEGIN DRAVO.SET_NLS_PARAMETERS; :d := TO_CHAR(TO_DATE('15/01/2026 10:30:00')); :n := TO_CHAR(1234.5); "
         ":t := 'x' || 0.25; END;",
         {}, {{"d", "text 15/01/2026 10:30:00"}, {"n", "text 1234,5"}, {"t", "text x,25"}}},
    };
}

// Runs a block through a query object, as the frame does, and renders the parameters asked for.
std::map<std::string, std::string> RunBlock(db::Connection& c, const BlockCase& k) {
    db::Query q(&c);
    q.SQL().SetText(k.block);
    // Each expected parameter is set to null first so it exists even when the block only writes
    // it. IN values then override it, as for entrada, v and atual.
    for (const auto& [name, want] : k.out) q.ParamByName(name).SetAsVariant(rtl::Variant::Null());
    for (const auto& [name, v] : k.in) q.ParamByName(name).SetAsVariant(v);
    q.ExecSQL();
    std::map<std::string, std::string> got;
    // Reads back only the parameters named in out, so the result map compares key for key with the
    // case's expectation.
    for (const auto& [name, want] : k.out) got[name] = Render(q.ParamByName(name).Value());
    return got;
}

TEST(BlockCalls, OutArgumentsAndSessionProceduresGiveTheSameOnBothEngines) {
    auto embedded = Embedded();
    auto server = Server();
    for (const BlockCase& k : BlockCases()) {
        // One failure on one engine is reported with the case and engine name and does not stop
        // the other engine or later cases.
        for (db::Connection* c : {embedded.get(), server.get()}) {
            const char* engine = c == embedded.get() ? "embedded" : "server";
            try {
                EXPECT_EQ(RunBlock(*c, k), k.out) << k.what << " (" << engine << ")";
            } catch (const std::exception& e) {
                ADD_FAILURE() << k.what << " (" << engine << "): " << e.what();
            }
        }
    }
}

// After the ERP's session conventions, texts and numbers convert without a mask the same on both
// engines: dates as DD/MM/YYYY HH24:MI:SS, the decimal comma both ways, no zero before it.
TEST(BlockCalls, ConversionsWithoutAMaskGiveTheSameTextOnBothEngines) {
    struct Conversion {
        const char* expression;
        const char* text;
    };
    // Examples: adding 1.5 days moves the time to 12:00; -0.5 gives "-,5" with no zero; 10 / 4
    // gives "2,5"; "1,5" read as a number and doubled gives "3".
    const Conversion conversions[] = {
        {"TO_CHAR(TO_DATE('15/01/2026 10:30:00'))", "15/01/2026 10:30:00"},
        {"TO_CHAR(TO_DATE('15/01/2026'))", "15/01/2026 00:00:00"},
        {"TO_CHAR(TO_DATE('15/01/2026') + 1.5)", "16/01/2026 12:00:00"},
        {"TO_CHAR(1234.5)", "1234,5"},
        {"TO_CHAR(-0.5)", "-,5"},
        {"TO_CHAR(12.50)", "12,5"},
        {"TO_CHAR(TO_NUMBER('1,5') * 2)", "3"},
        {"TO_CHAR('2,5' + 1)", "3,5"},
        {"'total ' || (10 / 4)", "total 2,5"},
    };
    auto embedded = Embedded();
    auto server = Server();
    for (db::Connection* c : {embedded.get(), server.get()}) {
        const char* engine = c == embedded.get() ? "embedded" : "server";
        // The session conventions are set once per connection and must hold for every later select
        // on it.
        c->Execute("BEGIN DRAVO.SET_NLS_PARAMETERS; END;");
        for (const Conversion& k : conversions) {
            try {
                db::Query q(c);
                q.SQL().SetText(std::string("SELECT ") + k.expression + " T FROM DUAL");
                q.Open();
                EXPECT_EQ(q.FieldByName("T").AsString(), k.text) << k.expression << " (" << engine << ")";
            } catch (const db::DatabaseError& e) {
                ADD_FAILURE() << k.expression << " (" << engine << "): " << e.what();
            }
        }
    }
}

// A block that fails after an OUT argument came back leaves the parameters as they were, with the
// same error on both engines.
TEST(BlockCalls, AFailingBlockLeavesTheParametersAsTheyWere) {
    auto embedded = Embedded();
    auto server = Server();
    for (db::Connection* c : {embedded.get(), server.get()}) {
        const char* engine = c == embedded.get() ? "embedded" : "server";
        db::Query q(c);
        // DOBRA would write 4 into q before the division by zero fails. The checks below require q
        // to keep -1 and r to stay null.
        q.SQL().SetText("BEGIN DRAVO.TESTE_SAIDA.DOBRA(2, :q); :r := 1 / 0; END;");
        q.ParamByName("q").SetAsVariant(rtl::Variant(int32_t{-1}));
        q.ParamByName("r").SetAsVariant(rtl::Variant::Null());
        try {
            q.ExecSQL();
            ADD_FAILURE() << "the block ran through (" << engine << ")";
        } catch (const db::DatabaseError& e) {
            // Both engines must report the failure with the same code, 1476.
            EXPECT_EQ(e.Code(), 1476) << engine << ": " << e.what();
        }
        EXPECT_EQ(Render(q.ParamByName("q").Value()), "int -1") << engine;
        EXPECT_EQ(Render(q.ParamByName("r").Value()), "null") << engine;
    }
}

}  // namespace
