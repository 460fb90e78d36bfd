#pragma once

// How a run of the plate is set up and opened: a test's recording, the live check, the body
// weighing, the calibration and the testing day's arming all fill their run this one way, so no
// field is left from the run before and the offset, which comes from a configuration file
// anyone can edit, is held to the int32 range.
//
// Threads: UI thread, while the run is not attached to an open link.

#include "core/model/acq_run.h"
#include "core/model/app_state.h"

#include <cstdint>
#include <functional>

class DeviceLink;

struct PlateRunSetup
{
    AcqMode mode = AcqMode::Fill;
    int32_t limit = 0;         // samples (Fill, Timed) or repetitions (Repetitions)
    int32_t* buffer = nullptr; // outlives the run
    int32_t bufferCells = 0;
    // Below the offset a reading is 0; the live check shows the drift below it instead.
    bool clampNegative = true;
    double offset = 0.0;       // raw counts
    bool waitForStart = false; // wait until the force reaches startForce
    int32_t startForce = 0;    // N
    int32_t preTrigger = 0;    // readings before the start force kept (a trigger's buffer)
};

void preparePlateRun(AcqRun& run, const PlateRunSetup& setup);

// The live force of the plate into the state's check buffer, below the offset too: the check's
// display and the testing day's arming read its first cell.
[[nodiscard]] PlateRunSetup liveForceRun(AppState& state);

// preparePlateRun, then the link opened for the run; false when the plate cannot be opened (the
// caller tells the operator "Error in communication").
[[nodiscard]] bool openPlateRun(DeviceLink& link, AcqRun& run, const PlateRunSetup& setup,
                                std::function<void()> whenDone = {});
