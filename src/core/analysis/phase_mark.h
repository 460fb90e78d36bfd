#pragma once

// A phase an analysis found, as the curve graph marks it: plain data, so a drawing takes the
// phases and never runs an analysis.

#include <cstdint>

struct PhaseMark
{
    int32_t index;     // sample
    const char* label; // short, e.g. "take-off"
};
