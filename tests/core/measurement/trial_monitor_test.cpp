// A protocol's trial on the plate model, as the testing panel records it: the gate before the
// recording, the monitor that ends it when the movement is over, and the analysis of what it
// kept.

#include "core/analysis/test_analysis.h"
#include "core/measurement/protocol.h"
#include "core/measurement/trial_monitor.h"
#include "core/sim/simulated_trace.h"
#include "core/sim/simulated_trial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

Protocol builtIn(const char* key)
{
    const ProtocolLibrary library = builtInLibrary();
    const Protocol* p = library.protocol(key);
    EXPECT_NE(p, nullptr) << key;
    return p ? *p : Protocol{};
}

double value(const AnalysisResult& r, const char* key)
{
    for (const MetricRow& row : r.values)
        if (std::string(row.key) == key)
            return row.value;
    return kNotAvailable;
}

std::string flagsOf(const AnalysisResult& r)
{
    std::string text;
    for (const QualityFlag& f : r.flags)
        text += f.reason + "; ";
    return text;
}

const Activity kStanding = Activity::stand(75.0, 2.0);

} // namespace

// Each movement ends the recording by itself, 1.5 s (a pull: 1 s) after the landing or the
// pull once the athlete stands still, and what it kept analyses without a flag.
struct MovementCase
{
    const char* protocol;
    std::vector<Activity> before;
    std::vector<Activity> during;
    const char* metric;
    double expected;
    double tolerance;
};

class MovementEnds : public ::testing::TestWithParam<MovementCase>
{
};

TEST_P(MovementEnds, AfterTheLandingOnceStillAndAnalysesClean)
{
    const MovementCase& c = GetParam();
    const Protocol p = builtIn(c.protocol);
    const SimulatedTrial t = simulateTrial(p, c.before, c.during);
    ASSERT_TRUE(t.armed);
    ASSERT_TRUE(t.recorded);
    EXPECT_EQ(t.ending, TrialEnding::MovementOver);
    ASSERT_FALSE(t.jumps.empty());
    // The movement's end: the last landing, or the pull's release back to standing.
    const JumpTruth& last = t.jumps.back();
    const int64_t end = p.test == TestType::Isometric
                            ? last.onsetSample + static_cast<int64_t>(3000)
                            : last.landingSample;
    const int64_t after = static_cast<int64_t>(p.afterS * 1000);
    EXPECT_GE(t.endedAt, end + after);
    EXPECT_LE(t.endedAt, end + after + 1500) << "ended " << t.endedAt - end << " ms after";
    EXPECT_LT(t.endedAt, p.safetyLimitS * 1000);

    const AnalysisResult r = analyzeTest(*t.test, p.test, AnalysisOptions{});
    EXPECT_TRUE(r.flags.empty()) << flagsOf(r);
    EXPECT_NEAR(value(r, c.metric), c.expected, c.tolerance);
    if (p.test == TestType::Countermovement || p.test == TestType::Squat) {
        EXPECT_NEAR(t.test->bodyMass, 75.0, 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, MovementEnds,
    ::testing::Values(
        MovementCase{"cmj",
                     {kStanding},
                     {Activity::stand(75.0, 1.5), Activity::countermovementJump(0.30)},
                     "height_flight_time_cm",
                     30.0,
                     1.5},
        MovementCase{"sj",
                     {kStanding},
                     {Activity::stand(75.0, 1.5), Activity::squatJump(0.25)},
                     "height_flight_time_cm",
                     25.0,
                     1.5},
        MovementCase{"drop-40",
                     {Activity::empty(1.0)},
                     {Activity::dropJump(0.40, 200.0, 0.30)},
                     "contact_time_ms",
                     200.0,
                     8.0},
        MovementCase{"hops",
                     {kStanding},
                     {Activity::stand(75.0, 1.5), Activity::hops(10, 180.0, 400.0)},
                     "hop_count",
                     10.0,
                     0.0},
        MovementCase{"pull",
                     {kStanding},
                     {Activity::stand(75.0, 1.5), Activity::isometricPull(2500.0, 8000.0, 3.0)},
                     "peak_force_n",
                     2500.0,
                     40.0}),
    [](const auto& info) {
        std::string name = info.param.protocol;
        std::erase(name, '-');
        return name;
    });

TEST(TrialMonitor, WeighsTheQuietStandingBeforeTheJumpAndSaysSo)
{
    const Protocol p = builtIn("cmj");
    TrialMonitor monitor(p, 1.0, 20.0);
    std::vector<int32_t> samples(3000, 736); // 736 N: 75 kg
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] += static_cast<int32_t>(i % 3); // a little noise
    monitor.update(samples.data(), 500);
    EXPECT_EQ(monitor.stage(), TrialStage::WaitingForAthlete);
    EXPECT_EQ(monitor.statusText(), "Stand still on the plate: weighing");
    monitor.update(samples.data(), 1200);
    EXPECT_EQ(monitor.stage(), TrialStage::Ready);
    EXPECT_NEAR(monitor.bodyWeightN(), 737.0, 1.0);
    EXPECT_EQ(monitor.statusText(), "Weighed 75.1 kg: jump when ready");
    EXPECT_FALSE(monitor.over());
}

TEST(TrialMonitor, AnAthleteWhoNeverJumpsIsStoppedAtTheSafetyLimit)
{
    const Protocol p = builtIn("cmj");
    const SimulatedTrial t = simulateTrial(p, {kStanding}, {Activity::stand(75.0)});
    ASSERT_TRUE(t.armed);
    EXPECT_EQ(t.ending, TrialEnding::SafetyLimit);
    EXPECT_EQ(t.endedAt, 10000);
    EXPECT_NEAR(t.monitorWeighingKg, 75.0, 0.5);
}

TEST(TrialMonitor, AnAthleteWhoStepsOffAfterTheLandingEndsTheRecordingEarly)
{
    const Protocol p = builtIn("cmj");
    const SimulatedTrial t =
        simulateTrial(p, {kStanding},
                      {Activity::stand(75.0, 1.5), Activity::countermovementJump(0.30),
                       Activity::stand(75.0, 0.3), Activity::stepOff()});
    ASSERT_FALSE(t.jumps.empty());
    EXPECT_EQ(t.ending, TrialEnding::SteppedOff);
    EXPECT_LT(t.endedAt, 8000);
}

// A drop jump starts at the contact's start force: the readings of the contact before it, and
// 100 ms of the empty plate, are in the recording, so its contact time holds to the truth. The
// classic tests store from the reading after the start force, as ever.
TEST(TrialMonitor, TheTriggeredProtocolsKeepTheirPreTriggerReadings)
{
    for (double box : {0.3, 0.4}) {
        SCOPED_TRACE(box);
        const SimulatedTrial t = simulateTrial(builtIn("drop-40"), {Activity::empty(1.0)},
                                               {Activity::dropJump(box, 200.0, 0.30)});
        ASSERT_TRUE(t.recorded);
        ASSERT_EQ(t.jumps.size(), 1u);
        const JumpTruth& truth = t.jumps[0];
        EXPECT_NEAR(truth.contactSample, 100, 1); // 100 ms of the empty plate first
        EXPECT_LT(t.test->samples[0] * t.test->calibration.gain, 20.0);
        const AnalysisResult r = analyzeTest(*t.test, TestType::Drop, AnalysisOptions{});
        EXPECT_TRUE(r.flags.empty()) << flagsOf(r);
        EXPECT_NEAR(value(r, "contact_index"), truth.contactSample, 2.0);
        EXPECT_NEAR(value(r, "contact_time_ms"), truth.contactTime * 1000.0, 2.0);
        EXPECT_NEAR(value(r, "takeoff_index"), truth.takeoffSample, 2.0);
    }
    // A force test from the start force has the still baseline before the rise.
    const SimulatedTrial press = simulateTrial(builtIn("force-5s"), {Activity::empty(1.0)},
                                               {Activity::empty(0.5), Activity::weight(60.0)});
    const AnalysisResult r = analyzeTest(*press.test, TestType::Force, AnalysisOptions{});
    EXPECT_FALSE(hasFlag(r.flags, QualityFlagKind::NoBaseline)) << flagsOf(r);
    EXPECT_FALSE(std::isnan(value(r, "rfd_0_50_n_s")));

    EXPECT_EQ(testStartFromSettings(AppSettings{}, TestKind::Force, 0).preTrigger, 0);
    EXPECT_EQ(testStartFromSettings(AppSettings{}, TestKind::Power, 0).preTrigger, 0);
    EXPECT_EQ(protocolTestStart(builtIn("cmj"), 0).preTrigger, 0);
}

// The monitor on another plate's trace at 2000 Hz, the frame ringing at the take-off and the
// landing: weighed, one flight and one landing, over once still for the protocol's time.
TEST(TrialMonitor, WatchesATraceAtItsOwnRate)
{
    TraceSimOptions o;
    o.rateHz = 2000.0;
    o.ringingN = 70.0;
    o.ringingHz = 45.0;
    const SimulatedTrace sim = simulateTrace(
        {Activity::stand(75.0, 2.5), Activity::countermovementJump(0.3), Activity::stand(0.0, 5.0)},
        o);
    ASSERT_EQ(sim.jumps.size(), 1u);
    const Protocol p = builtIn("cmj");
    const Timebase& tb = sim.trace.timebase;
    TrialMonitor monitor(p, tb, 20.0);
    ForceTrace growing;
    growing.timebase = tb;
    for (int32_t n = 0; n < sim.trace.size() && !monitor.over(); n += tb.samples(20)) {
        growing.total.insert(growing.total.end(), sim.trace.total.begin() + n,
                             sim.trace.total.begin() +
                                 std::min(n + tb.samples(20), sim.trace.size()));
        monitor.update(growing);
    }
    ASSERT_TRUE(monitor.over());
    EXPECT_EQ(monitor.ending(), TrialEnding::MovementOver);
    EXPECT_EQ(monitor.landings(), 1);
    EXPECT_NEAR(monitor.bodyWeightN(), 75.0 * 9.81, 10.0);
    const double landedMs = tb.ms(sim.jumps[0].landingSample);
    EXPECT_GE(tb.ms(monitor.overAt()), landedMs + p.afterS * 1000.0);
    EXPECT_LE(tb.ms(monitor.overAt()), landedMs + p.afterS * 1000.0 + 1500.0);
    EXPECT_NEAR(weighedBodyMass(growing, 20.0), 75.0, 0.5);
}

TEST(TrialMonitor, ATimedForceTestAndARepetitionTestEndByThemselves)
{
    const SimulatedTrial timed = simulateTrial(builtIn("force-5s"), {}, {Activity::weight(30.0)});
    EXPECT_EQ(timed.ending, TrialEnding::Completed);
    EXPECT_EQ(timed.test->sampleCount, 5000);

    const SimulatedTrial reps = simulateTrial(
        builtIn("force-5reps"), {}, {Activity::repetitions({800, 900, 1000, 1100, 1200, 900})});
    EXPECT_EQ(reps.ending, TrialEnding::Completed);
    EXPECT_EQ(reps.test->repetitions.count, 5);
}

// The gate before the recording: a drop jump only on an empty plate, the others only with the
// athlete on it, each for kArmSettleMs.
TEST(ArmGate, ADropJumpIsNotArmedWhileSomeoneStandsOnThePlate)
{
    const SimulatedTrial t = simulateTrial(builtIn("drop-40"), {Activity::stand(75.0)},
                                           {Activity::dropJump(0.40, 200.0, 0.30)});
    EXPECT_FALSE(t.armed);
    EXPECT_FALSE(t.recorded);

    ArmGate gate(TrialStart::FromBox);
    gate.reading(736.0, 0);
    EXPECT_FALSE(gate.open());
    EXPECT_TRUE(gate.someoneOn());
    EXPECT_EQ(gate.waitingText(), "Not armed: someone stands on the plate. A drop jump starts "
                                  "from the box: step off the plate");
    gate.reading(2.0, 1000);
    EXPECT_FALSE(gate.open());
    gate.reading(1.0, 1000 + kArmSettleMs - 1);
    EXPECT_FALSE(gate.open());
    gate.reading(1.0, 1000 + kArmSettleMs);
    EXPECT_TRUE(gate.open());
    gate.reading(400.0, 1400); // stepped on again
    EXPECT_FALSE(gate.open());
}

TEST(ArmGate, AJumpWaitsForTheAthleteOnThePlate)
{
    ArmGate gate(TrialStart::OnPlate);
    gate.reading(1.0, 0);
    gate.reading(1.0, 1000);
    EXPECT_FALSE(gate.open());
    EXPECT_EQ(gate.waitingText(), "Waiting for the athlete on the plate");
    gate.reading(700.0, 1100);
    gate.reading(700.0, 1100 + kArmSettleMs);
    EXPECT_TRUE(gate.open());
}
