// Dates and masks: the same statements on the embedded engine and on the server give the same
// text or the same ORA code. TO_CHAR of a date by a literal mask (written as the server's to_char
// and name look-ups) and by a bound one (the server's routine), TO_DATE by masks and texts right and
// wrong, TO_CHAR of a number by a mask.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/oracle/nls.h"
#include "platform/db/dialect/write/postgres/routines.h"
#include "platform/db/query.h"
#include "tests/server/server_db.h"

namespace {

// Opens a connection to the test server database. The first call in the process also creates the
// dravo schema and runs the dialect's routines script on the engine; later calls skip that step.
std::unique_ptr<db::Connection> OpenServer() {
    auto c = db::Connection::Open(servertest::ProgramDatabase::Get().String());
    // The flag is static, so the preparation runs once per test process, not once per connection
    // or per test.
    static bool prepared = false;
    if (!prepared) {
        c->GetEngine().Exec("CREATE SCHEMA IF NOT EXISTS dravo");
        // RoutinesSql() is copied into a std::string before Exec. The script runs after the schema
        // is created, in this order.
        c->GetEngine().Exec(std::string(db::dialect::write::postgres::RoutinesSql()));
        prepared = true;
    }
    return c;
}

// Runs the statement on both engines: the server's value, and the embedded engine's as `want`.
struct Both {
    // An in-memory embedded database. Its results are the reference that the server must match.
    std::unique_ptr<db::Connection> embedded = db::Connection::Open(":memory:");
    std::unique_ptr<db::Connection> server = OpenServer();
};

// The single value of a one-row query with its binds, "NULL" for a NULL, "ORA-nnnnn" for an error.
std::string Value(db::Connection& c, const std::string& sql, const std::vector<std::pair<std::string, rtl::Variant>>& binds) {
    // Only db::DatabaseError is turned into text. Any other exception escapes and fails the test
    // as an error, not as a mismatch.
    try {
        db::Query q(&c);
        q.SQL().SetText(sql);
        // Sets a bind only when ":name" appears in the SQL text. This lets one bind list serve
        // statements that use only some of its names, as the date-function test does with its
        // shared list.
        for (const auto& [name, v] : binds)
            if (sql.find(":" + name) != std::string::npos) q.ParamByName(name).SetAsVariant(v);
        q.Open();
        // An empty result gives the text "no row" rather than failing, so a missing row on one
        // engine still shows up as a mismatch.
        if (q.Eof()) return "no row";
        return q.Fields(0).IsNull() ? "NULL" : q.Fields(0).AsString();
    } catch (const db::DatabaseError& e) {
        // Keeps the first nine characters of the message, the length of "ORA-" plus five digits.
        // Error texts are therefore compared only by their code on both engines.
        return std::string(e.what()).substr(0, 9);
    }
}

// Writes a text as an SQL string literal by doubling each single quote. For example, the mask "'"
// becomes "''''": an opening quote, the doubled quote, and a closing quote.
std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char ch : s) q += ch == '\'' ? std::string("''") : std::string(1, ch);
    return q + "'";
}

// Date masks run in the TO_CHAR test against every date. The list includes quoted literal text, FM
// toggles, letter cases, and masks the embedded engine may reject, such as "XX". A rejected mask
// must give the same ORA code on the server.
const std::vector<std::string> kDateMasks = {
    "DD/MM/YYYY HH24:MI:SS", "Day", "DAY", "FMDay", "day", "Dy", "DY", "MONTH", "Month", "FMmonth", "FMMonth YYYY",
    "Mon", "mon", "Y YYY RRRR CC W SSSSS", "FMSSSSS", "IYYY-IW", "DDD", "J", "D Q WW", "HH:MI AM", "HH12 PM", "hh24:mi",
    "DD \"de\" MM", "FMDD/MM/YYYY", "FMDD/FMMM/YYYY", "RRYY", "YYYYMMDD", "YY RR", "FMHH24\"h\"MI", "DD.MM.YYYY", "'",
    "\"quote\\\"\"DD", "XX", "DD9", "DD/MM/YYYB",
};

TEST(ServerDates, ToCharOfADateByAnyMaskWritesTheEmbeddedText) {
    Both c;
    // The dates cover both AM and PM hours, a year boundary, early and late days of a year, dates
    // before 1900, and the first and last days the type can hold.
    const std::vector<rtl::TDateTime> dates = {
        rtl::EncodeDate(2026, 12, 17) + rtl::EncodeTime(1, 2, 3, 0), rtl::EncodeDate(2026, 3, 5) + rtl::EncodeTime(13, 0, 0, 0),
        rtl::EncodeDate(2027, 1, 1), rtl::EncodeDate(2025, 12, 29), rtl::EncodeDate(2026, 2, 2) + rtl::EncodeTime(0, 0, 59, 0),
        rtl::EncodeDate(1800, 1, 1) + rtl::EncodeTime(10, 0, 0, 0), rtl::EncodeDate(1899, 12, 29) + rtl::EncodeTime(18, 30, 0, 0),
        rtl::EncodeDate(1, 1, 1), rtl::EncodeDate(9999, 12, 31) + rtl::EncodeTime(23, 59, 59, 0),
    };
    for (const auto& mask : kDateMasks) {
        for (rtl::TDateTime d : dates) {
            // The label for a failure message. The date is written by the embedded formatter with
            // a fixed mask, so the message reads the same whichever engine failed.
            const std::string what = mask + " of " + db::oracle::FormatDate(d, "DD/MM/YYYY HH24:MI:SS");
            const rtl::Variant day = rtl::Variant::FromDate(d);
            const std::string literal = "SELECT TO_CHAR(:d, " + Quoted(mask) + ") FROM DUAL";
            // The embedded engine runs only the literal form. Both server forms are compared with
            // this one value.
            const std::string want = Value(*c.embedded, literal, {{"d", day}});
            EXPECT_EQ(Value(*c.server, literal, {{"d", day}}), want) << "literal " << what;
            // The mask is bound as a text here, so the server cannot see it when the statement is
            // written and must read it at run time.
            EXPECT_EQ(Value(*c.server, "SELECT TO_CHAR(:d, :m) FROM DUAL", {{"d", day}, {"m", rtl::Variant(mask)}}), want)
                << "bound " << what;
        }
    }
}

// Each text is read by TO_DATE and written back through a fixed full mask. The comparison
// therefore covers the time of day, and any ORA code raised along the way.
TEST(ServerDates, ToDateReadsTheTextOrNamesWhatIsWrongAsTheEmbeddedEngine) {
    Both c;
    struct Case {
        const char* text;
        const char* mask;
    };
    // The cases include days and months out of range, leap days, trailing text, and a wrong
    // meridian. They also cover RR and YY years, month and day names, Julian day numbers, an
    // unknown mask element, and an empty text.
    const std::vector<Case> cases = {
        {"10/01/2026", "DD/MM/YYYY"}, {"31/02/2026", "DD/MM/YYYY"}, {"29/02/2024", "DD/MM/YYYY"}, {"29/02/1900", "DD/MM/YYYY"},
        {"32/01/2026", "DD/MM/YYYY"}, {"00/01/2026", "DD/MM/YYYY"}, {"10/13/2026", "DD/MM/YYYY"}, {"10/00/2026", "DD/MM/YYYY"},
        {"10/0a/2026", "DD/MM/YYYY"}, {"aa/01/2026", "DD/MM/YYYY"}, {"10/01/2026 10", "DD/MM/YYYY"},
        {"10/01/2026 12:00 XX", "DD/MM/YYYY HH24:MI"}, {"10/01/2026 24:00", "DD/MM/YYYY HH24:MI"},
        {"10/01/2026 10:60", "DD/MM/YYYY HH24:MI"}, {"10/01/2026 10:00:61", "DD/MM/YYYY HH24:MI:SS"},
        {"10/01/2026 13:00", "DD/MM/YYYY HH:MI"}, {"10/01/2026 01:15 PM", "DD/MM/YYYY HH:MI AM"},
        {"10/01/2026 12:15 AM", "DD/MM/YYYY HH12:MI PM"}, {"10/01/2026 01:15 XM", "DD/MM/YYYY HH:MI AM"},
        {"05/03/87", "DD/MM/RR"}, {"05/03/49", "DD/MM/RR"}, {"05/03/1850", "DD/MM/RR"}, {"05/03/26", "DD/MM/YY"},
        {"05/03/0001", "DD/MM/RRRR"}, {"10-JAN-2026", "DD-MON-YYYY"}, {"10/XYZ/2026", "DD/MON/YYYY"},
        {"10 FEVEREIRO 2026", "DD MONTH YYYY"}, {"quinta-feira 10/01/2026", "DAY DD/MM/YYYY"}, {"2415021", "J"},
        {"0", "J"}, {"10/01/2026", "DD/MM/IYYY"}, {"10/01/2026", "DD/MM/ZZZZ"}, {"  10/01", "DD/MM/YYYY"},
        {"10.01.2026", "DD/MM/YYYY"}, {"10/01/2026", "FMDD/MM/YYYY"}, {"10 de 01", "DD \"de\" MM"}, {"10/01/10000", "DD/MM/YYYY"},
        {"10/01/0000", "DD/MM/YYYY"}, {"2026 036", "YYYY DDD"}, {"", "DD/MM/YYYY"},
    };
    for (const auto& k : cases) {
        const std::string sql = "SELECT TO_CHAR(TO_DATE(:t, :m), 'DD/MM/YYYY HH24:MI:SS') FROM DUAL";
        const std::vector<std::pair<std::string, rtl::Variant>> binds = {{"t", rtl::Variant(std::string(k.text))},
                                                                         {"m", rtl::Variant(std::string(k.mask))}};
        // The text and the mask are both binds, so neither engine can fold TO_DATE into a constant
        // when it prepares the statement.
        EXPECT_EQ(Value(*c.server, sql, binds), Value(*c.embedded, sql, binds)) << k.text << " by " << k.mask;
    }
}

TEST(ServerDates, ToCharOfANumberByAMaskWritesTheEmbeddedText) {
    Both c;
    // Masks with group and decimal markers, PR for negatives, leading zeros, FM, a currency sign,
    // and shapes the embedded engine may reject, such as "9PR9" and "99X".
    const std::vector<std::string> masks = {"9G999D99", "999PR", "FM999PR", "099", "FM00", "09", "99", "9,999.99", "FM9G990D00",
                                            "$999", "9D9", "999", "FM9999", "0000", "9PR9", "99X"};
    // The numbers include negatives, a half value at the rounding digit (99.995), and 1e20, which
    // is wider than every mask. Each one is checked against the embedded engine's text for the
    // overflow case.
    const std::vector<double> numbers = {0, 5, -5, 7, -7, 1234.5, -1234.567, 0.5, -0.05, 123, 99.995, 12345, 1e20};
    for (const auto& mask : masks) {
        for (double v : numbers) {
            // a number, and a bind that the mask says is one
            for (const char* value : {":n + 0", ":n"}) {
                // Each mask and number pair runs twice: once as the expression ":n + 0" and once
                // as the bare bind.
                const std::string sql = "SELECT TO_CHAR(" + std::string(value) + ", " + Quoted(mask) + ") FROM DUAL";
                EXPECT_EQ(Value(*c.server, sql, {{"n", rtl::Variant(v)}}), Value(*c.embedded, sql, {{"n", rtl::Variant(v)}}))
                    << sql << " of " << v;
            }
        }
    }
}

// Date functions of bound dates and edge values: each statement's text or ORA code on both engines.
TEST(ServerDates, DateFunctionsGiveTheEmbeddedValues) {
    Both c;
    // Two bound dates, one late in the day at a month's end and one before 1900, used as :d and :e
    // across the statements.
    const std::vector<std::pair<std::string, rtl::Variant>> binds = {
        {"d", rtl::Variant::FromDate(rtl::EncodeDate(2026, 1, 31) + rtl::EncodeTime(18, 45, 10, 0))},
        {"e", rtl::Variant::FromDate(rtl::EncodeDate(1800, 2, 28) + rtl::EncodeTime(6, 0, 0, 0))}};
    // The statements include month arithmetic far past the year range, fractional month counts,
    // and day names given with accents and spaces. They also use unknown ROUND/TRUNC formats,
    // TO_CHAR of texts, NULL and empty-text inputs, and a step one second before the largest date.
    const char* const statements[] = {
        "SELECT TO_CHAR(ADD_MONTHS(:d, 1)) FROM DUAL", "SELECT TO_CHAR(ADD_MONTHS(:d, 1.9)) FROM DUAL",
        "SELECT TO_CHAR(ADD_MONTHS(:d, -13)) FROM DUAL", "SELECT TO_CHAR(ADD_MONTHS(:e, 12)) FROM DUAL",
        "SELECT TO_CHAR(ADD_MONTHS(:d, 12 * 8000)) FROM DUAL", "SELECT TO_CHAR(ADD_MONTHS(:d, -12 * 2026)) FROM DUAL",
        "SELECT TO_CHAR(LAST_DAY(:e)) FROM DUAL", "SELECT TO_CHAR(MONTHS_BETWEEN(:d, :e)) FROM DUAL",
        "SELECT TO_CHAR(MONTHS_BETWEEN(:e, :d)) FROM DUAL", "SELECT TO_CHAR(MONTHS_BETWEEN(LAST_DAY(:e), :d)) FROM DUAL",
        "SELECT TO_CHAR(NEXT_DAY(:d, 'sáb')) FROM DUAL", "SELECT TO_CHAR(NEXT_DAY(:d, 'Sábado ')) FROM DUAL",
        "SELECT TO_CHAR(NEXT_DAY(:e, 'DOM')) FROM DUAL", "SELECT TO_CHAR(NEXT_DAY(:d, 'SATURDAY')) FROM DUAL",
        "SELECT TO_CHAR(ROUND(TO_DATE(:d), 'IW')) FROM DUAL", "SELECT TO_CHAR(ROUND(TO_DATE(:d), 'HH')) FROM DUAL",
        "SELECT TO_CHAR(ROUND(TO_DATE(:d), 'MI')) FROM DUAL", "SELECT TO_CHAR(ROUND(TO_DATE(:e), 'YYYY')) FROM DUAL",
        "SELECT TO_CHAR(ROUND(TO_DATE(:d), 'DAY')) FROM DUAL", "SELECT TO_CHAR(ROUND(TO_DATE(:d), 'W')) FROM DUAL",
        "SELECT TO_CHAR(TRUNC(TO_DATE(:d), 'WW')) FROM DUAL", "SELECT TO_CHAR(TRUNC(TO_DATE(:e), 'D')) FROM DUAL",
        "SELECT TO_CHAR(TRUNC(TO_DATE(:d), 'W')) FROM DUAL", "SELECT TO_CHAR(TRUNC(TO_DATE(:d), 'Q')) FROM DUAL",
        "SELECT TO_CHAR(TRUNC(TO_DATE(:d), 'XX')) FROM DUAL", "SELECT TO_CHAR(ROUND(TO_DATE(:d), 'XX')) FROM DUAL",
        "SELECT TO_CHAR(TRUNC(TO_DATE(:d), :f)) FROM DUAL", "SELECT TO_CHAR(:d, 'DD/MM') || TO_CHAR(:e, 'FMMonth') FROM DUAL",
        "SELECT TO_CHAR('05/03/2026', 'DD \"de\" Month') FROM DUAL", "SELECT TO_CHAR('1,5', '9D99') FROM DUAL",
        "SELECT NVL(TO_CHAR(NULL, 'DD/MM/YYYY'), 'nada') FROM DUAL", "SELECT NVL(TO_CHAR(TO_DATE(''), 'DD'), 'nada') FROM DUAL",
        "SELECT TO_CHAR(TO_DATE(:d) - TO_DATE(:e)) FROM DUAL", "SELECT TO_CHAR(TRUNC(:d) - 0.5) FROM DUAL",
        "SELECT TO_CHAR(TO_DATE('31/12/9999 23:59:59', 'DD/MM/YYYY HH24:MI:SS') - 1 / 86400) FROM DUAL",
    };
    // One shared bind list. :f is used only by the statement with TRUNC(..., :f), and Value skips
    // binds a statement does not name.
    std::vector<std::pair<std::string, rtl::Variant>> all = binds;
    all.push_back({"f", rtl::Variant(std::string("mon"))});
    for (const char* sql : statements) EXPECT_EQ(Value(*c.server, sql, all), Value(*c.embedded, sql, all)) << sql;
}

// Each text is read as a number in four ways: with no mask, with a mask of comma and dot, with a
// mask of G and D, and by implicit conversion in "1 + :t". Both engines must agree on the value or
// the ORA code.
TEST(ServerDates, TextReadsAsANumberByTheDecimalCommaOrIsRefusedAsTheEmbeddedEngine) {
    Both c;
    // The texts include decimal commas and dots, surrounding spaces, signs, exponents, "NaN" and
    // "Infinity", hexadecimal, underscores, repeated separators, and an empty text.
    const std::vector<std::string> texts = {"1,5", " 1,5 ", "1.5", "NaN", "Infinity", "1e3", ",5", "5,", "1,2,3", "abc", "+7",
                                            "-,5", "", "1.234,5", "12e-2", "e5", "0x1F", "1_000"};
    for (const auto& t : texts) {
        const std::vector<std::pair<std::string, rtl::Variant>> binds = {{"t", rtl::Variant(t)}};
        for (const char* sql : {"SELECT TO_CHAR(TO_NUMBER(:t)) FROM DUAL", "SELECT TO_CHAR(TO_NUMBER(:t, '9,999.99')) FROM DUAL",
                                "SELECT TO_CHAR(TO_NUMBER(:t, '9G999D99')) FROM DUAL", "SELECT TO_CHAR(1 + :t) FROM DUAL"})
            EXPECT_EQ(Value(*c.server, sql, binds), Value(*c.embedded, sql, binds)) << sql << " of '" << t << "'";
    }
}

}  // namespace
