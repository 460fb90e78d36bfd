// Every analysis on traces of other plates, at 1000, 1200 and 2000 Hz, held against the
// simulator's truth: the accuracy of clean recordings, and the shapes real recordings have.

#include "core/analysis/force_analysis.h"
#include "core/analysis/isometric_analysis.h"
#include "core/analysis/jump_analysis.h"
#include "core/analysis/reactive_analysis.h"
#include "core/analysis/test_analysis.h"
#include "core/sim/simulated_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kG = 9.81;
constexpr double kRates[] = {1000.0, 1200.0, 2000.0};

std::string flagText(const std::vector<QualityFlag>& flags)
{
    std::string text;
    for (const QualityFlag& f : flags)
        text += std::string(QualityFlagName(f.kind)) + ": " + f.reason + "\n";
    return text;
}

TraceSimOptions at(double rate, uint64_t seed)
{
    TraceSimOptions o;
    o.rateHz = rate;
    o.seed = seed;
    return o;
}

AnalysisOptions jumpOptions(bool countermovement)
{
    AnalysisOptions o;
    o.type = countermovement ? JumpType::Countermovement : JumpType::Squat;
    return o;
}

TEST(AnyRate, JumpsMatchTheTruth)
{
    for (double rate : kRates) {
        double worstAbrupt = 0, worstSmooth = 0, worstTakeoff = 0, worstOnset = 0;
        for (int k = 0; k < 40; ++k) {
            const bool countermovement = k % 2 == 0;
            const bool smooth = k % 4 >= 2;
            Activity jump = countermovement ? Activity::countermovementJump(0.10 + 0.01 * k)
                                            : Activity::squatJump(0.10 + 0.01 * k);
            jump.unloadMs = smooth ? 25.0 + (k * 7) % 35 : 0.0;
            const double mass = 50.0 + (k * 53) % 50;
            const SimulatedTrace sim = simulateTrace(
                {Activity::stand(mass, 2.0 + 0.02 * k), jump, Activity::stand(0.0, 1.5)},
                at(rate, 800 + static_cast<uint64_t>(k)));
            SCOPED_TRACE(std::to_string(rate) + " Hz, jump " + std::to_string(k));
            ASSERT_EQ(sim.jumps.size(), 1u);
            const JumpTruth& truth = sim.jumps[0];
            const Timebase& tb = sim.trace.timebase;
            const JumpAnalysis a = analyzeJump(sim.trace, jumpOptions(countermovement));
            EXPECT_TRUE(a.flags.empty()) << flagText(a.flags);
            const double heightError = std::abs(a.heightTakeoffVelocity - truth.height * 100.0);
            EXPECT_LE(heightError, smooth ? 0.5 : 0.3);
            EXPECT_NEAR(a.bodyWeight, mass * kG, 0.005 * mass * kG);
            // A smooth final unloading crosses the threshold a few ms before the feet leave.
            EXPECT_NEAR(a.heightFlightTime, truth.height * 100.0, smooth ? 1.0 : 0.5);
            if (!smooth) {
                EXPECT_NEAR(tb.ms(a.phases.takeoff), tb.ms(truth.takeoffSample), 2.0);
                EXPECT_NEAR(tb.ms(a.phases.landing), tb.ms(truth.landingSample), 2.0);
                worstTakeoff =
                    std::max(worstTakeoff, std::abs(tb.ms(a.phases.takeoff - truth.takeoffSample)));
            }
            if (countermovement) {
                EXPECT_NEAR(tb.ms(a.phases.onset), tb.ms(truth.onsetSample), 10.0);
                EXPECT_NEAR(a.depth, truth.depth * 100.0, 1.0);
                worstOnset =
                    std::max(worstOnset, std::abs(tb.ms(a.phases.onset - truth.onsetSample)));
            }
            (smooth ? worstSmooth : worstAbrupt) =
                std::max(smooth ? worstSmooth : worstAbrupt, heightError);
            // Durations are in ms and times from the trace's start, whatever the rate.
            EXPECT_DOUBLE_EQ(a.timeToTakeoff, tb.ms(a.phases.takeoff - a.phases.onset));
        }
        std::printf("%.0f Hz jumps, worst: height %.3f cm abrupt, %.3f cm smooth; take-off "
                    "%.1f ms; onset %.1f ms\n",
                    rate, worstAbrupt, worstSmooth, worstTakeoff, worstOnset);
    }
}

TEST(AnyRate, DropJumpsHopsAndPullsMatchTheTruth)
{
    for (double rate : kRates) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        for (int k = 0; k < 9; ++k) {
            Activity drop = Activity::dropJump(0.2 + 0.1 * (k % 3), 180.0 + 30.0 * (k / 3),
                                               0.15 + 0.05 * (k % 4));
            drop.kg = 55.0 + 5.0 * ((k * 3) % 5);
            const SimulatedTrace sim = simulateTrace({drop, Activity::stand(0.0, 2.5)},
                                                     at(rate, 300 + static_cast<uint64_t>(k)));
            SCOPED_TRACE("drop " + std::to_string(k));
            ASSERT_EQ(sim.jumps.size(), 1u);
            const JumpTruth& t = sim.jumps[0];
            const DropJumpAnalysis a = analyzeDropJump(sim.trace, AnalysisOptions{});
            EXPECT_TRUE(a.flags.empty()) << flagText(a.flags);
            const double rsi = kG * t.flightTime * t.flightTime / 8.0 / t.contactTime;
            EXPECT_NEAR(a.contactTime, t.contactTime * 1000.0, 2.0);
            EXPECT_NEAR(a.flightTime, t.flightTime * 1000.0, 2.0);
            EXPECT_NEAR(a.rsi, rsi, 0.02 * rsi);
            EXPECT_NEAR(a.heightTakeoffVelocity, t.height * 100.0, 0.5);
            EXPECT_NEAR(a.touchdownVelocity, t.touchdownVelocity, 0.05);
        }
        for (int k = 0; k < 3; ++k) {
            Activity hops = Activity::hops(8, 150.0 + 40.0 * k, 400.0 - 40.0 * k);
            hops.kg = 60.0 + 8.0 * k;
            const SimulatedTrace sim =
                simulateTrace({Activity::stand(hops.kg, 2.0), hops, Activity::stand(0.0, 1.5)},
                              at(rate, 400 + static_cast<uint64_t>(k)));
            const HopsAnalysis a = analyzeHops(sim.trace, AnalysisOptions{});
            EXPECT_TRUE(a.flags.empty()) << flagText(a.flags);
            ASSERT_EQ(a.hops.size(), sim.jumps.size());
            for (size_t h = 0; h < a.hops.size(); ++h) {
                const JumpTruth& t = sim.jumps[h];
                EXPECT_NEAR(a.hops[h].contactTime, t.contactTime * 1000.0, 2.0) << h;
                EXPECT_NEAR(a.hops[h].flightTime, t.flightTime * 1000.0, 2.0) << h;
            }
        }
        for (int k = 0; k < 4; ++k) {
            const double mass = 60.0 + 10.0 * k;
            const SimulatedTrace sim = simulateTrace(
                {Activity::stand(mass, 2.5),
                 Activity::isometricPull(mass * kG + 1200.0, 4000.0 + 2000.0 * k, 2.5),
                 Activity::stand(0.0, 1.0)},
                at(rate, 500 + static_cast<uint64_t>(k)));
            ASSERT_EQ(sim.jumps.size(), 1u);
            const JumpTruth& t = sim.jumps[0];
            const IsometricAnalysis a = analyzeIsometric(sim.trace, AnalysisOptions{});
            EXPECT_TRUE(a.flags.empty()) << flagText(a.flags);
            EXPECT_NEAR(sim.trace.timebase.ms(a.onset), sim.trace.timebase.ms(t.onsetSample), 5.0);
            for (size_t i = 0; i < t.forceAt.size(); ++i)
                EXPECT_NEAR(a.forceAt[i], t.forceAt[i], 0.01 * t.bodyWeight) << i;
            EXPECT_NEAR(a.peakForce, t.peakForce, 0.005 * t.peakForce);
        }
    }
}

// A press from a still baseline of 100 N rising by 10 N a millisecond: its RFD and impulses
// follow by hand at any rate.
TEST(AnyRate, AForceTestsFiguresAreInMillisecondsAndNewtonSeconds)
{
    for (double rate : kRates) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        ForceTrace t;
        t.timebase = Timebase(rate);
        const int32_t rise = t.timebase.samples(500);
        for (int32_t i = 0; i < t.timebase.samples(3000); ++i) {
            const double ms = t.timebase.ms(i - rise);
            t.total.push_back(100.0 + 10.0 * std::clamp(ms, 0.0, 300.0));
        }
        const ForceAnalysis a = analyzeForceTest(t);
        EXPECT_TRUE(a.flags.empty()) << flagText(a.flags);
        const ForceEffort& e = a.whole;
        EXPECT_NEAR(t.timebase.ms(e.onset), 500.0, 1000.0 / rate);
        EXPECT_NEAR(e.timeToPeak, 300.0, 1000.0 / rate);
        EXPECT_NEAR(e.rfd50, 10000.0, 0.01);
        EXPECT_NEAR(e.rfd200, 10000.0, 0.01);
        // A sum over samples: within one sample of the rise of the integral.
        EXPECT_NEAR(e.impulse100, 0.5 * 10000.0 * 0.1 * 0.1, 10.0 * 1000.0 / rate);
    }
}

// A trace is not held to the program's 61,000 samples: a minute at 2000 Hz.
TEST(AnyRate, AMinuteAt2000HzIsAnalysedWhole)
{
    const SimulatedTrace sim =
        simulateTrace({Activity::stand(80.0, 58.0), Activity::countermovementJump(0.32),
                       Activity::stand(0.0, 1.5)},
                      at(2000.0, 11));
    ASSERT_GT(sim.trace.size(), 120000);
    const JumpAnalysis a = analyzeJump(sim.trace, AnalysisOptions{});
    EXPECT_TRUE(a.flags.empty()) << flagText(a.flags);
    EXPECT_NEAR(a.heightTakeoffVelocity, 32.0, 0.3);
    EXPECT_GT(a.phases.takeoff, 116000);
}

// Cut off in the flight, as archives are: the height from the take-off velocity, no flight-time
// height, even where the empty plate does not read zero.
TEST(RealRecordings, TrimmedInTheFlight)
{
    for (double rate : kRates)
        for (double zero : {0.0, 1.5}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, empty plate at " + std::to_string(zero));
            TraceSimOptions o = at(rate, 21);
            o.endAfterTakeoffMs = 80.0;
            o.zeroN = zero;
            const SimulatedTrace sim =
                simulateTrace({Activity::stand(72.0, 2.5), Activity::countermovementJump(0.42)}, o);
            ASSERT_EQ(sim.jumps.size(), 1u);
            const JumpAnalysis a = analyzeJump(sim.trace, AnalysisOptions{});
            ASSERT_EQ(a.flags.size(), 1u) << flagText(a.flags);
            EXPECT_EQ(a.flags[0].kind, QualityFlagKind::NoLanding);
            EXPECT_NEAR(a.heightTakeoffVelocity, 42.0, 0.3);
            EXPECT_TRUE(std::isnan(a.heightFlightTime));
        }
}

// The frame rings for tens of ms after the take-off and the landing, across the threshold both
// ways: the true flight is found, and it is not a short flight and a second take-off.
TEST(RealRecordings, RingingIsNeitherALandingNorASecondTakeoff)
{
    for (double rate : kRates)
        for (bool countermovement : {true, false}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz");
            TraceSimOptions o = at(rate, 31);
            o.ringingN = 70.0;
            o.ringingHz = 45.0;
            o.ringingMs = 12.0;
            const SimulatedTrace sim = simulateTrace(
                {Activity::stand(70.0, 2.5),
                 countermovement ? Activity::countermovementJump(0.26) : Activity::squatJump(0.26),
                 Activity::stand(0.0, 1.5)},
                o);
            ASSERT_EQ(sim.jumps.size(), 1u);
            const JumpTruth& t = sim.jumps[0];
            // The ringing does cross the threshold in the flight.
            int crossings = 0;
            for (int64_t i = t.takeoffSample + 1; i < t.landingSample; ++i)
                crossings += sim.trace(static_cast<int32_t>(i)) >= 20.0 &&
                             sim.trace(static_cast<int32_t>(i - 1)) < 20.0;
            EXPECT_GE(crossings, 1);
            const JumpAnalysis a = analyzeJump(sim.trace, jumpOptions(countermovement));
            EXPECT_TRUE(a.flags.empty()) << flagText(a.flags);
            EXPECT_NEAR(a.flightTime, t.flightTime * 1000.0, 3.0);
            EXPECT_NEAR(a.heightTakeoffVelocity, 26.0, 0.3);
        }
}

// A recording that starts on the empty plate with the step-on and ends with the step-off: the
// quiet standing after the step-on, and the jump after it; a squat jump its held squat.
TEST(RealRecordings, StepOnAndStepOff)
{
    for (double rate : kRates)
        for (bool countermovement : {true, false}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + (countermovement ? "cmj" : "sj"));
            const SimulatedTrace sim = simulateTrace(
                {Activity::empty(1.5), Activity::stand(78.0, 2.5),
                 countermovement ? Activity::countermovementJump(0.3) : Activity::squatJump(0.3),
                 Activity::stand(0.0, 2.0), Activity::stepOff(), Activity::empty(1.0)},
                at(rate, 41));
            ASSERT_EQ(sim.jumps.size(), 1u);
            const JumpTruth& t = sim.jumps[0];
            const JumpAnalysis a = analyzeJump(sim.trace, jumpOptions(countermovement));
            EXPECT_TRUE(a.flags.empty()) << flagText(a.flags);
            EXPECT_NEAR(a.bodyWeight, 78.0 * kG, 2.0);
            EXPECT_GT(sim.trace.timebase.ms(a.phases.quietStart), 1500.0);
            EXPECT_NEAR(a.heightTakeoffVelocity, 30.0, 0.3);
            EXPECT_NEAR(sim.trace.timebase.ms(a.phases.onset), sim.trace.timebase.ms(t.onsetSample),
                        10.0);
        }
    // A drop jump that ends with the step-off is weighed on the standing before it.
    Activity drop = Activity::dropJump(0.3, 200.0, 0.25);
    drop.kg = 68.0;
    const SimulatedTrace sim =
        simulateTrace({drop, Activity::stand(0.0, 2.5), Activity::stepOff(), Activity::empty(1.0)},
                      at(1200.0, 42));
    const DropJumpAnalysis a = analyzeDropJump(sim.trace, AnalysisOptions{});
    EXPECT_TRUE(a.flags.empty()) << flagText(a.flags);
    EXPECT_NEAR(a.bodyWeight, 68.0 * kG, 0.01 * 68.0 * kG);
    EXPECT_NEAR(a.heightTakeoffVelocity, 25.0, 0.5);
}

// Three jumps in one recording: each is found and given as a part, the best is the trial's,
// and the flag says how many there were. A rebound straight after a landing is not a jump.
TEST(RealRecordings, SeveralJumpsInOneRecording)
{
    const double heights[] = {0.30, 0.36, 0.27};
    for (double rate : kRates) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        std::vector<Activity> activities{Activity::stand(75.0, 2.5)};
        for (double h : heights) {
            activities.push_back(Activity::countermovementJump(h));
            activities.push_back(Activity::stand(0.0, 1.5));
        }
        const SimulatedTrace sim = simulateTrace(activities, at(rate, 51));
        ASSERT_EQ(sim.jumps.size(), 3u);
        const AnalysisResult r = analyzeTest(sim.trace, TestType::Countermovement, {});
        ASSERT_EQ(r.flags.size(), 1u) << flagText(r.flags);
        EXPECT_EQ(r.flags[0].kind, QualityFlagKind::SecondTakeoff);
        EXPECT_NE(r.flags[0].reason.find("3 jumps"), std::string::npos) << r.flags[0].reason;
        EXPECT_NE(r.flags[0].reason.find("jump 2"), std::string::npos) << r.flags[0].reason;
        ASSERT_EQ(r.parts.size(), 3u);
        EXPECT_STREQ(r.partName, "attempt");
        auto value = [](const std::vector<MetricRow>& rows, const std::string& key) {
            for (const MetricRow& m : rows)
                if (key == m.key)
                    return m.value;
            return kNotAvailable;
        };
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(value(r.parts[k], "height_takeoff_velocity_cm"), heights[k] * 100.0, 0.3)
                << k;
            EXPECT_NEAR(value(r.parts[k], "takeoff_index"), sim.jumps[k].takeoffSample,
                        sim.trace.timebase.samples(2.0))
                << k;
        }
        EXPECT_NEAR(value(r.values, "height_takeoff_velocity_cm"), 36.0, 0.3);
        EXPECT_EQ(r.alignIndex, static_cast<int32_t>(value(r.parts[1], "takeoff_index")));
    }
    // Landing and jumping again at once: one jump with a second take-off, no second jump.
    const SimulatedTrace rebound = simulateTrace(
        {Activity::stand(75.0, 2.5), Activity::hops(2, 200, 350), Activity::stand(0.0, 1.5)},
        at(1200.0, 52));
    const JumpAnalysis a = analyzeJump(rebound.trace, AnalysisOptions{});
    EXPECT_TRUE(a.jumps.empty());
    ASSERT_EQ(a.flags.size(), 1u) << flagText(a.flags);
    EXPECT_EQ(a.flags[0].kind, QualityFlagKind::SecondTakeoff);
    EXPECT_NEAR(a.heightTakeoffVelocity, rebound.jumps[0].height * 100.0, 0.3);
}

// Normal sway over a long standing spreads the force beyond 1 % of body weight; its quietest
// second does not, so the weighing is steady; the body weight is the whole standing's mean.
TEST(RealRecordings, ASwayingStandingIsSteadyWhenOneSecondOfItIs)
{
    for (double rate : kRates) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        Activity swaying = Activity::stand(75.0, 3.4);
        swaying.sway = 5.0;
        const SimulatedTrace sim = simulateTrace(
            {swaying, Activity::countermovementJump(0.3), Activity::stand(0.0, 1.5)}, at(rate, 61));
        double sum = 0.0, squares = 0.0;
        const int32_t from = sim.trace.timebase.samples(500), to = sim.trace.timebase.samples(3300);
        for (int32_t i = from; i < to; ++i)
            sum += sim.trace(i);
        for (int32_t i = from; i < to; ++i)
            squares += std::pow(sim.trace(i) - sum / (to - from), 2);
        ASSERT_GT(std::sqrt(squares / (to - from - 1)), 0.01 * 75.0 * kG); // sways beyond 1 %
        const JumpAnalysis a = analyzeJump(sim.trace, AnalysisOptions{});
        EXPECT_TRUE(a.flags.empty()) << flagText(a.flags);
        EXPECT_LT(a.bodyWeightSd, 0.01 * a.bodyWeight);
        EXPECT_NEAR(a.bodyWeight, 75.0 * kG, 0.002 * 75.0 * kG);
        EXPECT_NEAR(a.heightTakeoffVelocity, 30.0, 0.5);
    }
    // Swaying all the time, beyond 1 % in every second: unstable.
    Activity swaying = Activity::stand(75.0, 3.5);
    swaying.sway = 15.0;
    const JumpAnalysis a = analyzeJump(
        simulateTrace({swaying, Activity::countermovementJump(0.3), Activity::stand(0.0, 1.5)},
                      at(1000.0, 62))
            .trace,
        AnalysisOptions{});
    EXPECT_TRUE(hasFlag(a.flags, QualityFlagKind::UnstableWeighing)) << flagText(a.flags);
}

// The same standing weighs the same at every rate: the quiet standing ends at the same movement,
// whatever the sway, so the body weight comes from the same stretch.
TEST(RealRecordings, TheQuietStandingIsTheSameStretchAtEveryRate)
{
    for (const double sway : {1.0, 3.0, 5.0}) {
        for (const uint64_t seed : {71u, 72u, 73u}) {
            SCOPED_TRACE("sway " + std::to_string(sway) + ", seed " + std::to_string(seed));
            Activity standing = Activity::stand(75.0, 3.0);
            standing.sway = sway;
            std::vector<JumpAnalysis> byRate;
            for (const double rate : {1000.0, 2000.0, 4000.0})
                byRate.push_back(
                    analyzeJump(simulateTrace({standing, Activity::countermovementJump(0.3),
                                               Activity::stand(75.0, 1.0)},
                                              at(rate, seed))
                                    .trace,
                                AnalysisOptions{}));
            for (const JumpAnalysis& a : byRate) {
                EXPECT_GT(a.quietStanding, 2500.0);
                EXPECT_NEAR(a.quietStanding, byRate[0].quietStanding, 30.0);
                EXPECT_NEAR(a.bodyWeight, byRate[0].bodyWeight, 0.001 * byRate[0].bodyWeight);
            }
        }
    }
}

// Numbers no jump can have are withheld, with a flag that says why, wherever the result goes.
TEST(RealRecordings, ImplausibleNumbersAreWithheldWithTheirReason)
{
    auto rows = [](const ForceTrace& t, TestType type) { return analyzeTest(t, type, {}); };
    auto value = [](const AnalysisResult& r, const std::string& key) {
        for (const MetricRow& m : r.values)
            if (key == m.key)
                return m.value;
        return -1.0;
    };
    const Timebase tb(1200.0);
    // Pieces of constant force (or, with a third value, rising linearly to it), each some ms.
    auto trace = [&](std::initializer_list<std::array<double, 3>> pieces) {
        ForceTrace t;
        t.timebase = tb;
        for (const auto& [ms, force, to] : pieces)
            for (int32_t i = 0; i < tb.samples(ms); ++i)
                t.total.push_back(std::isnan(to) ? force
                                                 : force + (to - force) * i / tb.samples(ms));
        return t;
    };
    const double flat = kNotAvailable;
    struct Case
    {
        const char* what;
        ForceTrace trace;
        TestType type;
        QualityFlagKind flag;
        std::vector<const char*> withheld;
        std::vector<const char*> kept;
    } cases[] = {
        // A push of 4 body weights for 200 ms: 5.9 m/s.
        {"a take-off faster than a human's",
         trace({{1500, 700, flat}, {200, 2800, flat}, {400, 0, flat}, {1000, 700, flat}}),
         TestType::Squat,
         QualityFlagKind::ImplausibleVelocity,
         {"takeoff_velocity_m_s", "height_takeoff_velocity_cm", "rsi_modified_m_s", "peak_power_w"},
         {"height_flight_time_cm", "flight_time_ms", "body_weight_n"}},
        // The athlete was already moving when the plate was loaded: nobody stood still on it.
        {"a weighing of nobody",
         trace({{1500, 0, flat}, {300, 0, 2000}, {400, 0, flat}, {1000, 700, flat}}),
         TestType::Squat,
         QualityFlagKind::FailedWeighing,
         {"body_weight_n", "takeoff_velocity_m_s", "height_takeoff_velocity_cm", "peak_power_w"},
         {"height_flight_time_cm", "flight_time_ms"}},
        // A drop jump whose flight lasts 1.2 s: a height of 177 cm from the flight time.
        {"a drop jump's flight longer than a jump's",
         trace({{300, 0, flat}, {200, 1500, flat}, {1200, 0, flat}, {2500, 700, flat}}),
         TestType::Drop,
         QualityFlagKind::ImplausibleHeight,
         {"height_flight_time_cm", "rsi_m_s"},
         {"contact_time_ms", "flight_time_ms"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AnalysisResult r = rows(c.trace, c.type);
        EXPECT_TRUE(hasFlag(r.flags, c.flag)) << flagText(r.flags);
        for (const QualityFlag& f : r.flags)
            EXPECT_EQ(f.reason.find('\n'), std::string::npos);
        for (const char* key : c.withheld)
            EXPECT_TRUE(std::isnan(value(r, key))) << key << " = " << value(r, key);
        for (const char* key : c.kept)
            EXPECT_TRUE(std::isfinite(value(r, key))) << key;
    }
}

} // namespace

namespace {

// The onset rules users compare with other systems by: they move the onset, time to take-off
// and RSI modified, never the heights, and each result says which rule made it.
TEST(JumpOnsetRules, MoveTheTimesNotTheHeights)
{
    for (double rate : {1000.0, 2000.0})
        for (double unloadMs : {0.0, 40.0}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, unloading " + std::to_string(unloadMs));
            Activity jump = Activity::countermovementJump(0.32);
            jump.unloadMs = unloadMs;
            const SimulatedTrace sim = simulateTrace(
                {Activity::stand(74.0, 2.5), jump, Activity::stand(0.0, 1.5)}, at(rate, 71));
            const Timebase& tb = sim.trace.timebase;
            AnalysisOptions o;
            const JumpAnalysis fitted = analyzeJump(sim.trace, o);
            o.jumpOnset = JumpOnsetRule::Threshold;
            const JumpAnalysis threshold = analyzeJump(sim.trace, o);
            o.jumpOnset = JumpOnsetRule::Before30;
            const JumpAnalysis before30 = analyzeJump(sim.trace, o);
            for (const JumpAnalysis* a : {&threshold, &before30}) {
                EXPECT_EQ(a->heightTakeoffVelocity, fitted.heightTakeoffVelocity);
                EXPECT_EQ(a->depth, fitted.depth);
                EXPECT_DOUBLE_EQ(a->timeToTakeoff, tb.ms(a->phases.takeoff - a->phases.onset));
                EXPECT_DOUBLE_EQ(a->rsiModified,
                                 a->heightTakeoffVelocity / 100.0 / (a->timeToTakeoff / 1000.0));
            }
            // The fitted onset goes back to where the force began to leave body weight.
            EXPECT_LE(fitted.phases.onset, threshold.phases.onset);
            EXPECT_EQ(before30.phases.onset, threshold.phases.onset - tb.samples(30));
            EXPECT_NEAR(tb.ms(fitted.phases.onset), tb.ms(sim.jumps[0].onsetSample), 10.0);

            const AnalysisResult r = analyzeTest(sim.trace, TestType::Countermovement, o);
            EXPECT_NE(r.method.settingsText().find("jump_onset=threshold-30ms"), std::string::npos)
                << r.method.settingsText();
            EXPECT_NE(r.method.description.find("Owen"), std::string::npos);
        }
    EXPECT_EQ(jumpOnsetRuleFromName("threshold"), JumpOnsetRule::Threshold);
    EXPECT_EQ(jumpOnsetRuleFromName("median"), std::nullopt);
}

} // namespace
