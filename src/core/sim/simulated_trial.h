#pragma once

// A protocol's trial recorded from the plate model in-process, as the testing panel records one:
// the plate is read live until it is as the protocol wants it (the gate), then the recording
// runs with the trial monitor looking at its samples every 20 ms and ends when the monitor says
// the movement is over (or by itself: duration, repetitions, safety limit). A power test gets
// the body mass of its quiet standing. For tests and benchmarks; not thread-safe, any thread.

#include "core/measurement/protocol.h"
#include "core/measurement/trial_monitor.h"
#include "core/sim/plate_model.h"

#include <memory>
#include <vector>

struct SimulatedTrialOptions
{
    PlateElectronics electronics;
    uint64_t seed = 1;
    double takeoffThresholdN = 20.0;
    int32_t gateLimitMs = 5000; // the gate gives up after this long
    int32_t tickMs = 20;        // how often the monitor looks
    // false: the record as it stands when the trial is over, before its end smooths and
    // computes a power test (its sampleCount set, nothing else finished).
    bool finish = true;
};

struct SimulatedTrial
{
    std::unique_ptr<TestRecord> test = std::make_unique<TestRecord>();
    bool armed = false;    // the gate opened
    bool recorded = false; // the recording kept samples
    TrialEnding ending = TrialEnding::None;
    int32_t endedAt = 0; // samples of the recording when it ended
    float monitorWeighingKg = 0.0f;
    std::vector<JumpTruth> jumps; // sample indices from the recording's first sample
};

// before: what happens on the plate before the trial is armed (run to its end); during: what
// happens once it is armed (the first replaces what stands on the plate as soon as the
// recording starts, the others follow it).
[[nodiscard]] SimulatedTrial simulateTrial(const Protocol& protocol,
                                           const std::vector<Activity>& before,
                                           const std::vector<Activity>& during,
                                           const SimulatedTrialOptions& options = {});
