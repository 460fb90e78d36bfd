/*
 * Checks the jump analysis against recordings whose true values are known. Two sweeps of simulated
 * jumps compare height, depth and phases with the truth the simulator hands back, bound the errors
 * and print the worst. A table of altered or unusual recordings then has to raise one given
 * quality flag each and no other, and a rectangular push built by hand pins the metrics to
 * textbook formulas. The remaining tests cover empty, over-long and NaN records and a recording
 * that begins while the person steps on.
 */
#include "core/analysis/jump_analysis.h"

#include "simulated_jumps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

// Lists the flags one to a line for failure messages, so an unexpected flag shows its kind and its
// reason.
std::string flagNames(const std::vector<QualityFlag>& flags)
{
    std::string names;
    for (const QualityFlag& f : flags)
        names += std::string(QualityFlagName(f.kind)) + ": " + f.reason + "\n";
    return names;
}

TEST(analyzeJump, SimulatedJumpsMatchTheTruth)
{
    // These maxima only feed the line printed at the end; the limits are checked jump by jump in
    // the loop.
    double worstHeight = 0, worstTakeoff = 0, worstLanding = 0, worstDepth = 0;
    for (const JumpTrial& trial : cleanJumpTrials()) {
        const SimulatedTest sim = simulateJump(trial);
        SCOPED_TRACE((trial.countermovement ? "countermovement " : "squat ") +
                     std::to_string(trial.height) + " m, " + std::to_string(trial.mass) +
                     " kg, seed " + std::to_string(trial.seed));
        ASSERT_EQ(sim.jumps.size(), 1u);
        const JumpTruth& truth = sim.jumps[0];
        AnalysisOptions options;
        // The analysis must be told the kind of jump: a dip before the push is normal in a
        // countermovement jump but is flagged in a squat jump.
        options.type = trial.countermovement ? JumpType::Countermovement : JumpType::Squat;
        const JumpAnalysis a = analyzeJump(*sim.test, options);
        EXPECT_TRUE(a.flags.empty()) << flagNames(a.flags);
        // The truth is in metres and the analysis in centimetres, hence the factor 100. Take-off
        // and landing are compared in samples, so 2 means 2 ms.
        EXPECT_NEAR(a.heightTakeoffVelocity, truth.height * 100.0, 0.5);
        EXPECT_NEAR(a.phases.takeoff, truth.takeoffSample, 2);
        EXPECT_NEAR(a.phases.landing, truth.landingSample, 2);
        EXPECT_NEAR(a.depth, truth.depth * 100.0, 1.0);
        worstHeight = std::max(worstHeight, std::abs(a.heightTakeoffVelocity - truth.height * 100));
        worstTakeoff =
            std::max(worstTakeoff, std::abs(double(a.phases.takeoff - truth.takeoffSample)));
        worstLanding =
            std::max(worstLanding, std::abs(double(a.phases.landing - truth.landingSample)));
        worstDepth = std::max(worstDepth, std::abs(a.depth - truth.depth * 100));
    }
    std::printf("worst of %zu jumps: height %.3f cm, take-off %.0f ms, landing %.0f ms, "
                "depth %.3f cm\n",
                cleanJumpTrials().size(), worstHeight, worstTakeoff, worstLanding, worstDepth);
}

// The take-off velocity is read where the force reaches the empty plate's level (or flattens
// out at it), so the height from it holds on smooth take-offs as on abrupt ones; the onset is found
// back where the force left the quiet band, so a smooth unweighting is not found late.
TEST(analyzeJump, TakeoffAndOnsetHoldOnAbruptAndSmoothTakeoffs)
{
    // Kept apart for the two kinds of take-off, so that errors on smooth ones are not averaged
    // away by the abrupt ones. The sums are of absolute errors; divided by count they give the
    // means.
    struct Worst
    {
        double height = 0, heightSum = 0, onset = 0, onsetSum = 0;
        int count = 0;
    } abrupt, smooth;
    for (const JumpTrial& trial : takeoffJumpTrials()) {
        const SimulatedTest sim = simulateJump(trial);
        SCOPED_TRACE(std::to_string(trial.height) + " m, " + std::to_string(trial.mass) +
                     " kg, unloading " + std::to_string(trial.unloadMs) + " ms, seed " +
                     std::to_string(trial.seed));
        ASSERT_EQ(sim.jumps.size(), 1u);
        const JumpTruth& truth = sim.jumps[0];
        const JumpAnalysis a = analyzeJump(*sim.test, AnalysisOptions{});
        EXPECT_TRUE(a.flags.empty()) << flagNames(a.flags);
        // An unloading time of 0 means that the force drops at once at the take-off; a longer one
        // lets it fade out, which makes the take-off velocity harder to read and earns the wider
        // limit of 0.5 cm.
        const bool isSmooth = trial.unloadMs > 0.0;
        const double heightError = a.heightTakeoffVelocity - truth.height * 100.0;
        const double onsetError = double(a.phases.onset - truth.onsetSample);
        EXPECT_NEAR(heightError, 0.0, isSmooth ? 0.5 : 0.3);
        EXPECT_NEAR(a.heightFlightTime, truth.height * 100.0, 0.5);
        EXPECT_LE(std::abs(onsetError), 10.0);
        Worst& w = isSmooth ? smooth : abrupt;
        w.height = std::max(w.height, std::abs(heightError));
        w.heightSum += std::abs(heightError);
        w.onset = std::max(w.onset, std::abs(onsetError));
        w.onsetSum += std::abs(onsetError);
        ++w.count;
    }
    // The means are held tighter than single jumps: an onset that is 8 ms off on each smooth trial
    // passes the limit of 10 but fails this one. A group without trials fails too, since 0 / 0 is
    // NaN and NaN is not less than anything.
    EXPECT_LT(smooth.onsetSum / smooth.count, 5.0);
    EXPECT_LT(abrupt.heightSum / abrupt.count, 0.2);
    EXPECT_LT(smooth.heightSum / smooth.count, 0.3);
    std::printf("abrupt: height worst %.3f cm (mean %.3f), onset worst %.0f ms (mean %.1f); "
                "smooth: height worst %.3f cm (mean %.3f), onset worst %.0f ms (mean %.1f)\n",
                abrupt.height, abrupt.heightSum / abrupt.count, abrupt.onset,
                abrupt.onsetSum / abrupt.count, smooth.height, smooth.heightSum / smooth.count,
                smooth.onset, smooth.onsetSum / smooth.count);
}

// make builds the recording when the test runs, not when the table is set up; type is passed on to
// the analysis.
struct FlagCase
{
    const char* what;
    QualityFlagKind expected;
    JumpType type;
    std::function<SimulatedTest()> make;
};

// The table's usual jump with a fixed seed, so a flag does not come and go with the noise. Only
// the case of short quiet standing passes its own quietMs.
JumpTrial trial(bool countermovement, double height, int32_t quietMs = 1500)
{
    JumpTrial t;
    t.countermovement = countermovement;
    t.height = height;
    t.quietMs = quietMs;
    t.seed = 77;
    return t;
}

// Seed and limit are overwritten whatever the caller passes; the other options, such as the
// electronics, are kept.
SimulatedTest simulate(const std::vector<Activity>& activities, SimulatedTestOptions options = {})
{
    options.seed = 77;
    options.limit = 10000;
    return simulateTest(activities, options);
}

// Forces added to samples from..to − 1 of a recording, in N.
void addForce(SimulatedTest& sim, int64_t from, int64_t to,
              const std::function<double(int64_t)>& force)
{
    TestRecord& t = *sim.test;
    // The callback counts from 0 at the start of the stretch, not from the start of the recording.
    // Its newtons are divided by the gain, because samples hold counts: at 0.5 N per count, 80 N
    // adds 160.
    for (int64_t i = from; i < to; ++i)
        t.samples[static_cast<size_t>(i)] +=
            static_cast<int32_t>(std::lround(force(i - from) / t.calibration.gain));
}

// The test accepts exactly one flag per row, so a disturbance has to be strong enough for its own
// check and still leave the others quiet. Keep that in mind when changing a size or a duration
// here.
const FlagCase kFlagCases[] = {
    {"a wobble of 3 % of body weight while standing", QualityFlagKind::UnstableWeighing,
     JumpType::Countermovement,
     [] {
         SimulatedTest sim = simulateJump(trial(true, 0.3));
         const double w = sim.test->bodyMass * 9.81;
         // 0.03 w is about 21 N for 70 kg, swinging at 1.5 Hz with k in milliseconds. It stops 200
         // samples before the onset, so the jump itself stays as simulated.
         addForce(sim, 0, sim.jumps[0].onsetSample - 200,
                  [&](int64_t k) { return 0.03 * w * std::sin(2 * M_PI * 1.5 * k / 1000.0); });
         return sim;
     }},
    {"a weighing 3 % heavier than the person", QualityFlagKind::WeightMismatch,
     JumpType::Countermovement,
     [] {
         SimulatedTest sim = simulateJump(trial(true, 0.3));
         // Only the stored weighing is changed; the samples still show the true weight, and the
         // two no longer agree.
         sim.test->bodyMass *= 1.03f;
         return sim;
     }},
    {"a jump 400 ms into the recording", QualityFlagKind::ShortQuietStanding,
     JumpType::Countermovement, [] { return simulateJump(trial(true, 0.3, 400)); }},
    {"standing only", QualityFlagKind::NoFlight, JumpType::Countermovement,
     [] { return simulate({Activity::stand(70.0, 7.0)}); }},
    {"a recording that ends in the flight", QualityFlagKind::NoLanding, JumpType::Countermovement,
     [] {
         SimulatedTest sim = simulateJump(trial(true, 0.3));
         // A jump of 0.3 m stays up for 2 √(2 × 0.3 / 9.81) ≈ 0.49 s, so an end 100 ms after the
         // take-off leaves the landing outside the recording.
         sim.test->sampleCount = static_cast<int32_t>(sim.jumps[0].takeoffSample) + 100;
         return sim;
     }},
    {"a hop of 1 cm", QualityFlagKind::ShortFlight, JumpType::Countermovement,
     [] { return simulateJump(trial(true, 0.01)); }},
    {"stepping off the plate and on again", QualityFlagKind::LongFlight, JumpType::Countermovement,
     [] {
         // Nobody jumps here: stepping off leaves the plate empty, which looks like a flight until
         // the person stands on it again.
         return simulate({Activity::stand(70.0, 5.0), Activity::stepOff(), Activity::empty(0.5),
                          Activity::stand(70.0, 2.0)});
     }},
    {"a second jump after the landing", QualityFlagKind::SecondTakeoff, JumpType::Countermovement,
     [] {
         // The second jump follows half a second after the first landing, within the same
         // recording.
         return simulate({Activity::stand(70.0, 4.5), Activity::countermovementJump(0.3),
                          Activity::stand(0.0, 0.5), Activity::countermovementJump(0.2),
                          Activity::stand(0.0, 1.0)});
     }},
    {"a plate whose range ends at 2000 N", QualityFlagKind::Clipped, JumpType::Countermovement,
     [] {
         SimulatedTestOptions options;
         // At 0.5 N per count, 2000 N is 4000 counts; the push and the landing go beyond that and
         // are cut off.
         options.electronics.newtonsPerCount = 0.5;
         return simulate(jumpActivities(trial(true, 0.3)), options);
     }},
    {"a dip of 80 N just before the push of a squat jump",
     QualityFlagKind::SquatJumpCountermovement, JumpType::Squat,
     [] {
         SimulatedTest sim = simulateJump(trial(false, 0.3));
         // Half a sine wave: 0 at both ends and −80 N in the middle, at k = 75. It joins the
         // standing force without a step and is over when the push begins.
         addForce(sim, sim.jumps[0].onsetSample - 150, sim.jumps[0].onsetSample,
                  [](int64_t k) { return -80.0 * std::sin(M_PI * k / 150.0); });
         return sim;
     }},
};

TEST(analyzeJump, EachFlagHasATrialThatRaisesItAlone)
{
    for (const FlagCase& c : kFlagCases) {
        SCOPED_TRACE(c.what);
        const SimulatedTest sim = c.make();
        AnalysisOptions options;
        options.type = c.type;
        const JumpAnalysis a = analyzeJump(*sim.test, options);
        // Must be an ASSERT, as flags[0] is read next.
        ASSERT_EQ(a.flags.size(), 1u) << flagNames(a.flags);
        EXPECT_EQ(a.flags[0].kind, c.expected) << flagNames(a.flags);
        EXPECT_FALSE(a.flags[0].reason.empty());
        // Reasons have to fit on one line; flagNames() relies on it too, with one line per flag.
        EXPECT_EQ(a.flags[0].reason.find('\n'), std::string::npos);
    }
}

} // namespace

namespace {

// Standing at 700 N, a push of twice the body weight for 300 ms (a = g), then the flight that
// this take-off velocity gives and a landing: every metric follows by hand.
TEST(analyzeJump, RectangularPushGivesTheTextbookNumbers)
{
    auto test = std::make_unique<TestRecord>();
    test->kind = TestKind::Power;
    test->calibration = {100.0f, 1.0f};
    // The stored mass matches the 700 N of the samples, otherwise the weighing would be flagged as
    // well.
    test->bodyMass = static_cast<float>(700.0 / kGravity);
    // The net force of 700 N equals the body weight, so the body speeds up at g for 0.3 s: v =
    // 2.943 m/s. The flight lasts 2 v / g = 0.6 s, which is 600 samples.
    const double v = 9.81 * 0.3;
    const int32_t flight = static_cast<int32_t>(std::lround(2 * v / 9.81 * 1000));
    int32_t n = 0;
    // Appends a stretch of constant force and moves n on, so each stretch starts where the last
    // one ended: push at 1500, flight at 1800, landing at 2400, standing at 2450, end at 3450.
    auto put = [&](int32_t count, int32_t value) {
        for (int32_t k = 0; k < count; ++k)
            test->samples[static_cast<size_t>(n++)] = value;
    };
    put(1500, 700);
    put(300, 1400);
    put(flight, 0);
    put(50, 2500);
    put(1000, 700);
    test->sampleCount = n;

    const JumpAnalysis a = analyzeJump(*test, {JumpType::Squat, 20.0});
    EXPECT_TRUE(a.flags.empty()) << flagNames(a.flags);
    EXPECT_EQ(a.phases.onset, 1500);
    // There is no dip, so the lowest point falls on the onset and the depth below is exactly 0.
    EXPECT_EQ(a.phases.lowest, 1500);
    EXPECT_EQ(a.phases.takeoff, 1800);
    EXPECT_EQ(a.phases.landing, 1800 + flight);
    EXPECT_EQ(a.phases.peakLanding, 1800 + flight);
    EXPECT_NEAR(a.bodyWeight, 700.0, 1e-9);
    EXPECT_NEAR(a.takeoffVelocity, v, 1e-6);
    // v² / 2 g = 8.661 / 19.62 = 0.441 m, or 44.1 cm. The flight time gives the same height by g
    // t² / 8.
    EXPECT_NEAR(a.heightTakeoffVelocity, v * v / (2 * 9.81) * 100, 1e-3);
    // One sample more or less in the flight would move this height by about 0.15 cm, so the limit
    // of 0.05 holds the flight to 600 samples.
    EXPECT_NEAR(a.heightFlightTime, 9.81 * 0.6 * 0.6 / 8 * 100, 0.05);
    EXPECT_EQ(a.timeToTakeoff, 300);
    // The height in metres over the time to take-off in seconds: 0.441 / 0.3 = 1.47.
    EXPECT_NEAR(a.rsiModified, v * v / (2 * 9.81) / 0.3, 1e-4);
    EXPECT_EQ(a.depth, 0.0);
    EXPECT_EQ(a.peakPropulsiveForce, 1400.0);
    EXPECT_EQ(a.meanPropulsiveForce, 1400.0);
    EXPECT_NEAR(a.propulsiveImpulse, 700.0 * 0.3, 1e-9);
    // The force is constant while the speed grows, so the power peaks at the take-off: 1400 ×
    // 2.943 ≈ 4120 W.
    EXPECT_NEAR(a.peakPower, 1400.0 * v, 1e-3);
    EXPECT_NEAR(a.peakPowerPerKg, 1400.0 * v / (700.0 / kGravity), 1e-2);
    EXPECT_EQ(a.peakLandingForce, 2500.0);
    EXPECT_TRUE(std::isnan(a.meanBrakingRfd)); // no braking phase
}

TEST(analyzeJump, EmptyAndTinyRecordsAreFlaggedNotRead)
{
    auto test = std::make_unique<TestRecord>();
    test->sampleCount = 0;
    JumpAnalysis a = analyzeJump(*test, AnalysisOptions{});
    ASSERT_EQ(a.flags.size(), 1u);
    EXPECT_EQ(a.flags[0].kind, QualityFlagKind::NoFlight);
    // A damaged count beyond the tables reads no further than they go.
    test->sampleCount = kMaxSamples + 1000;
    a = analyzeJump(*test, AnalysisOptions{});
    // Asks only for this flag to be present, since a record this odd may raise others as well.
    EXPECT_TRUE(hasFlag(a.flags, QualityFlagKind::NoFlight));
}

// Values a damaged file can carry: they are flagged, never trusted.
TEST(analyzeJump, NotANumberInTheFileIsFlagged)
{
    SimulatedTest sim = simulateJump(JumpTrial{});
    // A comparison with NaN is false, so a check of the form "difference > limit" would let this
    // mass through; the mismatch has to be caught for NaN too.
    sim.test->bodyMass = std::nanf("");
    JumpAnalysis a = analyzeJump(*sim.test, AnalysisOptions{});
    ASSERT_EQ(a.flags.size(), 1u) << flagNames(a.flags);
    EXPECT_EQ(a.flags[0].kind, QualityFlagKind::WeightMismatch);
    // The height stays right because the body weight used for it is measured from the standing
    // force, not taken from the stored mass.
    EXPECT_NEAR(a.heightTakeoffVelocity, sim.jumps[0].height * 100, 0.5);

    // Now each force is NaN as well, while the mass still is. No flight can be found, and that is
    // the single flag expected; the height must be NaN, not a number that looks measured.
    sim.test->calibration.gain = std::nanf("");
    a = analyzeJump(*sim.test, AnalysisOptions{});
    ASSERT_EQ(a.flags.size(), 1u) << flagNames(a.flags);
    EXPECT_EQ(a.flags[0].kind, QualityFlagKind::NoFlight);
    EXPECT_TRUE(std::isnan(a.heightTakeoffVelocity));
}

} // namespace

namespace {

// A recording that begins while the person steps on (as one acquired from a stream that starts
// with an empty plate): the quiet standing is measured once the force has settled.
TEST(analyzeJump, SteppingOnAtTheStartIsNotQuietStanding)
{
    SimulatedTestOptions options;
    options.kind = TestKind::Force; // no weighing: the recording starts at the start force
    options.settle = 0;
    options.limit = 9000;
    options.seed = 5;
    SimulatedTest sim = simulateTest(
        {Activity::stand(75.0, 3.0), Activity::countermovementJump(0.3), Activity::stand(0.0, 2.0)},
        options);
    // A force test has no weighing, so the mass is filled in by hand to match the 75 kg standing
    // on the plate.
    sim.test->bodyMass = 75.0f;
    ASSERT_EQ(sim.jumps.size(), 1u);
    const JumpAnalysis a = analyzeJump(*sim.test, AnalysisOptions{});
    EXPECT_TRUE(a.flags.empty()) << flagNames(a.flags);
    // The quiet stretch must begin after the stepping on, but not much later: between 250 and 500
    // ms.
    EXPECT_GT(a.phases.quietStart, 250);
    EXPECT_LT(a.phases.quietStart, 500);
    // 75 × 9.81 = 735.75 N. Samples from the stepping on would pull the mean away from this by
    // more than 2 N, and the height and the onset, which build on the body weight, would follow.
    EXPECT_NEAR(a.bodyWeight, 75.0 * 9.81, 2.0);
    EXPECT_NEAR(a.heightTakeoffVelocity, 30.0, 0.5);
    EXPECT_NEAR(a.phases.onset, sim.jumps[0].onsetSample, 5);
}

} // namespace
