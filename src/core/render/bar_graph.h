#pragma once

// The repetition bar graph: the peak and mean bar of every repetition, the selected pair in red
// with its two forces as text. Draws into any DrawSurface and returns its scale and the bars'
// rectangles, which the view keeps for hit testing.

#include "core/model/settings.h"
#include "core/model/test_record.h"
#include "core/render/draw_surface.h"
#include "core/render/view_state.h"

#include <array>

struct BarGraphInput
{
    const TestRecord* test = nullptr;
    const AppSettings* settings = nullptr;
    int32_t selectedRepetition = 0;
    int32_t shownRepetitions = 0; // the repetitions a running test has shown so far
    ReportKind reportKind = ReportKind::BarGraph;
};

struct BarGraphLayout
{
    double xScale = 0.0; // logical units per repetition slot
    double barScale = 0.0;
    int32_t barCount = 0;
    std::array<SurfaceRect, kMaxRepetitions> barRects{};
};

BarGraphInput barGraphInput(const ViewState& view, const TestRecord& test,
                            const AppSettings& settings);
void keepLayout(ViewState& view, const BarGraphLayout& layout);

BarGraphLayout drawBarGraph(DrawSurface& surface, const SurfaceRect& rect, const BarGraphInput& in);
