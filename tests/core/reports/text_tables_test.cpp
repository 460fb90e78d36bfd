// The one CSV writer and the one JSON writer: what they do to texts from outside.

#include "core/reports/text_tables.h"

#include <gtest/gtest.h>

namespace {

TEST(TextTables, ACsvCellIsQuotedAndAFormulaKeptAsText)
{
    struct Case
    {
        const char* text;
        const char* cell;
    };
    const Case cases[] = {
        {"Mia Roth", "Mia Roth"},
        {"Roth, Mia", "\"Roth, Mia\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"=1+2", "'=1+2"},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"+1+2", "'+1+2"},
        {"-A1", "'-A1"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        // Numbers stay numbers, a lone dash a dash.
        {"-12.5", "-12.5"},
        {"+3", "+3"},
        {"-1,5", "\"-1,5\""},
        {"1e-5", "1e-5"},
        {"-", "-"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(csvCell(c.text), c.cell) << c.text;
    EXPECT_EQ(csvLine({"a", "=b", "1"}), "a,'=b,1\r\n");
}

// A copy for the clipboard: the CSV cell's guard, and no tab or line break that would split the
// cell or its row.
TEST(TextTables, ATabSeparatedCellIsGuardedAsACsvCellAndStaysOneCell)
{
    struct Case
    {
        const char* text;
        const char* cell;
    };
    const Case cases[] = {
        {"Mia Roth", "Mia Roth"},
        {"Roth, Mia \"M\"", "Roth, Mia \"M\""},
        {"=1+2", "'=1+2"},
        {"+SUM(A1)", "'+SUM(A1)"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"-4 -      -2", "'-4 -      -2"}, // an interval before the trigger
        {"\t=1", "' =1"},
        {"Ann\tBerg", "Ann Berg"},
        {"two\r\nlines", "two  lines"},
        {"-12.5", "-12.5"},
        {"-1,5", "-1,5"},
        {"-", "-"},
        {"", ""},
        {"J\xF6rg", "J\xF6rg"},       // Windows-1252
        {"Zo\xC3\xAB", "Zo\xC3\xAB"}, // UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tsvCell(c.text), c.cell) << c.text;
        // One guard for both.
        const std::string csv = csvCell(c.text);
        EXPECT_EQ(csv.starts_with("'") || csv.starts_with("\"'"), tsvCell(c.text).starts_with("'"))
            << c.text;
    }
}

TEST(TextTables, AJsonStringLetsNoControlCharacterOrBrokenByteThrough)
{
    struct Case
    {
        std::string text;
        const char* literal;
    };
    const Case cases[] = {
        {"Zo\xC3\xAB", "\"Zo\xC3\xAB\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nfeed\ttab", "\"line\\u000afeed\\u0009tab\""},
        {"\x7F", "\"\\u007f\""},
        {"\xC2\x85", "\"\\u0085\""},        // NEL, a C1 control
        {"\xE2\x80\xA8", "\"\\u2028\""},    // the line separator
        {"caf\xE9", "\"caf\xEF\xBF\xBD\""}, // Latin-1, not UTF-8
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        {"\xF0\x9F\x8F\x83", "\"\xF0\x9F\x8F\x83\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonString(c.text), c.literal) << c.text;
}

TEST(TextTables, AJsonDocumentBreaksItsOuterLevels)
{
    JsonWriter rows;
    rows.beginArray();
    for (int i = 1; i <= 2; ++i)
        rows.beginObject().key("id").integer(i).key("name").string("x").key("v").number("").end();
    EXPECT_EQ(rows.end().text(),
              "[\n {\"id\": 1, \"name\": \"x\", \"v\": null},\n {\"id\": 2, \"name\": \"x\", "
              "\"v\": null}\n]\n");
    JsonWriter none;
    EXPECT_EQ(none.beginArray().end().text(), "[]\n");
    JsonWriter nested(2);
    nested.beginObject().key("list").beginArray();
    nested.beginObject().key("items").beginArray().integer(1).integer(2).end().end();
    EXPECT_EQ(nested.end().key("ok").boolean(true).end().text(),
              "{\n \"list\": [\n  {\"items\": [1, 2]}\n ],\n \"ok\": true\n}\n");
}

} // namespace
