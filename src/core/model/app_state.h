#pragma once

// Everything the program keeps from start to exit. Functions take the records they work on as
// arguments; only the application reaches them through appState().

#include "core/model/acq_run.h"
#include "core/model/calibration.h"
#include "core/model/settings.h"
#include "core/model/subject.h"
#include "core/model/test_record.h"

#include <array>
#include <cstdint>

inline constexpr int32_t kCalibrationBufferCells = 100;
inline constexpr int32_t kCheckBufferCells = 10;

// Everything the program keeps from start to exit. Large (about 750 kB): allocate it once.
struct AppState
{
    AppSettings settings;
    Calibration calibration; // the current calibration of the plate
    SubjectInfo subject;
    TestRecord test;

    AcqRun calibrationRun;
    AcqRun checkRun;
    AcqRun testRun;
    AcqRun bodyWeightRun;
    std::array<int32_t, kCalibrationBufferCells> calibrationBuffer{};
    std::array<int32_t, kCheckBufferCells> checkBuffer{};

    // Values measured by the calibration dialog, in force once confirmed.
    float measuredOffset = 100.0f;
    float measuredGain = 1.0f;
};

// The one instance of the running program. Tests build their own records instead.
AppState& appState();
