/*
 * Pins down how a force record becomes acceleration, velocity, height and power. The tests load
 * raw samples into a PowerRecord, let computeKinematics or finishPowerRecording fill the velocity
 * and displacement tables, and read single values back through quantityAt. The analysis mass is
 * shared state: chooseAnalysisMass stores it in the series and quantityAt needs it for
 * acceleration, so it has to be set before that quantity is read. A record of count n uses the
 * cells 0 to n.
 */
#include "core/analysis/kinematics.h"

#include "analysis_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(QuantityAt, ReadsEachQuantityFromSamplesAndSeries)
{
    PowerRecord r(0.5f, 8.0f);
    r.setSamples({10, 40, 20});
    r->series.analysisMass = 8.0f;
    r->series.velocity[1] = 1.5f;
    r->series.displacement[1] = 25.0f;

    // Force is sample times gain, 40 * 0.5 = 20, and power is force times velocity, 20 * 1.5 = 30.
    // Displacement is held in millimetres and height is read in centimetres, so 25 gives 2.5.
    EXPECT_EQ(quantityAt(*r, 1, Quantity::F), 20.0f);
    EXPECT_EQ(quantityAt(*r, 1, Quantity::a), static_cast<float>(20.0 / 8.0 - double{kGravity}));
    EXPECT_EQ(quantityAt(*r, 1, Quantity::v), 1.5f);
    EXPECT_EQ(quantityAt(*r, 1, Quantity::h), 2.5f);
    EXPECT_EQ(quantityAt(*r, 1, Quantity::P), 30.0f);
    EXPECT_EQ(quantityAt(*r, 1, static_cast<Quantity>(5)), 0.0f);
    EXPECT_EQ(quantityAt(*r, 1, static_cast<Quantity>(-1)), 0.0f);
}

TEST(QuantityAt, PowerIsRoundedOnceFromSampleGainAndVelocity)
{
    PowerRecord r(0.1f, 70.0f);
    r.setSamples({7001});
    r->series.velocity[0] = 1.7f;
    // The product is formed in double and rounded once at the end. Rounding the force to float
    // first could change the last bit and fail the exact comparison.
    const double exact = 7001.0 * double{0.1f} * double{1.7f};
    EXPECT_EQ(quantityAt(*r, 0, Quantity::P), static_cast<float>(exact));
}

TEST(QuantityAt, MassFloorIsFiveKilograms)
{
    struct Case
    {
        float mass;
        bool accelerates;
    };
    // A mass of 5 kg is still divided by, while 4.99 kg already gives an acceleration of 0. The
    // floor acts on the acceleration, not on the stored mass, which stays as given.
    for (const Case c : {Case{5.0f, true}, Case{4.99f, false}, Case{0.0f, false}}) {
        PowerRecord r(1.0f, c.mass);
        r.setSamples({100, 100});
        chooseAnalysisMass(*r, 0, 1);
        EXPECT_EQ(r->series.analysisMass, c.mass);
        const float a = quantityAt(*r, 1, Quantity::a);
        if (c.accelerates)
            EXPECT_FLOAT_EQ(a, 100.0f / 5.0f - kGravity) << c.mass;
        else
            EXPECT_EQ(a, 0.0f) << c.mass;
    }
}

TEST(QuantityAt, IndexOutsideTheTablesReadsZeroAndSpareCellIsPartOfTheRecord)
{
    PowerRecord r(1.0f, 70.0f);
    // The table has a cell at index kMaxSamples itself, so a full record can keep its last sample
    // there; kSampleCells is the first index that reads 0.
    r->samples[kMaxSamples] = 123;
    r->sampleCount = kMaxSamples;
    EXPECT_EQ(quantityAt(*r, kMaxSamples, Quantity::F), 123.0f);
    EXPECT_EQ(quantityAt(*r, kSampleCells, Quantity::F), 0.0f);
    EXPECT_EQ(quantityAt(*r, -1, Quantity::P), 0.0f);
}

TEST(chooseAnalysisMass, WholeRecordUsesBodyMassSubIntervalUsesFirstForce)
{
    PowerRecord r(0.1f, 81.0f);
    r.setSamples({6867, 6867, 6867, 6867});
    chooseAnalysisMass(*r, 0, 3);
    EXPECT_EQ(r->series.analysisMass, 81.0f);
    // An interval that leaves out either end of the record takes its mass from the force at its
    // own start: 6867 * 0.1 / 9.81 = 70 kg, not the stored 81 kg.
    chooseAnalysisMass(*r, 1, 3);
    EXPECT_NEAR(r->series.analysisMass, 70.0f, 1e-4f);
    chooseAnalysisMass(*r, 0, 2);
    EXPECT_NEAR(r->series.analysisMass, 70.0f, 1e-4f);
}

// gain 9.81 and a mass of 8 kg make the accelerations exact: sample 8 gives 0, 16 gives g.
PowerRecord exactRecord(const std::vector<int32_t>& samples)
{
    PowerRecord r(kGravity, 8.0f);
    r.setSamples(samples);
    return r;
}

TEST(computeKinematics, StandingStillStaysAtRest)
{
    const float mass = 72.5f;
    PowerRecord r(0.25f, mass);
    // The exact value is 2844.9 counts, rounded to 2845, which leaves 0.025 N too much. Summed
    // over 3 s that alone would drift by about 0.001 m/s and 0.15 cm, past the height bound below,
    // so the test depends on the drift correction.
    const auto standing = static_cast<int32_t>(std::lround(mass * kGravity / 0.25f));
    r.fill(3000, [&](int32_t) { return standing; });
    computeKinematics(*r, 0, 3000, true);
    for (int32_t i = 0; i <= 3000; i += 100) {
        EXPECT_NEAR(quantityAt(*r, i, Quantity::a), 0.0f, 0.01f);
        EXPECT_NEAR(quantityAt(*r, i, Quantity::v), 0.0f, 1e-3f);
        EXPECT_NEAR(quantityAt(*r, i, Quantity::h), 0.0f, 0.1f);
    }
}

TEST(computeKinematics, NoBodyMassGivesZeroEverywhere)
{
    PowerRecord r(1.0f, 0.0f);
    r.fill(500, [](int32_t i) { return 300 + (i % 50) * 20; });
    r->series.velocity.fill(7.0f);
    r->series.displacement.fill(7.0f);
    computeKinematics(*r, 0, 500, true);
    for (int32_t i = 0; i <= 500; ++i) {
        for (Quantity q : {Quantity::a, Quantity::v, Quantity::h, Quantity::P})
            ASSERT_EQ(quantityAt(*r, i, q), 0.0f) << i;
    }
}

TEST(computeKinematics, VelocityAndDisplacementFollowTheSteps)
{
    auto r = exactRecord({8, 16, 16, 8, 0});
    computeKinematics(*r, 0, 4, false);
    const float g = kGravity;
    // With a = 0, g, g, 0, -g, each step adds a / 1000 m/s for one millisecond. The sum is formed
    // in double and stored as float, and the expected values repeat that rounding step by step so
    // they can be compared exactly.
    const float v1 = static_cast<float>(double{g} / 1000.0);
    const float v2 = static_cast<float>(double{g} / 1000.0 + v1);
    const float v4 = static_cast<float>(-double{g} / 1000.0 + v2);
    const auto& s = r->series;
    EXPECT_EQ(s.velocity[0], 0.0f);
    EXPECT_EQ(s.velocity[1], v1);
    EXPECT_EQ(s.velocity[2], v2);
    EXPECT_EQ(s.velocity[3], v2);
    EXPECT_EQ(s.velocity[4], v4);
    EXPECT_EQ(s.displacement[2], static_cast<float>(double{v1} + v2));
    EXPECT_EQ(s.peakVelocityIndex, 2); // ties: the earlier of indices 2 and 3
}

TEST(computeKinematics, CorrectionBringsEndVelocityBackToZero)
{
    PowerRecord r(0.1f, 60.0f);
    r.fill(2000, [](int32_t i) { return 5886 + static_cast<int32_t>(900 * std::sin(i / 150.0)); });

    computeKinematics(*r, 0, 2000, false);
    float sum = 0.0f;
    for (int32_t i = 1; i <= 2000; ++i)
        sum = static_cast<float>(double{sum} + quantityAt(*r, i, Quantity::a) / 1000.0);
    EXPECT_EQ(r->series.velocity[2000], sum);
    EXPECT_GT(std::fabs(sum), 0.02f);

    computeKinematics(*r, 0, 2000, true);
    EXPECT_NEAR(r->series.velocity[2000], 0.0f, 1e-4f);
}

TEST(computeKinematics, PeakIndexKeptWhenNoVelocityExceedsZero)
{
    auto r = exactRecord({8, 0, 0, 8, 8});
    // Velocity goes from 0 to negative here, so nothing beats the starting 0 and the index already
    // stored stays. It is then not a peak of this interval.
    r->series.peakVelocityIndex = 1234;
    computeKinematics(*r, 0, 4, false);
    EXPECT_EQ(r->series.peakVelocityIndex, 1234);
}

TEST(computeKinematics, SubIntervalLeavesSeriesOutsideUntouched)
{
    PowerRecord r(0.1f, 70.0f);
    r.fill(3000, [](int32_t i) { return 6867 + ((i + 200) % 300) * 3; });
    r->series.velocity.fill(-5.0f);
    r->series.displacement.fill(-6.0f);
    computeKinematics(*r, 1000, 2000, true);
    for (int32_t i : {0, 999, 2001, 3000}) {
        EXPECT_EQ(r->series.velocity[i], -5.0f) << i;
        EXPECT_EQ(r->series.displacement[i], -6.0f) << i;
    }
    EXPECT_EQ(r->series.velocity[1000], 0.0f);
    EXPECT_EQ(r->series.displacement[1000], 0.0f);
    EXPECT_NE(r->series.velocity[1500], -5.0f);
    // The interval's mass is the force at 1000 over g: 686.7 N gives 70 kg.
    EXPECT_NEAR(r->series.analysisMass, 70.0f, 1e-4f);
}

TEST(computeKinematics, EmptyIntervalAndEmptyRecord)
{
    auto r = exactRecord({8, 16, 16});
    r->series.velocity.fill(3.0f);
    r->series.displacement.fill(3.0f);
    // An interval of one point in a filled record resets the tables at that point and leaves the
    // next cell alone. The empty record below keeps both its mass and its tables.
    computeKinematics(*r, 1, 1, true);
    EXPECT_EQ(r->series.velocity[1], 0.0f);
    EXPECT_EQ(r->series.displacement[1], 0.0f);
    EXPECT_EQ(r->series.velocity[2], 3.0f);

    PowerRecord empty(1.0f, 70.0f);
    empty.setSamples({500});
    empty->series.analysisMass = 12.0f;
    empty->series.velocity[0] = 3.0f;
    computeKinematics(*empty, 0, 0, true);
    EXPECT_EQ(empty->series.analysisMass, 12.0f);
    EXPECT_EQ(empty->series.velocity[0], 3.0f);
}

TEST(finishPowerRecording, SmoothsOnUnsmoothedNeighboursThenComputesWholeRecord)
{
    PowerRecord r(1.0f, 0.0f);
    r.setSamples({0, 10, 2, 7, 30, 60, 90});
    r->series.velocity.fill(9.0f);
    finishPowerRecording(*r);
    // Cells 1 to 3 become the whole-number mean of themselves and both neighbours: (10 + 2 + 7) /
    // 3 gives 6, where the already smoothed 4 in place of 10 would give 4. The last three cells
    // stay as recorded, so a record of count 3 has nothing to smooth.
    const std::vector<int32_t> expected{0, 4, 6, 13, 30, 60, 90};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(r->samples[i], expected[i]) << i;
    EXPECT_EQ(r->series.velocity[6], 0.0f);

    PowerRecord shortRecord(1.0f, 0.0f);
    shortRecord.setSamples({0, 10, 2, 7});
    finishPowerRecording(*shortRecord);
    EXPECT_EQ(shortRecord->samples[1], 10);
    EXPECT_EQ(shortRecord->samples[2], 2);
}

TEST(finishPowerRecording, FullCapacityUsesTheSpareCell)
{
    PowerRecord r(0.1f, 70.0f);
    r.fill(kMaxSamples, [](int32_t i) { return 6867 + ((i / 1000) % 2) * 200; });
    r->series.velocity[kMaxSamples] = 5.0f;
    finishPowerRecording(*r);
    EXPECT_EQ(r->samples[kMaxSamples], 7067);
    EXPECT_NEAR(r->series.velocity[kMaxSamples], 0.0f, 1e-3f);
}

} // namespace
