#include "core/reports/clipboard_text.h"

#include "report_support.h"

#include <gtest/gtest.h>

namespace {

TEST(ClipboardText, HeaderLinesOfTheCopiedTables)
{
    struct Case
    {
        const ColumnTable* table;
        const char* expected;
    };
    for (const Case& c : {
             Case{&ForceDigitalColumns, "Time interval  Force  \r\n(ms)  (N)  \r\n"},
             Case{&PowerDigitalColumns,
                  "Time interval  Force  Acceleration  Velocity  Height  Power  \r\n"
                  "(ms)  (N)  (m/(s.s))  (m/s)  (cm)  (W)  \r\n"},
             Case{&RepetitionColumns, "Repetition  Max Force  Mean Force  \r\n(#)  (N)  (N)  \r\n"},
         })
        EXPECT_EQ(clipboardHeader(*c.table), c.expected);
}

TEST(ClipboardText, CopyAllJoinsTheCellsOfEveryRow)
{
    const ReportTable report = makeReport(
        ForceDigitalColumns, {{"       1 -      10", "   123"}, {"      11 -      20", "   456"}});
    EXPECT_EQ(copyAllText(report), "Time interval  Force  \r\n"
                                   "(ms)  (N)  \r\n"
                                   "       1 -      10   123\r\n"
                                   "      11 -      20   456\r\n");
}

TEST(ClipboardText, CopyAllOfAnEmptyListIsTheHeaderAlone)
{
    ReportTable report;
    report.setColumns(RepetitionColumns);
    EXPECT_EQ(copyAllText(report), "Repetition  Max Force  Mean Force  \r\n(#)  (N)  (N)  \r\n");
}

TEST(ClipboardText, CopyTakesTheSelectedRowsInAscendingOrder)
{
    ReportTable report;
    report.setColumns(RepetitionColumns);
    for (int i = 0; i < 10; ++i) {
        const int32_t r = report.appendRow("r" + std::to_string(i));
        report.setCell(r, 1, "|p");
        // column 2 left empty: an unset cell adds nothing
    }
    const int32_t selected[] = {7, 3, 7, 42, -1};
    const std::optional<std::string> text = copySelectedText(report, selected);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "Repetition  Max Force  Mean Force  \r\n(#)  (N)  (N)  \r\n"
                     "r3|p\r\n"
                     "r7|p\r\n");

    EXPECT_FALSE(copySelectedText(report, {}).has_value());
    const int32_t outside[] = {10};
    EXPECT_FALSE(copySelectedText(report, outside).has_value());
    EXPECT_STREQ(kNoItemsSelectedMessage, "No items were selected!");
}

TEST(ReportTable, CellsAreEmptyUntilSetAndClearRemovesEverything)
{
    ReportTable report;
    report.setColumns(PowerDigitalColumns);
    EXPECT_EQ(report.columnCount(), 6);
    const int32_t r = report.appendRow("first");
    report.setCell(r, 3, "v");
    report.setCell(r, 6, "ignored");
    report.setCell(1, 1, "ignored");
    EXPECT_EQ(report.rowCount(), 1);
    EXPECT_EQ(report.cell(0, 0), "first");
    EXPECT_EQ(report.cell(0, 2), "");
    EXPECT_EQ(report.cell(0, 3), "v");
    EXPECT_EQ(report.cell(5, 0), "");
    EXPECT_EQ(report.columnTable()[2].title, "Acceleration\n(m/(s.s))");
    EXPECT_EQ(report.columnTable()[2].alignment, ColumnAlignment::Right);

    report.clearReport();
    EXPECT_EQ(report.rowCount(), 0);
    EXPECT_EQ(report.columnCount(), 0);
}

TEST(ColumnTables, TitleLinesSplitAtTheFirstLineFeed)
{
    EXPECT_EQ(titleLine1(SummaryColumns[3].title), "PHASE");
    EXPECT_EQ(titleLine2(SummaryColumns[3].title), " ");
    EXPECT_EQ(titleLine1(SummaryColumns[4].title), "");
    EXPECT_EQ(titleLine2(SummaryColumns[4].title), "TOUCH DOWN");
    EXPECT_EQ(titleLine1("no split"), "no split");
    EXPECT_EQ(titleLine2("no split"), "");
}

} // namespace

namespace {

// The analyses hold plain cells: the copied text lines them up under one header line.
TEST(ClipboardText, AnalysisCellsAreLinedUpInColumns)
{
    const ReportTable report = makeReport(AnalysisColumns, {{"Body weight", "735.4", "N"},
                                                            {"Take-off velocity", "2.429", "m/s"},
                                                            {"Onset", "1201", ""},
                                                            {"Quality", "clean", ""}});
    const std::string expected = "Metric             Value  Unit\r\n"
                                 "Body weight        735.4  N\r\n"
                                 "Take-off velocity  2.429  m/s\r\n"
                                 "Onset               1201\r\n"
                                 "Quality            clean\r\n";
    EXPECT_EQ(copyAllText(report), expected);
    const int32_t rows[] = {3, 1};
    EXPECT_EQ(copySelectedText(report, rows), "Metric             Value  Unit\r\n"
                                              "Take-off velocity  2.429  m/s\r\n"
                                              "Quality            clean\r\n");
}

TEST(ClipboardText, TableTextIsTabSeparatedUnderOneHeaderLine)
{
    struct Case
    {
        const char* what;
        ReportTable report;
        std::vector<int32_t> rows;
        const char* expected;
    };
    const Case cases[] = {
        {"the padded cells of Digital, all rows",
         makeReport(ForceDigitalColumns,
                    {{"       1 -      10", "   123"}, {"      11 -      20", "   456"}}),
         {},
         "Time interval (ms)\tForce (N)\r\n1 -      10\t123\r\n11 -      20\t456\r\n"},
        {"the selected row of an analysis",
         makeReport(AnalysisColumns, {{"Body weight", "735.4", "N"}, {"Quality", "clean", ""}}),
         {1},
         "Metric\tValue\tUnit\r\nQuality\tclean\t\r\n"},
        {"an empty summary-like header keeps its tabs",
         makeReport(HCalculColumns, {{"  h (impulse)", "  31.2", " cm"}}),
         {},
         "\t\t\r\nh (impulse)\t31.2\tcm\r\n"},
        // A file name is anyone's; an interval before the trigger would be a sum in a spreadsheet.
        {"texts a spreadsheet would run stay text, each in its cell",
         makeReport(AnalysisColumns, {{"File", "=1+2\t.v42", ""}, {"Onset", "-12.5", "ms"}}),
         {},
         "Metric\tValue\tUnit\r\nFile\t'=1+2 .v42\t\r\nOnset\t-12.5\tms\r\n"},
        {"the rows before the trigger",
         makeReport(ForceDigitalColumns, {{"     -20 -     -11", "   123"}}),
         {},
         "Time interval (ms)\tForce (N)\r\n'-20 -     -11\t123\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tableText(c.report, c.rows), c.expected);
    }
}

} // namespace
