// The server writer's functions: the regular expressions and casts whose reading on the server
// would differ from the embedded engine's are refused with an ORA code when the text is written,
// and the shapes both read alike are written.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/dialect/dialect.h"
#include "platform/db/dialect/write/postgres/writer.h"
#include "platform/db/errors.h"

namespace {

namespace pgwrite = db::dialect::write::postgres;

// The ORA code the server writer refuses a text with, or "" when it writes it.
std::string Refusal(const std::string& sql) {
    try {
        db::dialect::Translate(sql, {}, pgwrite::PgWriter());
        return "";
    } catch (const db::DatabaseError& e) {
        return std::string(e.what()).substr(0, 9);
    }
}

TEST(ServerFunctions, RefusesThePatternsTheServerWouldReadAnotherWay) {
    struct Case {
        const char* sql;
        const char* refusal;
    };
    const Case cases[] = {
        // the first way that matches against the longest: only where the extent is read
        {"SELECT REGEXP_SUBSTR('ab', 'a|ab') FROM DUAL", "ORA-03001"},
        {"SELECT 1 FROM DUAL WHERE REGEXP_LIKE('ab', 'a|ab')", ""},
        {"SELECT REGEXP_INSTR('aab', 'a*?b') FROM DUAL", "ORA-03001"},
        {"SELECT REGEXP_COUNT('abab', '(ab)+') FROM DUAL", "ORA-03001"},
        {"SELECT 1 FROM DUAL WHERE REGEXP_LIKE('abab', '(ab)+')", ""},
        {"SELECT REGEXP_REPLACE('a1', '(\\w)(\\d)', '\\2\\1') FROM DUAL", ""},
        // a repeat inside a repeat: the embedded engine stops it where it backtracks without end
        {"SELECT 1 FROM DUAL WHERE REGEXP_LIKE('aaa', '(a+)+$')", "ORA-03001"},
        {"SELECT 1 FROM DUAL WHERE REGEXP_LIKE('aaa', '((a)+b)*')", "ORA-03001"},
        // escapes and groups the two flavours read differently, or one of them not at all
        {"SELECT REGEXP_COUNT('a b', '\\bb') FROM DUAL", "ORA-03001"},
        {"SELECT REGEXP_COUNT('ab', '\\Aa') FROM DUAL", "ORA-03001"},
        {"SELECT REGEXP_COUNT('a\\', 'a\\') FROM DUAL", "ORA-03001"},
        {"SELECT REGEXP_COUNT('a', '[[.a.]]') FROM DUAL", "ORA-03001"},
        {"SELECT REGEXP_COUNT('ab', 'a(?=b)') FROM DUAL", "ORA-03001"},
        {"SELECT REGEXP_COUNT('aa', 'a++') FROM DUAL", "ORA-03001"},
        {"SELECT REGEXP_COUNT('a.b', '[\\.]\\.?[[:alpha:]]{1,2}') FROM DUAL", ""},
        // a pattern or a match parameter known only when the statement runs
        {"SELECT REGEXP_COUNT('ab', :p) FROM DUAL", "ORA-03001"},
        {"SELECT REGEXP_COUNT('ab', 'a', 1, :m) FROM DUAL", "ORA-03001"},
        {"SELECT REGEXP_COUNT('ab', 'a', 1, 'q') FROM DUAL", "ORA-01760"},
        // CHAR pads, a size in bytes counts a character's bytes
        {"SELECT CAST('a' AS CHAR(3)) FROM DUAL", "ORA-03001"},
        {"SELECT CAST('a' AS VARCHAR2(3 BYTE)) FROM DUAL", "ORA-03001"},
        {"SELECT CAST('a' AS VARCHAR2(3)) FROM DUAL", ""},
    };
    for (const auto& k : cases) EXPECT_EQ(Refusal(k.sql), k.refusal) << k.sql;
}

}  // namespace
