// The force trace every analysis takes, and the one conversion between time and samples.

#include "core/model/force_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

TEST(Timebase, MillisecondsAndSamplesAtEachRate)
{
    const struct
    {
        double rate;
        double ms;
        int32_t samples;
    } cases[] = {
        {1000.0, 250.0, 250}, {1200.0, 250.0, 300},       {2000.0, 250.0, 500}, {1200.0, 10.0, 12},
        {2000.0, 8.0, 16},    {100.0, 1000.0, 100},       {10000.0, 0.5, 5},    {1200.0, 0.4, 0},
        {1200.0, 0.45, 1}, // to the nearest sample
        {1000.0, -20.0, -20}, {10000.0, 1e12, INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.ms) + " ms");
        const Timebase tb(c.rate);
        EXPECT_EQ(tb.samples(c.ms), c.samples);
        if (c.samples != INT32_MAX) {
            EXPECT_NEAR(tb.ms(c.samples), c.ms, 500.0 / c.rate);
        }
    }
    // The program's plate: an index is a time in ms, both ways, to the bit.
    const Timebase plate;
    EXPECT_EQ(plate.rateHz(), 1000.0);
    for (int32_t i : {0, 1, 999, 61000, 120000}) {
        EXPECT_EQ(plate.ms(i), static_cast<double>(i));
        EXPECT_EQ(plate.samples(i), i);
    }
    EXPECT_EQ(plate.perSample(9.81), 9.81 / 1000.0);
    EXPECT_EQ(Timebase(2000.0).perSample(9.81), 9.81 / 2000.0);
}

TEST(ForceTrace, TheProgramsRecordingIsCountsTimesGainAtItsPlatesRate)
{
    auto test = std::make_unique<TestRecord>();
    test->calibration = {95.5f, 1.25f};
    test->bodyMass = 71.5f;
    test->sampleCount = 4;
    test->samples[0] = 0;
    test->samples[1] = 560;
    test->samples[2] = 4095 - 95; // the 12-bit maximum, less the truncated offset
    test->samples[3] = 3;
    test->samples[4] = 999; // the spare cell is not a sample
    ForceTrace t = forceTraceOf(*test);
    EXPECT_EQ(t.rateHz(), 1000.0);
    EXPECT_EQ(t.firstSampleMs, 0.0);
    ASSERT_EQ(t.size(), 4);
    EXPECT_EQ(t(1), 560 * static_cast<double>(1.25f));
    EXPECT_EQ(t.resolutionN, 1.25);
    EXPECT_EQ(t.clippedFrom, 2);
    EXPECT_EQ(t.storedMassKg, 71.5f);
    EXPECT_FALSE(t.repetitionThresholdN); // not recorded by repetitions
    EXPECT_FALSE(t.twoPlates());
    EXPECT_EQ(traceProblem(t), "");

    test->repetitions.count = 2;
    test->sampleCount = kMaxSamples + 500; // a damaged count reads no further than the table
    t = forceTraceOf(*test);
    EXPECT_EQ(t.size(), kMaxSamples);
    EXPECT_EQ(t.repetitionThresholdN, kRepetitionCounts * 1.25);
    // A recording still running: its count, not the record's.
    EXPECT_EQ(forceTraceOf(*test, 2).size(), 2);
    EXPECT_EQ(forceTraceOf(*test, -3).size(), 0);
}

TEST(ForceTrace, TwoPlatesAddUpToTheTotalAndAnythingElseIsRefused)
{
    const ForceTrace two = twoPlateTrace(Timebase(1200.0), {300.0, 310.5, 0.0}, {400.0, 389.5});
    ASSERT_EQ(two.size(), 2); // as long as the shorter plate
    EXPECT_TRUE(two.twoPlates());
    EXPECT_EQ(two(0), 700.0);
    EXPECT_EQ(two(1), 700.0);
    EXPECT_EQ(traceProblem(two), "");

    const struct
    {
        const char* what;
        void (*spoil)(ForceTrace&);
        const char* problem;
    } cases[] = {
        {"a rate below 100 Hz", [](ForceTrace& t) { t.timebase = Timebase(50.0); }, "sample rate"},
        {"a rate above 10 kHz", [](ForceTrace& t) { t.timebase = Timebase(20000.0); },
         "sample rate"},
        {"no rate", [](ForceTrace& t) { t.timebase = Timebase(std::nan("")); }, "sample rate"},
        {"a plate shorter than the total", [](ForceTrace& t) { t.left.pop_back(); },
         "every sample"},
        {"plates that do not add up", [](ForceTrace& t) { t.total[1] += 5.0; }, "add up"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ForceTrace t = two;
        c.spoil(t);
        EXPECT_NE(traceProblem(t).find(c.problem), std::string::npos) << traceProblem(t);
    }
}

} // namespace
