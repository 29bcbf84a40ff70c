// Table-driven checks of FormatFloat, FormatDateTime and FormatMaskText: one data file per kind,
// each line "mask<TAB>value<TAB>expected"; lines starting with "--" are comments.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/datetime.h"
#include "platform/rtl/formats.h"

using namespace rtl;

namespace {

// One table row: the line number within the data file, so a failure points at the row that caused
// it, plus the three fields kept as text and converted by each test.
struct Case {
    int line;
    std::string mask, value, expected;
};

// Reads the file from the RELP_TEST_DATA folder and splits each kept line at its first two tabs.
// The third field runs to the end of the line, tabs included. Example: "0.00\t1.5\t1,50" gives a=4
// and b=8, so mask "0.00", value substr(5, 3) = "1.5" and expected "1,50".
std::vector<Case> LoadCases(const std::string& file) {
    std::ifstream in(std::string(RELP_TEST_DATA) + "/" + file);
    EXPECT_TRUE(in.good()) << file;
    std::vector<Case> cases;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        // rfind with position 0 only matches at the start, so this is a prefix test for comment
        // lines.
        if (text.empty() || text.rfind("--", 0) == 0) continue;
        size_t a = text.find('\t');
        // A line with no tab keeps b at npos, so the single check below covers both a missing
        // first tab and a missing second tab.
        size_t b = a == std::string::npos ? a : text.find('\t', a + 1);
        if (b == std::string::npos) {
            ADD_FAILURE() << file << ":" << line << " needs three tab-separated fields";
            continue;
        }
        cases.push_back({line, text.substr(0, a), text.substr(a + 1, b - a - 1), text.substr(b + 1)});
    }
    // An empty table fails here, so a data file that holds only comments cannot pass silently.
    EXPECT_FALSE(cases.empty()) << file;
    return cases;
}

// Accepts only all seven fields, as in "2026-01-31 13:05:00.250". On a malformed value it records
// the failure and returns 0, so the table comparison still runs and also reports the row.
TDateTime ParseIso(const std::string& s) {
    int y, mo, d, h, mi, sec, ms;
    if (std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d.%d", &y, &mo, &d, &h, &mi, &sec, &ms) != 7) {
        ADD_FAILURE() << "bad date " << s;
        return 0;
    }
    return ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, sec, ms));
}

}  // namespace

TEST(Formats, FormatFloatTable) {
    FormatSettings fs;  // pt-BR defaults, independent of what other tests do to the global object
    // strtod with a null end pointer ignores trailing text and yields 0 for text it cannot read.
    for (const Case& c : LoadCases("format_float_cases.tsv"))
        EXPECT_EQ(FormatFloat(c.mask, std::strtod(c.value.c_str(), nullptr), fs), c.expected)
            << "line " << c.line << ": FormatFloat(\"" << c.mask << "\", " << c.value << ")";
}

TEST(Formats, FormatDateTimeTable) {
    FormatSettings fs;
    for (const Case& c : LoadCases("format_datetime_cases.tsv"))
        EXPECT_EQ(FormatDateTime(c.mask, ParseIso(c.value), fs), c.expected)
            << "line " << c.line << ": FormatDateTime(\"" << c.mask << "\", " << c.value << ")";
}

TEST(Formats, FormatMaskTextTable) {
    FormatSettings fs;
    for (const Case& c : LoadCases("edit_mask_cases.tsv"))
        EXPECT_EQ(FormatMaskText(c.mask, c.value, fs), c.expected)
            << "line " << c.line << ": FormatMaskText(\"" << c.mask << "\", \"" << c.value << "\")";
}

// The separators and names come from the settings object, not from the mask's characters.
TEST(Formats, FollowTheSettings) {
    FormatSettings us;
    us.DecimalSeparator = '.';
    us.ThousandSeparator = ',';
    us.DateSeparator = '-';
    us.LongMonthNames[0] = "January";
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, us), "1,234.50");
    TDateTime d = EncodeDate(2026, 1, 31);
    // The mask's '/' prints DateSeparator, and "mmmm" takes LongMonthNames[0] for month 1.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy mmmm", d, us), "31-01-2026 January");
    EXPECT_EQ(FormatMaskText("99/99;0;_", "3101", us), "31-01");

    // The defaulted argument reads the process-wide settings at call time.
    FormatSettings saved = DefaultFormatSettings();
    // Every change to the global object is undone at 106 even if 105 fails, because EXPECT does
    // not abort. This keeps the pt-BR defaults that the check at 107 and other tests rely on.
    DefaultFormatSettings().DecimalSeparator = '.';
    DefaultFormatSettings().ThousandSeparator = ',';
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1,234.50");
    DefaultFormatSettings() = saved;
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
}

TEST(Formats, ParseEditMaskSections) {
    // '!' sets reverse, the second section "0" clears saveLiterals, and the third is the blank.
    // The 14 positions are 11 digits plus 3 escaped literals, so index 3 is the first "\.".
    EditMask m = ParseEditMask("!000\\.000\\.000\\-00;0; ");
    EXPECT_TRUE(m.reverse);
    EXPECT_FALSE(m.saveLiterals);
    EXPECT_EQ(m.blank, ' ');
    ASSERT_EQ(m.positions.size(), 14u);
    EXPECT_EQ(m.positions[3].kind, EditMask::Kind::Literal);
    EXPECT_EQ(m.positions[3].ch, '.');

    EditMask plain = ParseEditMask("(00)");  // no sections: literals saved, '_' blank
    EXPECT_TRUE(plain.saveLiterals);
    EXPECT_EQ(plain.blank, '_');
    EXPECT_FALSE(plain.reverse);
}
