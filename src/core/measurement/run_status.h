#pragma once

// What the status bar says while a test runs: what the test waits for, how far the recording
// has come, or which repetition is under way. UI thread, on the display timer.

#include "core/model/acq_run.h"

#include <cstdint>
#include <string>

// "Waiting for the start force of 20 N", "Recording: 3.2 s of 5 s", "Repetition 2 of 5".
// repetitionsDone: the repetitions the plate has finished.
std::string runStatusText(const AcqRun& run, int32_t repetitionsDone);
