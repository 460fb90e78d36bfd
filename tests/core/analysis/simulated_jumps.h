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
    double unloadMs = 0.0; // a smooth start and final unloading of this length; 0 abrupt
    double dipM = 0.0;     // squat jumps: a countermovement before the push
};

// Stepping on and the weighing take the first 3020 samples of the standing.
inline std::vector<Activity> jumpActivities(const JumpTrial& t)
{
    const double standing = (1000.0 + 2020.0 + t.quietMs) / 1000.0;
    Activity jump =
        t.countermovement ? Activity::countermovementJump(t.height) : Activity::squatJump(t.height);
    jump.unloadMs = t.unloadMs;
    jump.dipM = t.dipM;
    return {Activity::stand(t.mass, standing), jump, Activity::stand(0.0, 1.5)};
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

// Countermovement jumps of both take-offs: abrupt, and smooth with a final unloading of 25 to
// 60 ms; heights, masses, standing times and seeds spread as above.
inline std::vector<JumpTrial> takeoffJumpTrials()
{
    std::vector<JumpTrial> trials;
    for (int k = 0; k < 80; ++k) {
        JumpTrial t;
        t.height = 0.10 + 0.40 * ((k * 37) % 80) / 79.0;
        t.mass = 50.0 + 50.0 * ((k * 53) % 80) / 79.0;
        t.quietMs = 1200 + (k * 71) % 900;
        t.seed = 2000 + static_cast<uint64_t>(k);
        t.unloadMs = k % 2 == 0 ? 0.0 : 25.0 + 35.0 * ((k * 29) % 80) / 79.0;
        trials.push_back(t);
    }
    return trials;
}
