// Protocols: the built-in ones are usable, a user's protocol is checked value by value, and a
// protocol's recording starts as its rules say.

#include "core/measurement/battery_plan.h"
#include "core/measurement/protocol.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

TEST(Protocol, EveryBuiltInProtocolAndBatteryIsUsable)
{
    const ProtocolLibrary l = builtInLibrary();
    EXPECT_GE(l.protocols.size(), 7u);
    for (const Protocol& p : l.protocols) {
        EXPECT_EQ(protocolProblem(p), "") << p.key;
        EXPECT_TRUE(p.builtIn);
    }
    for (const Battery& b : l.batteries)
        EXPECT_EQ(batteryProblem(b, l), "") << b.key;
    const Protocol* cmj = l.protocol("cmj");
    ASSERT_NE(cmj, nullptr);
    EXPECT_EQ(cmj->afterS, 1.5);
    EXPECT_EQ(cmj->safetyLimitS, 10.0);
    EXPECT_EQ(protocolSummary(*cmj), "starts on the plate, weighed standing still; ends 1.5 s "
                                     "after the landing once still; at most 10 s");
    EXPECT_EQ(protocolSummary(*l.protocol("drop-40")),
              "from a 40 cm box onto the empty plate, starts at the contact; ends 1.5 s after the "
              "landing once still; at most 10 s");
}

struct ProblemCase
{
    const char* what;
    void (*change)(Protocol&);
    const char* problem;
};

class ProtocolProblems : public ::testing::TestWithParam<ProblemCase>
{
};

TEST_P(ProtocolProblems, NameWhatIsWrong)
{
    Protocol p = *builtInLibrary().protocol("drop-40");
    p.builtIn = false;
    GetParam().change(p);
    EXPECT_EQ(protocolProblem(p), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ProtocolProblems,
    ::testing::Values(
        ProblemCase{"key with a space", [](Protocol& p) { p.key = "drop 40"; },
                    "the key 'drop 40' is not one: 1 to 32 small letters, digits, '-' or '_'"},
        ProblemCase{"empty name", [](Protocol& p) { p.name.clear(); },
                    "the name must have 1 to 80 characters"},
        ProblemCase{"drop jump from the plate", [](Protocol& p) { p.start = TrialStart::OnPlate; },
                    "a drop jump starts from a box, at the contact"},
        ProblemCase{"a jump from a box", [](Protocol& p) { p.test = TestType::Countermovement; },
                    "only a drop jump starts from a box"},
        ProblemCase{"box of 2 m", [](Protocol& p) { p.boxHeightM = 2.0; },
                    "the box height must be 0.05 to 1.5 m"},
        ProblemCase{"no time after the landing", [](Protocol& p) { p.afterS = 0.0; },
                    "the time after the movement must be 0.5 to 10 s"},
        ProblemCase{"safety limit beyond the buffer", [](Protocol& p) { p.safetyLimitS = 61.0; },
                    "the safety limit must be 1 to 60 s"},
        ProblemCase{"a safety limit that is no number",
                    [](Protocol& p) { p.safetyLimitS = std::nan(""); },
                    "the safety limit must be 1 to 60 s"},
        ProblemCase{"a drop jump by repetitions",
                    [](Protocol& p) { p.end = TrialEnd::Repetitions; },
                    "only a force test counts repetitions"},
        ProblemCase{"a force test ended by the movement",
                    [](Protocol& p) {
                        p.test = TestType::Force;
                        p.start = TrialStart::StartForce;
                    },
                    "a force test ends after its duration or its repetitions"}),
    [](const auto& info) {
        std::string name;
        for (char c : std::string(info.param.what))
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
        return name;
    });

TEST(Protocol, ARecordingStartsAsItsProtocolSays)
{
    const ProtocolLibrary l = builtInLibrary();
    const TestStart cmj = protocolTestStart(*l.protocol("cmj"), 7);
    EXPECT_EQ(cmj.kind, TestKind::Power);
    EXPECT_FALSE(cmj.waitForStart); // the athlete is on the plate already
    EXPECT_EQ(cmj.mode, AcqMode::Timed);
    EXPECT_EQ(cmj.limit, 10000); // the safety limit
    EXPECT_EQ(cmj.startTime, 7);

    const TestStart drop = protocolTestStart(*l.protocol("drop-40"), 0);
    EXPECT_EQ(drop.kind, TestKind::Force);
    EXPECT_TRUE(drop.waitForStart); // the contact
    EXPECT_EQ(drop.startForce, 20);

    const TestStart reps = protocolTestStart(*l.protocol("force-5reps"), 0);
    EXPECT_EQ(reps.mode, AcqMode::Repetitions);
    EXPECT_EQ(reps.limit, 5);
    EXPECT_EQ(protocolTestStart(*l.protocol("force-5s"), 0).limit, 5000);
}

TEST(Protocol, AUsersProtocolsAndBatteriesFollowTheBuiltInOnesAndNeverReplaceThem)
{
    ProtocolLibrary user;
    Protocol mine = *builtInLibrary().protocol("drop-40");
    mine.key = "drop-60";
    mine.name = "Drop jump 60 cm";
    mine.boxHeightM = 0.6;
    Protocol impostor = mine;
    impostor.key = "cmj"; // a built-in key
    user.protocols = {mine, impostor};
    user.batteries = {{"mine", "Mine", {{"drop-60", 3}}, false}};
    const ProtocolLibrary all = withBuiltIns(user);
    EXPECT_EQ(all.protocol("cmj")->name, "Countermovement jump");
    ASSERT_NE(all.protocol("drop-60"), nullptr);
    EXPECT_FALSE(all.protocol("drop-60")->builtIn);
    EXPECT_EQ(batteryProblem(*all.battery("mine"), all), "");
    const ProtocolLibrary back = userPart(all);
    ASSERT_EQ(back.protocols.size(), 1u);
    EXPECT_EQ(back.protocols[0].key, "drop-60");
    EXPECT_EQ(back.batteries.size(), 1u);

    Battery broken{"x", "X", {{"nothing", 1}}, false};
    EXPECT_EQ(batteryProblem(broken, all), "there is no protocol 'nothing'");
    broken.items = {{"cmj", 0}};
    EXPECT_EQ(batteryProblem(broken, all), "the trials of 'cmj' must be 1 to 20");
}

TEST(BatteryPlan, GoesThroughTheProtocolsInOrderAndSkipsWhatTheCoachSkipped)
{
    const ProtocolLibrary l = builtInLibrary();
    const Battery& b = *l.battery("jumps-pull"); // cmj 2, drop-40 1, pull 1
    BatteryProgress progress(b.items.size());
    EXPECT_EQ(nextBatteryItem(b, progress), 0u);
    EXPECT_EQ(batteryStepText(b, l, progress, 0), "Countermovement jump, trial 1 of 2");
    progress.kept[0] = 2;
    EXPECT_EQ(nextBatteryItem(b, progress), 1u);
    progress.skipped[1] = true;
    EXPECT_EQ(nextBatteryItem(b, progress), 2u);
    EXPECT_EQ(batteryStepText(b, l, progress, 2), "Isometric pull, trial 1 of 1");
    progress.kept[2] = 1;
    EXPECT_EQ(nextBatteryItem(b, progress), std::nullopt);
}
