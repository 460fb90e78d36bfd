/*
 * Checks the CSV form of report tables: one header line, trimmed and quoted cells, and UTF-8
 * output from eight-bit text.
 */
#include "core/reports/csv_export.h"

#include "report_support.h"

#include <gtest/gtest.h>

namespace {

TEST(CsvExport, HeaderFromBothTitleLinesAndTrimmedCells)
{
    const ReportTable report = makeReport(
        ForceDigitalColumns, {{"       1 -      10", "   123"}, {"      11 -      20", "    -3"}});
    // Both title lines are joined by one space. Trimming removes the padding around a cell but
    // keeps the spaces inside 1 -      10.
    EXPECT_EQ(csvText(report), "Time interval (ms),Force (N)\r\n"
                               "1 -      10,123\r\n"
                               "11 -      20,-3\r\n");
}

TEST(CsvExport, BlankTitlesEmptyCellsAndQuoting)
{
    // The second row sets one blank cell and leaves five unset; it still gives five commas, so
    // every line has six fields.
    const ReportTable report = makeReport(
        SummaryColumns, {{" Fmax:", "  1200   (N)", "a,b", "", "say \"hi\"", ""}, {" "}});
    EXPECT_EQ(csvText(report), ",TAKE OFF,,PHASE,TOUCH DOWN,\r\n"
                               "Fmax:,1200   (N),\"a,b\",,\"say \"\"hi\"\"\",\r\n"
                               ",,,,,\r\n");
}

TEST(CsvExport, EightBitTextBecomesUtf8)
{
    const ReportTable report = makeReport(HCalculColumns, {{"\xE9\x80"}});
    EXPECT_EQ(csvText(report), ",,\r\n\xC3\xA9\xE2\x82\xAC,,\r\n");
}

} // namespace
