/*
 * Checks the force analysis on curves whose figures can be worked out by hand and on a simulated
 * test of three presses. Curves with a still stretch in front have a baseline and an onset, and
 * the rates and impulses counted from that onset are compared too. Curves that start on the rise
 * have neither: only their peak is left, with a NoBaseline flag. The last test checks that
 * readings at the top of the range are flagged with the sample where they begin.
 */
#include "core/analysis/force_analysis.h"

#include "core/sim/simulated_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// A curve and the figures worked out for it. onset is the first sample off the baseline, peak the
// first sample at the highest force; both are indices, and so milliseconds.
struct ForceCase
{
    const char* what;
    int32_t n;
    std::function<int32_t(int32_t)> force; // N at gain 1
    int32_t onset;
    double baseline;
    int32_t peak;
    // The rates start from the force at the onset, not from the baseline. In the 120-sample case
    // the onset is 60, so the 100 ms point would be sample 160, past the last one, 119.
    double rfd50, rfd100, rfd200;  // N/s; NaN when the record is too short
    double impulse100, impulse200; // N s above the baseline
};

// Marks a figure that must be absent; expectValue() tests for it separately, since NaN equals
// nothing, not even itself.
const double kNaN = std::nan("");

// Traced for the first curve: sample 1000 is the first above 700 N, at 705 N, and 700 + 5 × 300 =
// 2200 N is reached at 1299. The first 100 samples from the onset lie 5, 10 … 500 N above the
// baseline, which sums to 5 × 5050 / 1000 = 25.25 N s.
const ForceCase kCases[] = {
    // Standing still on the plate, then pulling: the onset is where the force leaves 700 N.
    {"a pull of 5 N/ms from 700 N standing", 3000,
     [](int32_t i) { return i < 1000 ? 700 : std::min(700 + 5 * (i - 999), 2200); }, 1000, 700.0,
     1299, 5000, 5000, 5000, 5 * 5050 / 1000.0, 5 * 20100 / 1000.0},
    {"two equal peaks after a still 50 N: the first counts", 1300,
     [](int32_t i) {
         // From here i counts from the start of the rise. i = 1 (54 N) is the onset, sample 301; i
         // = 99 first reaches 446 N, sample 399, and the level returns from i = 300. 50 ms after
         // the onset, at i = 51, the force is 254 N, so the rate is (254 − 54) / 0.05 = 4000 N/s.
         i -= 300;
         return i < 0 ? 50 : (i < 100 ? 50 + 4 * i : (i < 300 ? 446 - 2 * (i - 100) : 446));
     },
     301, 50.0, 399, (254.0 - 54.0) / 0.05, (444.0 - 54.0) / 0.1, (244.0 - 54.0) / 0.2,
     (4 * 4950 + 396) / 1000.0, (4 * 4950 + 396 + 396 * 100 - 2 * 5050) / 1000.0},
    {"60 ms after the onset give no 100 or 200 ms figures", 120,
     [](int32_t i) { return i < 60 ? 30 : 30 + 10 * (i - 59); }, 60, 30.0, 119, 10000, kNaN, kNaN,
     kNaN, kNaN},
};

// Recordings that start at the start force, on the rise: no still stretch before it.
struct RiseCase
{
    const char* what;
    int32_t n;
    std::function<int32_t(int32_t)> force; // N at gain 1
    int32_t peak;
};

// 20 + 2 i reaches 1000 N at i = 490. In the slow rise i / 2 is an integer division, so samples
// 2998 and 2999 both read 1519 N and the first of them is the peak.
const RiseCase kRiseCases[] = {
    {"a rise of 2 N/ms from 20 N to 1000 N", 3000,
     [](int32_t i) { return std::min(20 + 2 * i, 1000); }, 490},
    {"two equal peaks: the first counts", 1000,
     [](int32_t i) { return i < 100 ? 50 + 4 * i : (i < 300 ? 446 - 2 * (i - 100) : 446); }, 99},
    {"a slow rise that a 5 SD limit would call still", 3000, [](int32_t i) { return 20 + i / 2; },
     2998},
};

// The tolerance is relative for large values and an absolute 1e-9 below 1, so an expected 0 does
// not ask for an exact match.
void expectValue(double actual, double expected, const char* name)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << name << " " << actual;
    else
        EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::abs(expected))) << name;
}

TEST(analyzeForceTest, HandMadeCurves)
{
    for (const ForceCase& c : kCases) {
        SCOPED_TRACE(c.what);
        auto test = std::make_unique<TestRecord>();
        // With a gain of 1 the stored value is the force in newtons, so c.force() gives both the
        // samples and the expected peak force.
        test->calibration = {100.0f, 1.0f};
        for (int32_t i = 0; i < c.n; ++i)
            test->samples[static_cast<size_t>(i)] = c.force(i);
        test->sampleCount = c.n;
        const ForceAnalysis a = analyzeForceTest(*test);
        EXPECT_TRUE(a.flags.empty());
        EXPECT_TRUE(a.repetitions.empty());
        const ForceEffort& e = a.whole;
        EXPECT_EQ(e.onset, c.onset);
        EXPECT_EQ(e.peak, c.peak);
        expectValue(e.baseline, c.baseline, "baseline");
        expectValue(e.peakForce, c.force(c.peak), "peak force");
        expectValue(e.timeToPeak, c.peak - c.onset, "time to peak");
        expectValue(e.rfd50, c.rfd50, "rfd50");
        expectValue(e.rfd100, c.rfd100, "rfd100");
        expectValue(e.rfd200, c.rfd200, "rfd200");
        expectValue(e.impulse100, c.impulse100, "impulse100");
        expectValue(e.impulse200, c.impulse200, "impulse200");
    }
}

TEST(analyzeForceTest, NoBaselineLeavesTheFiguresFromTheOnsetOut)
{
    for (const RiseCase& c : kRiseCases) {
        SCOPED_TRACE(c.what);
        auto test = std::make_unique<TestRecord>();
        test->calibration = {100.0f, 1.0f};
        for (int32_t i = 0; i < c.n; ++i)
            test->samples[static_cast<size_t>(i)] = c.force(i);
        test->sampleCount = c.n;
        const ForceAnalysis a = analyzeForceTest(*test);
        ASSERT_EQ(a.flags.size(), 1u);
        EXPECT_EQ(a.flags[0].kind, QualityFlagKind::NoBaseline);
        EXPECT_NE(a.flags[0].reason.find("start force"), std::string::npos) << a.flags[0].reason;
        const ForceEffort& e = a.whole;
        EXPECT_EQ(e.onset, kNoIndex);
        EXPECT_EQ(e.peak, c.peak);
        expectValue(e.peakForce, c.force(c.peak), "peak force");
        // Without an onset there is nothing to count from, so these figures must be NaN; a 0 would
        // pass for a measured result.
        for (double v :
             {e.baseline, e.timeToPeak, e.rfd50, e.rfd100, e.rfd200, e.impulse100, e.impulse200})
            EXPECT_TRUE(std::isnan(v)) << v;
    }
}

TEST(analyzeForceTest, RepetitionModeGivesEachRepetition)
{
    SimulatedTestOptions options;
    options.kind = TestKind::Force;
    options.mode = AcqMode::Repetitions;
    // The limit is well out of the way, so the recording does not end at a repetition count while
    // the three presses run.
    options.limit = kMaxRepetitions;
    options.settle = 0;
    const SimulatedTest sim = simulateTest(
        {Activity::empty(0.5), Activity::repetitions({800, 1200, 600}), Activity::empty(1.0)},
        options);
    ASSERT_GE(sim.test->repetitions.count.load(), 3);
    const ForceAnalysis a = analyzeForceTest(*sim.test);
    ASSERT_EQ(a.repetitions.size(), 3u);
    const double peaks[] = {800, 1200, 600};
    for (size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const ForceEffort& e = a.repetitions[r];
        EXPECT_NEAR(e.peakForce, peaks[r], 5.0);
        // Each press leaves rest steeply and peaks 600 ms later, so the force develops fastest
        // at first; the onset may fall a few samples into the rise.
        EXPECT_GT(e.timeToPeak, 500);
        EXPECT_LE(e.timeToPeak, 620);
        // Each press has a baseline of its own, close to the empty plate: below 80, 120 and 60 N
        // for the three peaks.
        EXPECT_LT(e.baseline, 0.1 * peaks[r]);
        EXPECT_GT(e.rfd50, e.rfd200);
        EXPECT_GT(e.rfd200, 0.0);
        EXPECT_GT(e.impulse200, e.impulse100);
        // Only the step from the second press to the third is checked; the recording begins on the
        // first press, so its onset is no fixed point to measure from.
        if (r > 1) {
            EXPECT_NEAR(e.onset - a.repetitions[r - 1].onset, 2000, 25);
        }
    }
    // The effort over the whole recording takes the highest of the three presses.
    EXPECT_NEAR(a.whole.peakForce, 1200, 5.0);
    // The recording starts at the start force on the first press: no baseline, no onset.
    EXPECT_TRUE(hasFlag(a.flags, QualityFlagKind::NoBaseline));
    EXPECT_EQ(a.whole.onset, kNoIndex);
    EXPECT_TRUE(std::isnan(a.whole.baseline));
    EXPECT_TRUE(std::isnan(a.whole.rfd50));
}

TEST(analyzeForceTest, ClippedReadingsAreFlagged)
{
    auto test = std::make_unique<TestRecord>();
    test->calibration = {103.0f, 1.0f};
    test->sampleCount = 500;
    // The stored values have the zero of 103 taken off, so they end at 4095 − 103 = 3992. 20 + 10
    // i is still 3990 at i = 397 and is cut from i = 398 on, the sample the reason must name.
    for (int32_t i = 0; i < 500; ++i)
        test->samples[static_cast<size_t>(i)] = std::min(20 + 10 * i, 4095 - 103);
    const ForceAnalysis a = analyzeForceTest(*test);
    ASSERT_GE(a.flags.size(), 1u);
    EXPECT_EQ(a.flags[0].kind, QualityFlagKind::Clipped);
    EXPECT_NE(a.flags[0].reason.find("sample 398"), std::string::npos) << a.flags[0].reason;
}

} // namespace
