#pragma once

// The curve graph: the force of a force test, or two quantities of a power test on two axes,
// against time, with the cursors, the steepest-rise line and the results beside (screen) or
// below (print) the graph. Draws into any DrawSurface; the caller keeps the returned scales when
// it needs them (the view, for the mouse and the online display).

#include "core/model/settings.h"
#include "core/model/test_record.h"
#include "core/render/draw_surface.h"
#include "core/render/view_state.h"

#include <vector>

struct CurveGraphInput
{
    const TestRecord* test = nullptr;
    const AppSettings* settings = nullptr;
    Quantity y1 = Quantity::F;
    Quantity y2 = Quantity::h;
    int32_t visibleStart = 0;
    int32_t visibleEnd = 0;
    int32_t cursorLeft = 0;
    int32_t cursorRight = 0;
    ReportKind reportKind = ReportKind::CurveGraph;
    std::vector<PhaseMark> phases;   // an analysis' result, drawn in green; empty unless shown
    const AxisTable* axes = nullptr; // drawn instead of the settings' axes when set
};

// The axes a graph is drawn with: the view's fitted ones, or the settings'.
inline const AxisTable& drawnAxes(const CurveGraphInput& in)
{
    return in.axes != nullptr ? *in.axes : in.settings->axes;
}

// What the drawing used: logical units per sample (x) and per unit of each quantity.
struct CurveGraphLayout
{
    double xScale = 0.0;
    double y1Scale = 0.0;
    double y2Scale = 0.0;
    double forceScale = 0.0;
    Quantity y2 = Quantity::h; // y2 as drawn: a force test shows F on both axes
};

// The inputs of a view state.
CurveGraphInput curveGraphInput(const ViewState& view, const TestRecord& test,
                                const AppSettings& settings);
// Keeps a screen drawing's layout in the view state.
void keepLayout(ViewState& view, const CurveGraphLayout& layout);

// The scales, computed without drawing.
CurveGraphLayout layoutCurveGraph(const SurfaceRect& rect, const CurveGraphInput& in);
// Draws the graph with its layout; the screen and the page differ only in sizes and places.
CurveGraphLayout drawCurveGraph(DrawSurface& surface, const SurfaceRect& rect,
                                const CurveGraphInput& in);
