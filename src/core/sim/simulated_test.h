#pragma once

// A test recorded from the plate model in-process, as the program records one: for a power
// test the body weight is measured first (a fill run of 2020 samples), then the recording waits
// for the start force, stores its samples and is finished like a real one (smoothing and
// series for a power test). Much faster than streaming through a pseudo-terminal; for tests,
// benchmarks and sample data. Not thread-safe; any thread.

#include "core/model/acq_run.h"
#include "core/model/calibration.h"
#include "core/model/test_record.h"
#include "core/sim/plate_model.h"

#include <memory>
#include <vector>

struct SimulatedTestOptions
{
    PlateElectronics electronics;
    uint64_t seed = 1;
    TestKind kind = TestKind::Power;
    AcqMode mode = AcqMode::Timed; // Timed, or Repetitions for a force test
    int32_t limit = 5000;          // samples (Timed) or repetitions
    int32_t startForce = 20;       // N
    int32_t settle = 1000;         // samples streamed before the weighing (stepping on)
    // The program's calibration of the plate; by default the model's own electronics.
    bool calibrated = true;
    Calibration calibration;
};

struct SimulatedTest
{
    std::unique_ptr<TestRecord> test = std::make_unique<TestRecord>();
    // Jumps with their sample indices counted from the recording's first sample.
    std::vector<JumpTruth> jumps;
    bool recorded = false; // the start force was reached
};

// Runs the activities until the recording ends or the model has nothing more to do.
[[nodiscard]] SimulatedTest simulateTest(const std::vector<Activity>& activities,
                                         const SimulatedTestOptions& options = {});
