#include "core/sim/sim_script.h"

#include <gtest/gtest.h>

namespace {

TEST(SimScript, ReadsEveryStep)
{
    const SimScript s = parseSimScript(
        "empty 3 s, weight 25 kg 3s; stand 75kg 4 s\n"
        "Countermovement Jump 0.30 m # the first jump\n"
        "stand 3 s, cmj 25 cm, squat jump 0.2m, sj 30cm, repetitions 800 N 1000N 900,\n"
        "step off, stepoff, empty 250 ms, unplug");
    ASSERT_TRUE(s.ok) << s.error;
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
    EXPECT_DOUBLE_EQ(s.steps[5].height, 0.25);
    EXPECT_EQ(s.steps[6].kind, ActivityKind::SquatJump);
    EXPECT_DOUBLE_EQ(s.steps[7].height, 0.30);
    EXPECT_EQ(s.steps[8].kind, ActivityKind::Repetitions);
    EXPECT_EQ(s.steps[8].peaks, (std::vector<double>{800, 1000, 900}));
    EXPECT_EQ(s.steps[9].kind, ActivityKind::StepOff);
    EXPECT_EQ(s.steps[10].kind, ActivityKind::StepOff);
    EXPECT_DOUBLE_EQ(s.steps[11].seconds, 0.25);
    EXPECT_EQ(s.steps[12].kind, ActivityKind::Unplug);
}

TEST(SimScript, RefusesWhatItCannotRun)
{
    const char* bad[] = {
        "",           "# only a comment", "dance 3 s",    "empty",       "empty 3",
        "empty 3 kg", "weight 3 s",       "weight 25 kg", "stand 75 kg", "countermovement 0.3 m",
        "cmj 3 kg",   "cmj 5 m",          "cmj -0.3 m",   "repetitions", "repetitions 800 kg",
        "step 3 s",   "empty 3 s 4 s",    "empty 1e9 s",  "empty nan s",
    };
    for (const char* text : bad) {
        const SimScript s = parseSimScript(text);
        EXPECT_FALSE(s.ok) << text;
        EXPECT_FALSE(s.error.empty()) << text;
    }
    EXPECT_NE(parseSimScript("empty 1 s\nfly 2 s").error.find("line 2"), std::string::npos);
}

} // namespace
