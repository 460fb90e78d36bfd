// Traces of other plates from the plate model, at any sample rate, held against their truth.

#include "core/sim/simulated_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kG = 9.81;

TraceSimOptions noiseless(double rate)
{
    TraceSimOptions o;
    o.rateHz = rate;
    o.noiseN = 0.0;
    return o;
}

// The velocity at the take-off from the net force since `from`, where the body is at rest.
double velocityAt(const ForceTrace& t, int64_t from, int64_t takeoff, double mass)
{
    double v = 0.0;
    for (int64_t i = from; i < takeoff; ++i)
        v += t.timebase.perSample(t(static_cast<int32_t>(i)) / mass - kG);
    return v;
}

TEST(SimulatedTrace, EveryJumpHoldsToItsTruthAtEveryRate)
{
    for (double rate : {1000.0, 1200.0, 2000.0}) {
        for (bool countermovement : {true, false}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + (countermovement ? "cmj" : "sj"));
            Activity jump =
                countermovement ? Activity::countermovementJump(0.3) : Activity::squatJump(0.3);
            const SimulatedTrace sim = simulateTrace(
                {Activity::empty(0.5), Activity::stand(70.0, 2.0), jump, Activity::stand(0.0, 1.0)},
                noiseless(rate));
            ASSERT_EQ(sim.jumps.size(), 1u);
            const JumpTruth& truth = sim.jumps[0];
            EXPECT_EQ(truth.rateHz, rate);
            EXPECT_EQ(sim.trace.rateHz(), rate);
            // The step-on is in the trace: it starts on the empty plate.
            EXPECT_EQ(sim.trace(0), 0.0);
            EXPECT_NEAR(sim.trace.timebase.ms(truth.startSample), 2500.0, 1000.0 / rate);
            EXPECT_NEAR(velocityAt(sim.trace, truth.startSample - 100, truth.takeoffSample, 70.0),
                        truth.takeoffVelocity, 0.002);
            EXPECT_NEAR(sim.trace.timebase.ms(truth.landingSample - truth.takeoffSample),
                        truth.flightTime * 1000.0, 1e-9);
            for (int64_t i = truth.takeoffSample; i < truth.landingSample; ++i)
                ASSERT_EQ(sim.trace(static_cast<int32_t>(i)), 0.0) << i;
            EXPECT_GT(sim.trace(static_cast<int32_t>(truth.landingSample)), 0.0);
        }
    }
}

TEST(SimulatedTrace, ReactiveAndIsometricTruthsAtEveryRate)
{
    for (double rate : {1000.0, 1200.0, 2000.0}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        Activity drop = Activity::dropJump(0.4, 200, 0.3);
        drop.kg = 70;
        const SimulatedTrace d = simulateTrace({drop, Activity::stand(0.0, 2.0)}, noiseless(rate));
        ASSERT_EQ(d.jumps.size(), 1u);
        EXPECT_NEAR(d.trace.timebase.ms(d.jumps[0].takeoffSample - d.jumps[0].contactSample), 200.0,
                    1000.0 / rate);
        EXPECT_EQ(d.trace(static_cast<int32_t>(d.jumps[0].contactSample) - 1), 0.0);
        EXPECT_GT(d.trace(static_cast<int32_t>(d.jumps[0].contactSample)), 0.0);

        const SimulatedTrace h = simulateTrace(
            {Activity::stand(70.0, 1.5), Activity::hops(3, 180, 350), Activity::stand(0.0, 1.0)},
            noiseless(rate));
        ASSERT_EQ(h.jumps.size(), 3u);
        for (const JumpTruth& hop : h.jumps)
            EXPECT_NEAR(h.trace.timebase.ms(hop.landingSample - hop.takeoffSample), 350.0,
                        1000.0 / rate);

        const SimulatedTrace p =
            simulateTrace({Activity::stand(70.0, 2.0), Activity::isometricPull(2000, 8000, 2.0)},
                          noiseless(rate));
        ASSERT_EQ(p.jumps.size(), 1u);
        const auto at100 = p.jumps[0].onsetSample + p.trace.timebase.samples(100);
        EXPECT_NEAR(p.trace(static_cast<int32_t>(at100)), p.jumps[0].forceAt[2], 1e-9);
    }
}

TEST(SimulatedTrace, TheShapesOfRealRecordings)
{
    const std::vector<Activity> cmj{Activity::stand(75.0, 2.0), Activity::countermovementJump(0.3),
                                    Activity::stand(0.0, 1.0)};
    TraceSimOptions o = noiseless(1200.0);
    // Trimmed in the flight.
    o.endAfterTakeoffMs = 150.0;
    SimulatedTrace trimmed = simulateTrace(cmj, o);
    ASSERT_EQ(trimmed.jumps.size(), 1u);
    EXPECT_EQ(trimmed.trace.size(), trimmed.jumps[0].takeoffSample + 180);

    // The frame rings after the take-off: around zero, both ways, and dies out.
    o = noiseless(2000.0);
    o.ringingN = 100.0;
    o.ringingHz = 50.0;
    const SimulatedTrace ringing = simulateTrace(cmj, o);
    const auto takeoff = static_cast<int32_t>(ringing.jumps[0].takeoffSample);
    double lowest = 0.0, highest = 0.0;
    for (int32_t i = takeoff; i < takeoff + 60; ++i) {
        lowest = std::min(lowest, ringing.trace(i));
        highest = std::max(highest, ringing.trace(i));
    }
    EXPECT_LT(lowest, -20.0);
    EXPECT_GT(highest, 50.0);
    EXPECT_LT(std::abs(ringing.trace(takeoff + 300)), 1.0);

    // Sway: a standing that sways four times as much.
    auto standingSd = [](const ForceTrace& t, int32_t from, int32_t to) {
        double sum = 0.0, squares = 0.0;
        for (int32_t i = from; i < to; ++i)
            sum += t(i);
        const double mean = sum / (to - from);
        for (int32_t i = from; i < to; ++i)
            squares += (t(i) - mean) * (t(i) - mean);
        return std::sqrt(squares / (to - from - 1));
    };
    Activity swaying = Activity::stand(75.0, 4.0);
    swaying.sway = 4.0;
    const double usual =
        standingSd(simulateTrace({Activity::stand(75.0, 4.0)}, noiseless(1000)).trace, 500, 4000);
    const double more = standingSd(simulateTrace({swaying}, noiseless(1000)).trace, 500, 4000);
    EXPECT_NEAR(more / usual, 4.0, 0.01);

    // Two plates whose sum is the total, an offset of the empty plate and a resolution.
    o = TraceSimOptions{};
    o.twoPlates = true;
    o.leftShare = 0.45;
    o.zeroN = 3.0;
    o.resolutionN = 0.5;
    const SimulatedTrace two = simulateTrace(cmj, o);
    ASSERT_EQ(two.trace.left.size(), two.trace.total.size());
    EXPECT_EQ(traceProblem(two.trace), "");
    EXPECT_NEAR(two.trace(1000), 2 * 3.0 + 75.0 * kG, 10.0); // standing, once stepped on
    EXPECT_NEAR(two.trace.left[1000] / two.trace.right[1000], 0.45 / 0.55, 0.02);
    EXPECT_EQ(std::fmod(two.trace.left[777], 0.5), 0.0);
}

TEST(SimulatedTrace, PlainTextAsAnExportHasIt)
{
    ForceTrace t;
    t.timebase = Timebase(2000.0);
    t.total = {0.0, 712.3456, -1.5};
    EXPECT_EQ(traceText(t, false), "0.000\n712.346\n-1.500\n");
    EXPECT_EQ(traceText(t, true),
              "time (s)\tforce (N)\n0.000000\t0.000\n0.000500\t712.346\n0.001000\t-1.500\n");
    t = twoPlateTrace(Timebase(1200.0), {300.0, 301.25}, {400.0, 398.5});
    EXPECT_EQ(traceText(t, false), "left (N)\tright (N)\n300.000\t400.000\n301.250\t398.500\n");
    EXPECT_EQ(traceText(t, true), "time (s)\tleft (N)\tright (N)\n0.000000\t300.000\t400.000\n"
                                  "0.000833\t301.250\t398.500\n");
}

} // namespace
