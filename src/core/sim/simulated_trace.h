#pragma once

// A recording of another plate made from the plate model at any sample rate: the force in N as
// that plate's software would export it (noise, an empty plate that does not read 0, a
// resolution, one plate or two), the shapes real recordings have (the frame ringing after the
// take-off and the landing, a recording cut off in the flight, stepping on and off, several
// jumps, sway: the activities and options below) and the truth of every jump, its sample
// indices at the trace's rate from its first sample. For tests, benchmarks and the plate
// simulator's text output; not thread-safe, any thread.

#include "core/model/force_trace.h"
#include "core/sim/plate_model.h"

#include <cstdint>
#include <string>
#include <vector>

struct TraceSimOptions
{
    double rateHz = 1000.0;
    uint64_t seed = 1;
    double noiseN = 1.0;      // SD of the noise of a sample (of each plate's, for two)
    double zeroN = 0.0;       // what the empty plate reads
    double resolutionN = 0.0; // the readings come in steps of this; 0: none
    // The frame rings after each take-off and landing (0: no ringing).
    double ringingN = 0.0;
    double ringingHz = 60.0;
    double ringingMs = 12.0;
    // From 0 on: the recording ends this long after the last take-off, in the flight.
    double endAfterTakeoffMs = -1.0;
    // Two plates: the left one carries this share of the force.
    bool twoPlates = false;
    double leftShare = 0.5;
    double maxSeconds = 600.0; // an activity without an end stops here
};

struct SimulatedTrace
{
    ForceTrace trace;
    std::vector<JumpTruth> jumps; // the jumps that start within the trace
};

// Runs the activities from an empty plate until the model has nothing more to do.
[[nodiscard]] SimulatedTrace simulateTrace(const std::vector<Activity>& activities,
                                           const TraceSimOptions& options = {});

// The trace as plain text, as simple exports of other plates are: one force in N a line; with a
// time column, a header line and the time in s from the first sample before the force; two
// plates as a left and a right column (with a header). Tabs between the columns, a point as the
// decimal separator, a line feed after each line.
[[nodiscard]] std::string traceText(const ForceTrace& trace, bool timeColumn);
