/*
 * Runs the drop jump, hop, isometric and squat jump analyses on simulated recordings and compares
 * them with the values the simulation reports as true. A trial becomes a list of activities,
 * forceTest or simulateJump turns that into a SimulatedTest, and its record goes to the analysis
 * while its jumps hold the truth. Truth times are in seconds and heights in metres, against
 * milliseconds and centimetres in the analyses, so the comparisons convert. Clean trials must
 * raise no flag, and spoiled ones just the kind they were built for. The printed worst errors are
 * for reading and do not decide a result.
 */
#include "core/analysis/isometric_analysis.h"
#include "core/analysis/jump_analysis.h"
#include "core/analysis/reactive_analysis.h"

#include "simulated_jumps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

// Drop jumps, repeated hops, isometric pulls and squat jumps recorded from the plate model as the
// program records them (timed force tests, power tests for jumps), held against the model's truth.

namespace {

constexpr double kG = 9.81;

// Puts each flag on its own line, so a failed check shows which flags were raised and why. This
// needs reasons without line breaks, which the flag table's test checks on the first flag of each
// case.
std::string flagText(const std::vector<QualityFlag>& flags)
{
    std::string text;
    for (const QualityFlag& f : flags)
        text += std::string(QualityFlagName(f.kind)) + ": " + f.reason + "\n";
    return text;
}

// settle is the part of the activities, in samples of one millisecond, that passes before
// recording starts: with 3 s of standing and a settle of 1000, a pull begins near sample 2000.
// limit caps the length of the recording.
SimulatedTest forceTest(const std::vector<Activity>& activities, uint64_t seed, int32_t settle,
                        int32_t limit)
{
    SimulatedTestOptions options;
    options.kind = TestKind::Force;
    options.seed = seed;
    options.settle = settle;
    options.limit = limit;
    return simulateTest(activities, options);
}

struct DropTrial
{
    double box = 0.4;       // m
    double contactMs = 200; // ms
    double rebound = 0.3;   // m
    double mass = 75;       // kg
    uint64_t seed = 1;
};

// The mass is set on the drop itself because no standing comes before it. The standing after the
// landing gives the recording a quiet end; a trial cut short of it raises NoFinalStanding.
SimulatedTest simulateDrop(const DropTrial& t, double standAfter = 2.5)
{
    Activity drop = Activity::dropJump(t.box, t.contactMs, t.rebound);
    drop.kg = t.mass;
    std::vector<Activity> activities{drop};
    if (standAfter > 0.0)
        activities.push_back(Activity::stand(0.0, standAfter));
    return forceTest(activities, t.seed, 100, 6000);
}

TEST(analyzeDropJump, SimulatedDropsMatchTheTruth)
{
    double worstContact = 0, worstFlight = 0, worstRsi = 0, worstHeight = 0, worstTouchdown = 0;
    int count = 0;
    // Boxes, contacts and masses whose landing stays within the plate's range.
    for (double box : {0.2, 0.3, 0.4}) {
        for (double contact : {180.0, 215.0, 245.0}) {
            ++count;
            DropTrial t;
            t.box = box;
            t.contactMs = contact;
            // The factors 7 and 3 move rebound and mass out of step with the box and contact
            // loops: count 1 gives 0.30 m and 70 kg, count 2 gives 0.25 m and 60 kg.
            t.rebound = 0.15 + 0.05 * ((count * 7) % 4);
            t.mass = 55.0 + 5.0 * ((count * 3) % 5);
            t.seed = 300 + static_cast<uint64_t>(count);
            const SimulatedTest sim = simulateDrop(t);
            SCOPED_TRACE("box " + std::to_string(box) + " m, contact " + std::to_string(contact) +
                         " ms, rebound " + std::to_string(t.rebound) + " m, " +
                         std::to_string(t.mass) + " kg");
            ASSERT_EQ(sim.jumps.size(), 1u);
            const JumpTruth& truth = sim.jumps[0];
            const DropJumpAnalysis a = analyzeDropJump(*sim.test, AnalysisOptions{});
            EXPECT_TRUE(a.flags.empty()) << flagText(a.flags);
            // The index is the jump height from flight time, g * T * T / 8, over the contact time.
            // A flight of 0.5 s means 0.307 m, and with 0.2 s of contact that gives 1.53.
            const double truthRsi =
                kG * truth.flightTime * truth.flightTime / 8.0 / truth.contactTime;
            EXPECT_NEAR(a.contactTime, truth.contactTime * 1000.0, 2.0);
            EXPECT_NEAR(a.flightTime, truth.flightTime * 1000.0, 2.0);
            EXPECT_NEAR(a.rsi, truthRsi, 0.02 * truthRsi);
            EXPECT_NEAR(a.heightTakeoffVelocity, truth.height * 100.0, 0.5);
            EXPECT_NEAR(a.bodyWeight, t.mass * kG, 0.01 * t.mass * kG);
            EXPECT_NEAR(a.touchdownVelocity, truth.touchdownVelocity, 0.05);
            worstContact =
                std::max(worstContact, std::abs(a.contactTime - truth.contactTime * 1e3));
            worstFlight = std::max(worstFlight, std::abs(a.flightTime - truth.flightTime * 1e3));
            worstRsi = std::max(worstRsi, std::abs(a.rsi / truthRsi - 1.0) * 100.0);
            worstHeight =
                std::max(worstHeight, std::abs(a.heightTakeoffVelocity - truth.height * 100.0));
            worstTouchdown =
                std::max(worstTouchdown, std::abs(a.touchdownVelocity - truth.touchdownVelocity));
        }
    }
    std::printf("drop jumps, worst of %d: contact %.0f ms, flight %.0f ms, RSI %.2f %%, height "
                "(take-off velocity) %.3f cm, touch-down velocity %.3f m/s\n",
                count, worstContact, worstFlight, worstRsi, worstHeight, worstTouchdown);
}

TEST(analyzeHops, SimulatedHopsMatchTheTruth)
{
    double worstContact = 0, worstFlight = 0, worstRsi = 0;
    for (int k = 0; k < 6; ++k) {
        const double contact = 140.0 + 25.0 * k;
        const double flight = 420.0 - 30.0 * k;
        Activity hops = Activity::hops(10 + k % 3, contact, flight);
        hops.kg = 60.0 + 7.0 * k;
        const SimulatedTest sim = forceTest(
            {Activity::stand(hops.kg, 2.5), hops, Activity::stand(0.0, 1.5)}, 400 + k, 1000, 15000);
        SCOPED_TRACE("contact " + std::to_string(contact) + " ms, flight " +
                     std::to_string(flight) + " ms");
        const HopsAnalysis a = analyzeHops(*sim.test, AnalysisOptions{});
        EXPECT_TRUE(a.flags.empty()) << flagText(a.flags);
        // Hops are matched with the truth by position, so a missed or extra one has to stop the
        // test before the loop.
        ASSERT_EQ(a.hops.size(), sim.jumps.size());
        for (size_t h = 0; h < a.hops.size(); ++h) {
            const JumpTruth& truth = sim.jumps[h];
            const double truthRsi =
                kG * truth.flightTime * truth.flightTime / 8.0 / truth.contactTime;
            EXPECT_NEAR(a.hops[h].contactTime, truth.contactTime * 1000.0, 2.0) << "hop " << h + 1;
            EXPECT_NEAR(a.hops[h].flightTime, truth.flightTime * 1000.0, 2.0) << "hop " << h + 1;
            EXPECT_NEAR(a.hops[h].rsi, truthRsi, 0.02 * truthRsi) << "hop " << h + 1;
            worstContact =
                std::max(worstContact, std::abs(a.hops[h].contactTime - truth.contactTime * 1e3));
            worstFlight =
                std::max(worstFlight, std::abs(a.hops[h].flightTime - truth.flightTime * 1e3));
            worstRsi = std::max(worstRsi, std::abs(a.hops[h].rsi / truthRsi - 1.0) * 100.0);
        }
        // Both set values are in milliseconds: dividing T * T by 1e6 gives seconds squared, and
        // the 8 of the height formula makes that 8e6. The first trial has 0.216 m over 0.14 s,
        // about 1.545. The hops of a trial share these settings, so the mean of the best five has
        // to land there too.
        const double truthRsi = kG * flight * flight / 8e6 / (contact / 1000.0);
        EXPECT_NEAR(a.rsiBestMean, truthRsi, 0.02 * truthRsi);
        EXPECT_EQ(a.best.size(), 5u);
        EXPECT_NEAR(a.meanContactTime, contact, 2.0);
    }
    std::printf("hops, worst: contact %.0f ms, flight %.0f ms, RSI %.2f %%\n", worstContact,
                worstFlight, worstRsi);
}

struct PullTrial
{
    double mass = 80;   // kg
    double peak = 2500; // N
    double rise = 6000; // N/s
    double hold = 3.0;  // s
    uint64_t seed = 1;
};

SimulatedTest simulatePull(const PullTrial& t)
{
    // Of the 3000 standing samples 1000 pass before recording, leaving 2000. The hold and 1200
    // samples for what follows bring the limit to 6200 for a hold of 3 s.
    return forceTest({Activity::stand(t.mass, 3.0), Activity::isometricPull(t.peak, t.rise, t.hold),
                      Activity::stand(0.0, 1.0)},
                     t.seed, 1000, 2000 + static_cast<int32_t>(t.hold * 1000) + 1200);
}

TEST(analyzeIsometric, SimulatedPullsMatchTheTruth)
{
    double worstOnset = 0, worstForce = 0, worstPeak = 0;
    for (int k = 0; k < 12; ++k) {
        PullTrial t;
        t.mass = 55.0 + 5.0 * k;
        // The peak includes body weight, so the pull adds 1000 to 2650 N to it. The factor 5
        // shares no divisor with 12, so each rise from 3000 to 10700 N/s comes up once, in an
        // order unrelated to mass.
        t.peak = t.mass * kG + 1000.0 + 150.0 * k;
        t.rise = 3000.0 + 700.0 * ((k * 5) % 12);
        t.seed = 500 + static_cast<uint64_t>(k);
        const SimulatedTest sim = simulatePull(t);
        SCOPED_TRACE(std::to_string(t.mass) + " kg, plateau " + std::to_string(t.peak) +
                     " N, rise " + std::to_string(t.rise) + " N/s");
        ASSERT_EQ(sim.jumps.size(), 1u);
        const JumpTruth& truth = sim.jumps[0];
        const IsometricAnalysis a = analyzeIsometric(*sim.test, AnalysisOptions{});
        EXPECT_TRUE(a.flags.empty()) << flagText(a.flags);
        EXPECT_NEAR(a.onset, truth.onsetSample, 5);
        const double bw = truth.bodyWeight;
        // Errors are held against body weight rather than the force at that moment, so the bound
        // is equally wide early in the rise and on the plateau. kIsometricForceTimesMs runs
        // parallel to forceAt.
        for (size_t i = 0; i < truth.forceAt.size(); ++i)
            EXPECT_NEAR(a.forceAt[i], truth.forceAt[i], 0.01 * bw) << kIsometricForceTimesMs[i];
        EXPECT_NEAR(a.peakForce, truth.peakForce, 0.005 * truth.peakForce);
        EXPECT_NEAR(a.bodyWeight, bw, 0.005 * bw);
        worstOnset = std::max(worstOnset, std::abs(double(a.onset - truth.onsetSample)));
        for (size_t i = 0; i < truth.forceAt.size(); ++i)
            worstForce = std::max(worstForce, std::abs(a.forceAt[i] - truth.forceAt[i]) / bw * 100);
        worstPeak = std::max(worstPeak, std::abs(a.peakForce / truth.peakForce - 1.0) * 100.0);
    }
    std::printf("isometric pulls, worst: onset %.0f ms, force at the fixed times %.2f %% of body "
                "weight, peak %.3f %%\n",
                worstOnset, worstForce, worstPeak);
}

TEST(analyzeJump, SquatJumpCountermovementOfOneCentimetreIsFound)
{
    for (int k = 0; k < 10; ++k) {
        JumpTrial t;
        t.countermovement = false;
        t.height = 0.2 + 0.03 * k;
        t.mass = 55.0 + 4.0 * k;
        t.seed = 600 + static_cast<uint64_t>(k);
        // Odd trials first sink by 0.01 m, which the analysis reports as a depth of about 1.0 cm.
        // Without a dip the depth is NaN, so a caller has to test for that before using it.
        t.dipM = k % 2 == 0 ? 0.0 : 0.01;
        const SimulatedTest sim = simulateJump(t);
        SCOPED_TRACE("dip " + std::to_string(t.dipM) + " m, seed " + std::to_string(t.seed));
        AnalysisOptions options;
        options.type = JumpType::Squat;
        const JumpAnalysis a = analyzeJump(*sim.test, options);
        if (t.dipM > 0.0) {
            ASSERT_EQ(a.flags.size(), 1u) << flagText(a.flags);
            EXPECT_EQ(a.flags[0].kind, QualityFlagKind::SquatJumpCountermovement);
            EXPECT_NEAR(a.countermovementDepth, 1.0, 0.2);
        } else {
            EXPECT_TRUE(a.flags.empty()) << flagText(a.flags);
            EXPECT_TRUE(std::isnan(a.countermovementDepth));
        }
    }
}

// Each flag of the new tests comes from a trial built for it, and from no other.
struct TestFlagCase
{
    const char* what;
    QualityFlagKind expected;
    // A function rather than a finished list, so the simulations run inside the test, where the
    // trace names the case, and not while the static table is being built.
    std::function<std::vector<QualityFlag>()> flags;
};

Activity pull(double peak, double rise, double hold)
{
    return Activity::isometricPull(peak, rise, hold);
}

const TestFlagCase kTestFlagCases[] = {
    {"a drop jump with a contact of 320 ms", QualityFlagKind::LongContact,
     [] {
         DropTrial t;
         t.contactMs = 320;
         return analyzeDropJump(*simulateDrop(t).test, AnalysisOptions{}).flags;
     }},
    {"a drop jump whose feet leave the plate for 20 ms within the contact",
     QualityFlagKind::DoubleContact,
     [] {
         SimulatedTest sim = simulateDrop(DropTrial{});
         TestRecord& test = *sim.test;
         // The contact lasts 200 ms by default; emptying 20 samples within it splits one landing
         // into two contacts.
         for (int32_t i = 60; i < 80; ++i)
             test.samples[static_cast<size_t>(i)] = 0;
         return analyzeDropJump(test, AnalysisOptions{}).flags;
     }},
    {"a drop jump whose recording ends 600 ms after the landing", QualityFlagKind::NoFinalStanding,
     [] {
         SimulatedTest sim = simulateDrop(DropTrial{});
         // Lowering sampleCount cuts the recording without touching the samples, so the standing
         // behind the cut is still in the table and must not be used.
         sim.test->sampleCount = static_cast<int32_t>(sim.jumps[0].landingSample) + 600;
         return analyzeDropJump(*sim.test, AnalysisOptions{}).flags;
     }},
    {"hops whose recording ends in the last flight", QualityFlagKind::HopNotFound,
     [] {
         const SimulatedTest sim = forceTest(
             {Activity::stand(70.0, 2.5), Activity::hops(10, 180, 350), Activity::stand(0.0, 1.5)},
             9, 1000, 15000);
         // The flight is set to 350 ms, so 100 samples after the last take-off there is no landing
         // yet. sim is const, but the record behind its pointer is not.
         sim.test->sampleCount = static_cast<int32_t>(sim.jumps.back().takeoffSample) + 100;
         return analyzeHops(*sim.test, AnalysisOptions{}).flags;
     }},
    {"hops with a pause of 700 ms on the plate", QualityFlagKind::NotAHop,
     [] {
         const SimulatedTest sim = forceTest(
             {Activity::stand(70.0, 2.5), Activity::hops(5, 180, 350), Activity::stand(0.0, 0.7),
              Activity::hops(5, 180, 350), Activity::stand(0.0, 1.5)},
             9, 1000, 15000);
         return analyzeHops(*sim.test, AnalysisOptions{}).flags;
     }},
    {"a pull with a dip of 60 N before it", QualityFlagKind::PullCountermovement,
     [] {
         SimulatedTest sim = simulatePull(PullTrial{});
         const int64_t onset = sim.jumps[0].onsetSample;
         TestRecord& test = *sim.test;
         // The dip is half a sine wave over the 200 samples before the onset, 0 at its first
         // sample and near 0 at its last, so it adds no step. Dividing by 1.25 N per count turns
         // the deepest 60 N into 48 counts.
         for (int64_t i = onset - 200; i < onset; ++i)
             test.samples[static_cast<size_t>(i)] -= static_cast<int32_t>(
                 std::lround(60.0 * std::sin(M_PI * double(i - onset + 200) / 200.0) / 1.25));
         return analyzeIsometric(test, AnalysisOptions{}).flags;
     }},
    {"a pull 500 ms into the recording", QualityFlagKind::ShortQuietStanding,
     [] {
         // Standing for 1.5 s less 1000 samples of settling leaves 500 ms before the pull. The
         // temporary recording lives until the end of the full expression, long enough for the
         // analysis to read it.
         return analyzeIsometric(*forceTest({Activity::stand(80.0, 1.5), pull(2500, 6000, 3.0),
                                             Activity::stand(0.0, 1.0)},
                                            3, 1000, 5000)
                                      .test,
                                 AnalysisOptions{})
             .flags;
     }},
    {"a pull still rising when released", QualityFlagKind::NoPlateau,
     [] {
         // From 785 N to 3000 N at 1500 N/s takes about 1.5 s, but the pull is let go after 1.0 s.
         return analyzeIsometric(*forceTest({Activity::stand(80.0, 3.0), pull(3000, 1500, 1.0),
                                             Activity::stand(0.0, 1.0)},
                                            3, 1000, 4500)
                                      .test,
                                 AnalysisOptions{})
             .flags;
     }},
};

TEST(TestBattery, EachFlagHasATrialThatRaisesItAlone)
{
    for (const TestFlagCase& c : kTestFlagCases) {
        SCOPED_TRACE(c.what);
        const std::vector<QualityFlag> flags = c.flags();
        // A trial may raise its flag more than once, but a flag of another kind fails it. An empty
        // list has to stop here because flags[0] is read below.
        ASSERT_GE(flags.size(), 1u);
        for (const QualityFlag& f : flags)
            EXPECT_EQ(f.kind, c.expected) << flagText(flags);
        EXPECT_EQ(flags[0].reason.find('\n'), std::string::npos);
    }
}

// Records a fuzzer could make: nothing found is flagged, never read past the record.
TEST(TestBattery, EmptyAndTinyRecordsAreFlaggedNotRead)
{
    auto test = std::make_unique<TestRecord>();
    // The counts are an empty record, one too short for a movement, and one 1000 past the capacity
    // of the table. The same record serves for all three, with just its count changed.
    for (int32_t n : {0, 5, kMaxSamples + 1000}) {
        test->sampleCount = n;
        EXPECT_FALSE(analyzeDropJump(*test, AnalysisOptions{}).flags.empty());
        EXPECT_FALSE(analyzeHops(*test, AnalysisOptions{}).flags.empty());
        EXPECT_FALSE(analyzeIsometric(*test, AnalysisOptions{}).flags.empty());
    }
}

} // namespace
