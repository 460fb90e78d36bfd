#include "analysis/jump_analysis.h"

#include "simulated_jumps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

std::string flagNames(const std::vector<QualityFlag>& flags)
{
    std::string names;
    for (const QualityFlag& f : flags)
        names += std::string(QualityFlagName(f.kind)) + ": " + f.reason + "\n";
    return names;
}

TEST(AnalyzeJump, SimulatedJumpsMatchTheTruth)
{
    double worstHeight = 0, worstTakeoff = 0, worstLanding = 0, worstDepth = 0;
    for (const JumpTrial& trial : CleanJumpTrials()) {
        const SimulatedTest sim = SimulateJump(trial);
        SCOPED_TRACE((trial.countermovement ? "countermovement " : "squat ") +
                     std::to_string(trial.height) + " m, " + std::to_string(trial.mass) +
                     " kg, seed " + std::to_string(trial.seed));
        ASSERT_EQ(sim.jumps.size(), 1u);
        const JumpTruth& truth = sim.jumps[0];
        JumpOptions options;
        options.type = trial.countermovement ? JumpType::Countermovement : JumpType::Squat;
        const JumpAnalysis a = AnalyzeJump(*sim.test, options);
        EXPECT_TRUE(a.flags.empty()) << flagNames(a.flags);
        EXPECT_NEAR(a.heightTakeoffVelocity, truth.height * 100.0, 0.5);
        EXPECT_NEAR(a.phases.takeoff, truth.takeoffSample, 2);
        EXPECT_NEAR(a.phases.landing, truth.landingSample, 2);
        EXPECT_NEAR(a.depth, truth.depth * 100.0, 1.0);
        worstHeight = std::max(worstHeight, std::abs(a.heightTakeoffVelocity - truth.height * 100));
        worstTakeoff = std::max(worstTakeoff, std::abs(double(a.phases.takeoff - truth.takeoffSample)));
        worstLanding = std::max(worstLanding, std::abs(double(a.phases.landing - truth.landingSample)));
        worstDepth = std::max(worstDepth, std::abs(a.depth - truth.depth * 100));
        std::printf("%c h %.2f/%.2f onset %d/%lld low %d/%lld to %d/%lld ld %d/%lld depth %.2f/%.2f "
                    "W %.1f sd %.2f thr %.1f\n",
                    trial.countermovement ? 'C' : 'S', a.heightTakeoffVelocity, truth.height * 100,
                    a.phases.onset, (long long)truth.onsetSample, a.phases.lowest,
                    (long long)truth.lowestSample, a.phases.takeoff,
                    (long long)truth.takeoffSample, a.phases.landing,
                    (long long)truth.landingSample, a.depth, truth.depth * 100, a.bodyWeight,
                    a.bodyWeightSd, a.takeoffThreshold);
    }
    std::printf("worst: height %.3f cm, take-off %.0f ms, landing %.0f ms, depth %.3f cm\n",
                worstHeight, worstTakeoff, worstLanding, worstDepth);
}

} // namespace
