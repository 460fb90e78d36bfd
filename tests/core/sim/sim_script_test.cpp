/*
 * Feeds short text scripts to parseSimScript and checks the step list or the error that comes
 * back. The returned SimScript carries the whole result: ok tells whether the text was accepted,
 * steps holds the activities in script order with heights in metres and durations in seconds, and
 * error holds the message of a refusal. Two tests read good scripts field by field; the last runs
 * through bad ones and expects a message from each.
 */
#include "core/sim/sim_script.h"

#include <gtest/gtest.h>

namespace {

TEST(SimScript, ReadsEveryStep)
{
    // Commas, semicolons and line ends all separate steps. The comma before the last line end adds
    // no empty step, which is why the count below is 13.
    const SimScript s = parseSimScript(
        "empty 3 s, weight 25 kg 3s; stand 75kg 4 s\n"
        "Countermovement Jump 0.30 m # the first jump\n"
        "stand 3 s, cmj 25 cm, squat jump 0.2m, sj 30cm, repetitions 800 N 1000N 900,\n"
        "step off, stepoff, empty 250 ms, unplug");
    ASSERT_TRUE(s.ok) << s.error;
    // The checks below index up to steps[12], so a shorter list has to stop the test here.
    ASSERT_EQ(s.steps.size(), 13u);
    EXPECT_EQ(s.steps[0].kind, ActivityKind::Empty);
    EXPECT_EQ(s.steps[0].seconds, 3.0);
    EXPECT_EQ(s.steps[1].kind, ActivityKind::Weight);
    EXPECT_EQ(s.steps[1].kg, 25.0);
    EXPECT_EQ(s.steps[2].kind, ActivityKind::Stand);
    EXPECT_EQ(s.steps[2].kg, 75.0);
    EXPECT_EQ(s.steps[2].seconds, 4.0);
    EXPECT_EQ(s.steps[3].kind, ActivityKind::CountermovementJump);
    EXPECT_DOUBLE_EQ(s.steps[3].height, 0.30);
    EXPECT_EQ(s.steps[4].kg, 0.0); // keeps the last mass
    // 25 cm is scaled to metres, so the comparison allows a few units of rounding.
    EXPECT_DOUBLE_EQ(s.steps[5].height, 0.25);
    EXPECT_EQ(s.steps[6].kind, ActivityKind::SquatJump);
    EXPECT_DOUBLE_EQ(s.steps[7].height, 0.30);
    EXPECT_EQ(s.steps[8].kind, ActivityKind::Repetitions);
    // The last peak has no unit and still counts as newtons.
    EXPECT_EQ(s.steps[8].peaks, (std::vector<double>{800, 1000, 900}));
    EXPECT_EQ(s.steps[9].kind, ActivityKind::StepOff);
    EXPECT_EQ(s.steps[10].kind, ActivityKind::StepOff);
    EXPECT_DOUBLE_EQ(s.steps[11].seconds, 0.25);
    EXPECT_EQ(s.steps[12].kind, ActivityKind::Unplug);
}

TEST(SimScript, ReadsTheTestBatterysSteps)
{
    const SimScript s =
        parseSimScript("cmj 30 cm smooth 40 ms, sj 25 cm dip 1 cm\n"
                       "drop jump 0.40 m contact 200 ms rebound 30 cm, dj 30 cm contact 180ms\n"
                       "hops 10 contact 180 ms flight 350 ms\n"
                       "isometric pull 2500 N rise 8000 N/s hold 3 s, pull 2000N rise 5000N/s");
    ASSERT_TRUE(s.ok) << s.error;
    ASSERT_EQ(s.steps.size(), 7u);
    EXPECT_DOUBLE_EQ(s.steps[0].unloadMs, 40.0);
    EXPECT_DOUBLE_EQ(s.steps[1].dipM, 0.01);
    EXPECT_EQ(s.steps[2].kind, ActivityKind::DropJump);
    EXPECT_DOUBLE_EQ(s.steps[2].height, 0.40);
    EXPECT_DOUBLE_EQ(s.steps[2].contactMs, 200.0);
    EXPECT_DOUBLE_EQ(s.steps[2].reboundHeight, 0.30);
    // This drop jump names no rebound and gets 0.25 m, not the 0.30 m of the step before it: an
    // omitted rebound is not carried over.
    EXPECT_DOUBLE_EQ(s.steps[3].reboundHeight, 0.25);
    EXPECT_EQ(s.steps[4].kind, ActivityKind::Hops);
    EXPECT_EQ(s.steps[4].count, 10);
    EXPECT_DOUBLE_EQ(s.steps[4].flightMs, 350.0);
    EXPECT_EQ(s.steps[5].kind, ActivityKind::IsometricPull);
    EXPECT_DOUBLE_EQ(s.steps[5].peakN, 2500.0);
    EXPECT_DOUBLE_EQ(s.steps[5].riseNPerS, 8000.0);
    EXPECT_DOUBLE_EQ(s.steps[5].holdSeconds, 3.0);
    EXPECT_DOUBLE_EQ(s.steps[6].holdSeconds, 3.0);
}

TEST(SimScript, RefusesWhatItCannotRun)
{
    // A value needs a unit that suits its activity, must lie in range and may not be given twice.
    // Options belong to their activity: dip is read for sj in the test above but refused here for
    // cmj.
    const char* bad[] = {
        "",
        "# only a comment",
        "dance 3 s",
        "empty",
        "empty 3",
        "empty 3 kg",
        "weight 3 s",
        "weight 25 kg",
        "stand 75 kg",
        "countermovement 0.3 m",
        "cmj 3 kg",
        "cmj 5 m",
        "cmj -0.3 m",
        "repetitions",
        "repetitions 800 kg",
        "step 3 s",
        "empty 3 s 4 s",
        "empty 1e9 s",
        "empty nan s",
        "cmj 30 cm dip 1 cm",
        "sj 30 cm smooth 1 s",
        "drop jump 0.4 m",
        "dj 0.4 m contact 5 ms",
        "hops 10 contact 180 ms",
        "hops 2.5 contact 180 ms flight 300 ms",
        "pull 2500 N hold 3 s",
        "pull 2500 N rise 8000 N",
        "dj 0.4 m contact 200 ms flight 1 s",
    };
    for (const char* text : bad) {
        const SimScript s = parseSimScript(text);
        EXPECT_FALSE(s.ok) << text;
        EXPECT_FALSE(s.error.empty()) << text;
    }
    EXPECT_NE(parseSimScript("empty 1 s\nfly 2 s").error.find("line 2"), std::string::npos);
}

} // namespace
