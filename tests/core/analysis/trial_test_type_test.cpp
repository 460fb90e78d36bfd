// The one rule that decides which analysis a trial gets, for the program's lists, the reports,
// the database, the metrics command and the web.

#include "core/analysis/test_analysis.h"

#include "simulated_jumps.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(TrialTestType, TheChoiceWhenItFitsElseTheKindsOwn)
{
    const SimulatedTest jump = simulateJump(JumpTrial{});
    SimulatedTestOptions pullOptions;
    pullOptions.kind = TestKind::Force;
    pullOptions.settle = 100;
    pullOptions.limit = 6000;
    const SimulatedTest pull = simulateTest(
        {Activity::stand(70.0, 2.0), Activity::isometricPull(2000, 6000, 2.0)}, pullOptions);
    SimulatedTestOptions pressOptions = pullOptions;
    const SimulatedTest press = simulateTest({Activity::empty(0.5), Activity::repetitions({800})},
                                             pressOptions); // at the start force
    AnalysisOptions squat;
    squat.type = JumpType::Squat;
    const struct
    {
        const char* what;
        const TestRecord& test;
        AnalysisOptions options;
        std::optional<TestType> chosen;
        TestType trial, jumpReport, forceReport;
    } cases[] = {
        {"a power test",
         *jump.test,
         {},
         {},
         TestType::Countermovement,
         TestType::Countermovement,
         TestType::Isometric},
        {"a power test, squat jumps set",
         *jump.test,
         squat,
         {},
         TestType::Squat,
         TestType::Squat,
         TestType::Isometric},
        {"a power test chosen a squat jump",
         *jump.test,
         {},
         TestType::Squat,
         TestType::Squat,
         TestType::Squat,
         TestType::Isometric},
        {"a power test chosen a drop jump",
         *jump.test,
         {},
         TestType::Drop,
         TestType::Countermovement,
         TestType::Countermovement,
         TestType::Isometric},
        {"a force test with a weighing",
         *pull.test,
         squat,
         {},
         TestType::Isometric,
         TestType::Countermovement,
         TestType::Isometric},
        {"a force test from the start force",
         *press.test,
         {},
         {},
         TestType::Force,
         TestType::Countermovement,
         TestType::Force},
        {"a force test chosen a drop jump",
         *press.test,
         {},
         TestType::Drop,
         TestType::Drop,
         TestType::Drop,
         TestType::Force},
        {"a force test chosen a jump",
         *pull.test,
         {},
         TestType::Countermovement,
         TestType::Isometric,
         TestType::Countermovement,
         TestType::Isometric},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(trialTestType(c.test, c.options, c.chosen), c.trial);
        EXPECT_EQ(jumpReportTestType(c.test, c.options, c.chosen), c.jumpReport);
        EXPECT_EQ(forceReportTestType(c.test, c.options, c.chosen), c.forceReport);
    }
    // Another plate's export has no kind: any choice fits, a jump of the settings' type else.
    const ForceTrace export_ = forceTraceOf(*pull.test);
    EXPECT_EQ(trialTestType(export_, std::nullopt, squat), TestType::Squat);
    EXPECT_EQ(trialTestType(export_, std::nullopt, {}, TestType::Isometric), TestType::Isometric);
    EXPECT_EQ(forceReportTestType(export_), TestType::Isometric);
}

} // namespace
