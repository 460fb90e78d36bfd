// The analyses as list reports: metric rows with the user's separator, then the trial's quality.

#include "core/reports/analysis_report.h"

#include <gtest/gtest.h>

TEST(AnalysisReport, MetricRowsThenTheFlagsWithTheirReasons)
{
    // Fields not set here keep their defaults; peak power is one of them and has to print as n/a.
    JumpAnalysis a;
    a.flightTime = 452.0;
    // Rounds to zero at two decimals, and the report is expected to show 0,00 without the minus
    // sign that printf would keep.
    a.depth = -0.001;
    a.heightFlightTime = 25.049;
    a.flags.push_back({QualityFlagKind::NoLanding, "no landing: the recording ends in the air"});
    ReportTable report;
    fillJumpAnalysisReport(report, a, NumberStyle{","});
    ASSERT_EQ(report.columnCount(), 3);
    // Finds a row by its label, so the checks don't depend on the order of the metrics; -1 means
    // the label is absent.
    const auto row = [&](std::string_view label) {
        for (int32_t r = 0; r < report.rowCount(); ++r)
            if (report.cell(r, 0) == label)
                return r;
        return -1;
    };
    const int32_t flight = row("Flight time");
    ASSERT_GE(flight, 0);
    EXPECT_EQ(report.cell(flight, 1), "452");
    EXPECT_EQ(report.cell(flight, 2), "ms");
    EXPECT_EQ(report.cell(row("Jump height (flight time)"), 1), "25,05");
    EXPECT_EQ(report.cell(row("Countermovement depth"), 1), "0,00");
    EXPECT_EQ(report.cell(row("Peak power"), 1), "n/a");
    // Flags follow the metrics, so with a single flag its reason is in the last row.
    const int32_t last = report.rowCount() - 1;
    EXPECT_EQ(report.cell(last, 0), "no landing: the recording ends in the air");
    EXPECT_EQ(report.cell(last, 1), "flag");

    a.flags.clear();
    report.clearReport();
    fillJumpAnalysisReport(report, a, NumberStyle{"."});
    // Without flags the last row is a Quality row instead of a reason.
    EXPECT_EQ(report.cell(report.rowCount() - 1, 0), "Quality");
    EXPECT_EQ(report.cell(report.rowCount() - 1, 1), "clean");
}
