#pragma once

// Jumps recorded in-process from the plate model as the program records a power test, with the
// model's truth. Seeds are fixed so every run sees the same trials.

#include "core/sim/simulated_test.h"

#include <cstdint>
#include <vector>

struct JumpTrial
{
    bool countermovement = true;
    double height = 0.3;    // m
    double mass = 75.0;     // kg
    int32_t quietMs = 1500; // standing in the recording before the jump
    uint64_t seed = 1;
};

// Stepping on and the weighing take the first 3020 samples of the standing.
inline std::vector<Activity> jumpActivities(const JumpTrial& t)
{
    const double standing = (1000.0 + 2020.0 + t.quietMs) / 1000.0;
    return {Activity::stand(t.mass, standing),
            t.countermovement ? Activity::countermovementJump(t.height)
                              : Activity::squatJump(t.height),
            Activity::stand(0.0, 1.5)};
}

inline SimulatedTest simulateJump(const JumpTrial& t, double noise = 0.8)
{
    SimulatedTestOptions options;
    options.seed = t.seed;
    options.electronics.noise = noise;
    options.limit = 10000;
    return simulateTest(jumpActivities(t), options);
}

// 60 jumps of each kind over a spread of heights, masses and quiet standing times.
inline std::vector<JumpTrial> cleanJumpTrials()
{
    std::vector<JumpTrial> trials;
    for (int k = 0; k < 120; ++k) {
        JumpTrial t;
        t.countermovement = k % 2 == 0;
        t.height = 0.10 + 0.40 * ((k * 37) % 120) / 119.0;
        t.mass = 50.0 + 50.0 * ((k * 53) % 120) / 119.0;
        t.quietMs = 1200 + (k * 71) % 900;
        t.seed = 1000 + static_cast<uint64_t>(k);
        trials.push_back(t);
    }
    return trials;
}
