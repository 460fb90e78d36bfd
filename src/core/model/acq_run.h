#pragma once

// One acquisition run: what the reader thread fills while a link is open.
//
// Threads: the reader thread writes done, received, count and waitingForStart and the buffer;
// the UI thread reads them on its timers and writes done to stop a run.

#include "core/model/shared_int.h"

#include <cstdint>

enum class AcqMode : int32_t
{
    Fill = 1,
    Timed = 2,
    Repetitions = 3,
    Live = 4
};

struct AcqRun
{
    int32_t portIndex = 0;   // 0..4 for "COM1".."COM5"
    bool serialOnly = false; // false: try USB first
    SharedInt done;
    SharedInt received;
    SharedInt count;
    int32_t startMode = 0; // non-zero: wait for startThreshold
    AcqMode mode = AcqMode::Fill;
    int32_t limit = 0;
    SharedInt waitingForStart;
    int32_t* buffer = nullptr; // storage owned elsewhere, outlives the run
    int32_t bufferCells = 0;   // cells behind buffer; nothing is stored at or past it
    bool clampNegative = true;
    int32_t offset = 0;
    int32_t startThreshold = 0; // N
    // Readings from before the start kept at the head of the recording, the start reading after
    // them (a trigger's pre-trigger buffer); 0: storing begins with the reading after the start.
    int32_t preTrigger = 0;
};

// The longest pre-trigger buffer: one second of the plate.
inline constexpr int32_t kMaxPreTrigger = 1000;
