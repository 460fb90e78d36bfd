/*
 * Checks the figures drawn from a stretch of a jump record: the maxima of force, velocity and
 * power, the steepest rise of force and the jump height from the impulse. Small hand-made records
 * give values that can be worked out on paper, while Jump synthesises a whole squat jump of known
 * take-off velocity. computeResults recomputes the kinematics of its interval, so it replaces the
 * velocities, displacements and analysis mass that finishPowerRecording left there. One test
 * replays the separate steps and demands the same values from both routes.
 */
#include "core/analysis/results.h"

#include "analysis_fixture.h"
#include "core/analysis/kinematics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace {

TEST(SteepestRise, LinearRiseWithGTen)
{
    PowerRecord r(1.0f, 70.0f);
    r.fill(200, [](int32_t i) { return 100 + 2 * i; });
    computeResults(*r, 0, 200, 10);
    const PowerResults& res = r->results;
    EXPECT_EQ(res.gradientMax, 2.0f);
    EXPECT_EQ(res.gradientSlope, 2.0f);
    EXPECT_EQ(res.gradientIntercept, 100.0f);
    // The first of the equal windows wins; the line passes through both of its ends.
    EXPECT_EQ(res.gradientSlope * 0 + res.gradientIntercept, quantityAt(*r, 0, Quantity::F));
    EXPECT_EQ(res.gradientSlope * 10 + res.gradientIntercept, quantityAt(*r, 10, Quantity::F));
}

TEST(SteepestRise, WindowsStayInsideTheInterval)
{
    // A window starting at i joins i and i + G and must end before the interval's last index. With
    // G = 2 and end 4 the windows start at 0 and 1, giving 15 and (100 - 10) / 2 = 45; the steeper
    // one from 2 to 4, at 185, is left out. Without a window the return value stays -9999, while
    // slope and intercept describe the chord.
    struct Case
    {
        int32_t end;
        float best;
        float slope;
        float intercept;
    };
    // end − start = G + 1: only the window at start; = G: no window, the chord of the interval.
    for (const Case c : {Case{4, 45.0f, 45.0f, -35.0f}, Case{3, 15.0f, 15.0f, 0.0f},
                         Case{2, -9999.0f, 15.0f, 0.0f}, Case{0, -9999.0f, 0.0f, 0.0f}}) {
        PowerRecord r(1.0f, 70.0f);
        r.setSamples({0, 10, 30, 100, 400});
        EXPECT_EQ(steepestRise(*r, 0, c.end, 2), c.best) << c.end;
        EXPECT_EQ(r->results.gradientSlope, c.slope) << c.end;
        EXPECT_EQ(r->results.gradientIntercept, c.intercept) << c.end;
    }
}

TEST(SteepestRise, OffsetWindowLine)
{
    PowerRecord r(1.0f, 70.0f);
    r.setSamples({50, 50, 50, 60, 90, 95, 96, 96});
    // The other windows give 5, 17.5 and 3. The line is in record indices, not counted from the
    // interval's start, so the intercept is 50 - 20 * 2 = 10.
    EXPECT_EQ(steepestRise(*r, 1, 7, 2), 20.0f); // window 2 … 4
    // force = 20 i + 10 through (2, 50) and (4, 90)
    EXPECT_EQ(r->results.gradientSlope, 20.0f);
    EXPECT_EQ(r->results.gradientIntercept, 10.0f);
}

TEST(computeResults, ForceMaximumTimes)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> samples;
        int32_t start;
        float timeToMax;
        float timeToHalf;
        float gradientMean;
    };
    // Times count from the start index. In the second case the half level fits the midpoint of
    // first force and maximum, (100 + 500) / 2 = 300: 280 at index 4 is the last force below it
    // before the peak. The mean gradient is the rise over the time to the maximum, (500 - 100) / 8
    // = 50, and is 0 when that time is 0.
    const Case cases[] = {
        {"equal maxima: the first", {100, 200, 500, 300, 500, 100, 100}, 0, 2, 1, 200},
        {"two dips: the later", {100, 400, 250, 450, 280, 350, 420, 480, 500, 100}, 0, 8, 4, 50},
        {"start on the peak", {100, 300, 600, 400, 200, 100}, 2, 0, 0, 0},
        {"never above the first", {500, 400, 300, 200, 100}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PowerRecord r(1.0f, 70.0f);
        r.setSamples(c.samples);
        computeResults(*r, c.start, r->sampleCount, 10);
        EXPECT_EQ(r->results.timeToForceMax, c.timeToMax) << c.what;
        EXPECT_EQ(r->results.timeToHalfForce, c.timeToHalf) << c.what;
        EXPECT_EQ(r->results.gradientMean, c.gradientMean) << c.what;
    }
}

// A squat jump of a 70 kg person: standing, a smooth push of known take-off velocity, flight,
// landing. F = m (g + a); samples in 0.1 N.
struct Jump
{
    static constexpr float kMass = 70.0f;
    static constexpr float kGain = 0.1f;
    static constexpr int32_t kPushStart = 500;
    static constexpr int32_t kPushLength = 300;
    static constexpr int32_t kTakeoff = kPushStart + kPushLength;
    static constexpr double kPeakAcceleration = 15.0;

    PowerRecord r{kGain, kMass};
    double takeoffVelocity = 0.0;

    Jump()
    {
        const double g = kGravity;
        double v = 0.0;
        auto sample = [](double force) { return static_cast<int32_t>(std::lround(force / kGain)); };
        // v grows with each push sample, so this relies on fill calling it with rising indices;
        // the flight time then comes from the finished v. That is about 2.86 m/s, or 584 ms in the
        // air.
        r.fill(2500, [&](int32_t i) {
            if (i < kPushStart)
                return sample(kMass * g);
            if (i < kTakeoff) {
                const double a =
                    kPeakAcceleration * std::sin(std::numbers::pi * (i - kPushStart) / kPushLength);
                v += a / 1000.0;
                return sample(kMass * (g + a));
            }
            const auto flight = static_cast<int32_t>(2.0 * v / g * 1000.0);
            if (i < kTakeoff + flight)
                return 0;
            if (i < kTakeoff + flight + 200)
                return sample(3 * kMass * g);
            return sample(kMass * g);
        });
        takeoffVelocity = v;
    }
};

TEST(impulseHeight, SyntheticJumpGivesFlightHeight)
{
    Jump jump;
    const double expected = jump.takeoffVelocity * jump.takeoffVelocity / 2.0 / kGravity * 100.0;
    EXPECT_NEAR(expected, 41.8, 0.1);
    EXPECT_NEAR(impulseHeight(*jump.r, 100, Jump::kTakeoff), expected, 0.3);
    EXPECT_NEAR(jump.r->series.analysisMass, Jump::kMass, 0.01);

    computeResults(*jump.r, 100, Jump::kTakeoff, 10);
    const PowerResults& res = jump.r->results;
    EXPECT_NEAR(res.impulseHeight, expected, 0.3);
    EXPECT_NEAR(res.velocityMax, jump.takeoffVelocity, 0.01);
    EXPECT_GT(res.powerMax, 1000.0f);
    EXPECT_NEAR(res.powerMaxPerKg, res.powerMax / Jump::kMass, 0.1);
    // The push rises fastest at its start, where the sine's slope is pi / 300 per millisecond: 70
    // * 15 * pi / 300 is about 11 N/ms.
    EXPECT_NEAR(res.gradientMax, Jump::kMass * 15.0 * std::numbers::pi / 300.0, 0.2);
}

TEST(impulseHeight, BodyAtRestGivesNearZero)
{
    PowerRecord r(0.1f, 70.0f);
    r.fill(3000, [](int32_t) { return 6867; });
    EXPECT_NEAR(impulseHeight(*r, 0, 3000), 0.0f, 0.01f);
    EXPECT_NEAR(impulseHeight(*r, 200, 2800), 0.0f, 0.01f);
}

TEST(computeResults, WholeRecordUsesBodyMassSubIntervalTheFirstForce)
{
    Jump jump;
    // The person in the samples still weighs 686.7 N, so the stored 80 kg and the 70 kg taken from
    // the force at index 1 differ, and the switch shows in both power per kilogram and height.
    jump.r->bodyMass = 80.0f;
    computeResults(*jump.r, 0, 2500, 10);
    EXPECT_EQ(jump.r->series.analysisMass, 80.0f);
    const PowerResults whole = jump.r->results;

    computeResults(*jump.r, 1, 2500, 10);
    EXPECT_NEAR(jump.r->series.analysisMass, Jump::kMass, 0.01);
    EXPECT_NE(jump.r->results.powerMaxPerKg, whole.powerMaxPerKg);
    EXPECT_NE(jump.r->results.impulseHeight, whole.impulseHeight);
}

TEST(computeResults, RecomputesTheIntervalWithoutCorrection)
{
    Jump jump;
    finishPowerRecording(*jump.r);
    // The copy has to be taken before computeResults rewrites the series. The comparison runs over
    // the whole record, so it also covers cells outside 300 to 900, which keep the corrected
    // values of the finished recording.
    auto copy = std::make_unique<TestRecord>(*jump.r);
    computeKinematics(*copy, 300, 900, false);
    computeResults(*jump.r, 300, 900, 10);
    for (int32_t i = 0; i <= 2500; i += 50)
        ASSERT_EQ(jump.r->series.velocity[i], copy->series.velocity[i]) << i;
}

TEST(computeResults, ZeroMassGivesNonFiniteResultsWithoutHarm)
{
    Jump jump;
    // With no mass the acceleration reads 0, so velocity and power stay 0, and dividing by the
    // mass gives non-finite results that a caller has to expect. Force does not depend on mass:
    // the landing reaches 3 * 686.7 = 2060 N.
    jump.r->bodyMass = 0.0f;
    computeResults(*jump.r, 0, 2500, 10);
    const PowerResults& res = jump.r->results;
    EXPECT_FALSE(std::isfinite(res.powerMaxPerKg));
    EXPECT_FALSE(std::isfinite(res.impulseHeight));
    EXPECT_EQ(res.powerMax, 0.0f);
    EXPECT_EQ(res.velocityMax, 0.0f);
    EXPECT_GT(res.forceMax, 2000.0f);
}

TEST(computeResults, EmptyRecordChangesNothing)
{
    // One sample makes a count of 0. The earlier results and mass then stay in place, and the two
    // helpers answer with 0 and -9999.
    PowerRecord r(1.0f, 70.0f);
    r.setSamples({500});
    r->results.forceMax = 123.0f;
    r->results.gradientSlope = 4.0f;
    r->series.analysisMass = 9.0f;
    computeResults(*r, 0, 0, 10);
    EXPECT_EQ(r->results.forceMax, 123.0f);
    EXPECT_EQ(r->results.gradientSlope, 4.0f);
    EXPECT_EQ(r->series.analysisMass, 9.0f);
    EXPECT_EQ(impulseHeight(*r, 0, 0), 0.0f);
    EXPECT_EQ(steepestRise(*r, 0, 0, 10), -9999.0f);
}

} // namespace

namespace {

// computeResults works in one pass; it must give bit for bit what its steps give in turn.
TEST(computeResults, OnePassEqualsTheStepsInTurn)
{
    struct Case
    {
        int32_t start;
        int32_t end;
        int32_t g;
        float bodyMass;
    };
    // Among the cases are a window longer than its interval (700 to 705 with G = 10) and an empty
    // interval. The body mass of 0 takes effect only for the whole record; 300 to 1900 takes its
    // mass from the standing force at 300.
    const Case cases[] = {{0, 2500, 10, 70.0f}, {100, 800, 2, 70.0f},  {300, 1900, 100, 0.0f},
                          {0, 2500, 10, 0.0f},  {700, 705, 10, 70.0f}, {42, 42, 10, 70.0f}};
    for (const Case& c : cases) {
        Jump a;
        a.r->bodyMass = c.bodyMass;
        finishPowerRecording(*a.r);
        auto b = std::make_unique<TestRecord>(*a.r);
        computeResults(*a.r, c.start, c.end, c.g);

        TestRecord& t = *b;
        computeKinematics(t, c.start, c.end, false);
        // These starting values count as results: for 42 to 42 the loop does not run, and
        // computeResults has to report 0, -9000 and 0 as well. The end index itself is left out of
        // the maxima.
        float fMax = 0.0f, vMax = -9000.0f, pMax = 0.0f;
        for (int32_t i = c.start; i < c.end; ++i) {
            const float f = quantityAt(t, i, Quantity::F);
            const float v = quantityAt(t, i, Quantity::v);
            fMax = std::max(fMax, f);
            vMax = std::max(vMax, v);
            pMax = std::max(pMax, static_cast<float>(double{v} * f));
        }
        const float height = impulseHeight(t, c.start, c.end);
        const float rise = steepestRise(t, c.start, c.end, c.g);
        const float perKg = static_cast<float>(double{pMax} / t.series.analysisMass);

        const PowerResults& r = a.r->results;
        // Bits are compared because a mass of 0 gives NaN, which is unequal to itself under ==.
        const auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
        const std::string at = std::to_string(c.start) + " … " + std::to_string(c.end);
        EXPECT_TRUE(same(r.impulseHeight, height)) << at;
        EXPECT_TRUE(same(r.powerMaxPerKg, perKg)) << at;
        EXPECT_EQ(r.powerMax, pMax) << at;
        EXPECT_EQ(r.velocityMax, vMax) << at;
        EXPECT_EQ(r.forceMax, fMax) << at;
        EXPECT_EQ(r.gradientMax, rise) << at;
        EXPECT_EQ(r.gradientSlope, t.results.gradientSlope) << at;
        EXPECT_EQ(r.gradientIntercept, t.results.gradientIntercept) << at;
        EXPECT_EQ(a.r->series.peakVelocityIndex, t.series.peakVelocityIndex) << at;
        EXPECT_TRUE(same(a.r->series.analysisMass, t.series.analysisMass)) << at;
        EXPECT_EQ(std::memcmp(a.r->series.velocity.data(), t.series.velocity.data(),
                              sizeof t.series.velocity),
                  0)
            << at;
        EXPECT_EQ(std::memcmp(a.r->series.displacement.data(), t.series.displacement.data(),
                              sizeof t.series.displacement),
                  0)
            << at;
    }
}

} // namespace

namespace {

// Indices beyond the record (a damaged count, cursors past the end) never reach past the tables.
TEST(Analysis, IntervalsBeyondTheRecordStayInsideTheTables)
{
    PowerRecord r(0.1f, 70.0f);
    r.fill(kMaxSamples, [](int32_t i) { return 6867 + (i % 1000 < 300 ? 3000 : 0); });
    r->sampleCount = kMaxSamples + 500;
    computeKinematics(*r, -5, kMaxSamples + 400, true);
    computeResults(*r, 0, kMaxSamples + 400, 10);
    EXPECT_TRUE(std::isfinite(r->results.impulseHeight));
    // Sample 0 is already 9867, the highest value in the record, so the maximum is at time 0.
    EXPECT_EQ(r->results.timeToForceMax, 0.0f);
    // A window length of 0 offers no rise above the starting -9999, so that value comes back.
    EXPECT_EQ(steepestRise(*r, kMaxSamples - 5, kMaxSamples + 400, 0), -9999.0f);
    // A start before the record reads no force, hence no mass.
    EXPECT_FALSE(std::isfinite(impulseHeight(*r, -100, kSampleCells + 100)));
    finishPowerRecording(*r);
    EXPECT_EQ(quantityAt(*r, kSampleCells, Quantity::v), 0.0f);
}

} // namespace
