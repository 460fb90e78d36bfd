#pragma once

// The force of a recording at its own rate (another plate's export) against time: the total,
// and each plate beside it where there are two, with the phases its analysis found marked and
// named. One drawing for the screen, the printed page and pictures.

#include "core/analysis/phase_mark.h"
#include "core/model/force_trace.h"
#include "core/render/draw_surface.h"

#include <string>
#include <vector>

struct TraceGraphInput
{
    const ForceTrace* trace = nullptr;
    std::string title;             // UTF-8: the file, its rate and plates
    std::string subtitle;          // UTF-8: how it was read
    std::vector<PhaseMark> phases; // indices at the trace's rate
};

struct TraceGraphLayout
{
    SurfaceRect plot;
    double timeMin = 0.0; // s on the recording's clock, at the plot's left edge
    double timeMax = 1.0;
    double forceMin = 0.0; // N, at its bottom edge
    double forceMax = 1.0;
};

// The colours of the total and of the left and right plates.
inline constexpr Rgb kTraceTotalColour{0, 60, 170};
inline constexpr Rgb kTraceLeftColour{210, 60, 0};
inline constexpr Rgb kTraceRightColour{150, 0, 150};
inline constexpr Rgb kTracePhaseColour{0, 150, 0};

TraceGraphLayout drawTraceGraph(DrawSurface& surface, const TraceGraphInput& input,
                                const SurfaceRect& area);
