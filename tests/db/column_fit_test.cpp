// A value stored in a declared column, by a statement's write and by a bulk load (the seeders'):
// both keep what fits and refuse the rest with the same Oracle message, a text's length counted in
// characters, a number compared after the scale's rounding, and a NUL refused without the value.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/errors.h"

namespace {

struct FitCase {
    const char* column;
    std::variant<std::string, double> value;
    std::string refusal;  // "" when it fits
};

std::string Stored(db::Connection& c, const FitCase& k, bool bulk) {
    try {
        if (bulk) {
            auto sink = c.GetEngine().BulkLoad("DRAVO_VEN.P", {"ID", k.column});
            sink->Int(1);
            if (const auto* s = std::get_if<std::string>(&k.value)) sink->Text(*s);
            else sink->Float(std::get<double>(k.value));
            sink->EndRow();
            sink->Finish();
        } else {
            const rtl::Variant v = std::holds_alternative<std::string>(k.value) ? rtl::Variant(std::get<std::string>(k.value))
                                                                                : rtl::Variant(std::get<double>(k.value));
            c.Execute("INSERT INTO DRAVO_VEN.P (ID, " + std::string(k.column) + ") VALUES (1, :v)", {{"v", v}});
        }
        c.Execute("DELETE DRAVO_VEN.P");
        return "";
    } catch (const db::DatabaseError& e) {
        return e.what();
    }
}

TEST(ColumnFit, AStatementAndABulkLoadKeepWhatFitsAndRefuseTheRestAlike) {
    auto c = db::Connection::Open(":memory:");
    c->Execute("CREATE TABLE DRAVO_VEN.P (ID NUMBER(9), NOME VARCHAR2(5), V NUMBER(15,4), C CHAR(3))");
    const FitCase cases[] = {
        {"NOME", std::string("ação!"), ""},  // 5 characters in 7 bytes
        {"NOME", std::string("açãoss"),
         "ORA-12899: value too large for column \"DRAVO_VEN\".\"P\".\"NOME\" (actual: 6, maximum: 5)"},
        {"C", std::string("abcd"), "ORA-12899: value too large for column \"DRAVO_VEN\".\"P\".\"C\" (actual: 4, maximum: 3)"},
        {"V", 99999999999.9999, ""},
        {"V", 249999999999.99,
         "ORA-01438: value larger than specified precision allowed for this column (\"DRAVO_VEN\".\"P\".\"V\", NUMBER(15,4))"},
        {"V", -100000000000.0,
         "ORA-01438: value larger than specified precision allowed for this column (\"DRAVO_VEN\".\"P\".\"V\", NUMBER(15,4))"},
        {"NOME", std::string("se\0ha", 5),
         "ORA-00911: invalid character: o texto para a coluna \"DRAVO_VEN\".\"P\".\"NOME\" tem um caractere NUL (código 0) no "
         "caractere 3"},
    };
    for (const FitCase& k : cases) {
        for (bool bulk : {false, true}) {
            SCOPED_TRACE(std::string(k.column) + (bulk ? ", bulk load" : ", statement"));
            const std::string got = Stored(*c, k, bulk);
            if (k.refusal.empty()) EXPECT_EQ(got, "");
            else EXPECT_EQ(got.substr(0, k.refusal.size()), k.refusal) << got;
        }
    }
    auto st = c->GetEngine().Prepare("SELECT COUNT(*) FROM \"DRAVO_VEN.P\"");
    ASSERT_TRUE(st->Step());
    EXPECT_EQ(st->ColumnInt(0), 0) << "a refused value left a row";
}

}  // namespace
