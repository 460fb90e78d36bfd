/*
 * Collects the curve graph's input from the view and writes the scales of a drawing back to it.
 */
#include "graphs/curve_graph.h"

#include "graphs/cursor_panel.h"

CurveGraphInput curveGraphInput(const ViewState& view, const TestRecord& test,
                                const AppSettings& settings)
{
    CurveGraphInput in;
    // Test and settings are only pointed to, so they must outlive the input.
    in.test = &test;
    in.settings = &settings;
    in.y1 = view.y1;
    in.y2 = view.y2;
    in.visibleStart = view.visibleStart;
    in.visibleEnd = view.visibleEnd;
    in.cursorLeft = view.cursorLeft;
    in.cursorRight = view.cursorRight;
    in.reportKind = view.reportKind;
    return in;
}

void keepLayout(ViewState& view, const CurveGraphLayout& layout)
{
    view.xScale = layout.xScale;
    view.y1Scale = layout.y1Scale;
    view.y2Scale = layout.y2Scale;
    view.forceScale = layout.forceScale;
    view.y2 = layout.y2;
}

// Placeholder until the graph is drawn.
CurveGraphLayout DrawCurveGraph(DrawSurface&, const SurfaceRect&, const CurveGraphInput& in)
{
    CurveGraphLayout layout;
    // Carried through because keepLayout writes y2 back to the view; a default value would replace
    // the current choice.
    layout.y2 = in.y2;
    return layout;
}

void DrawCursorPanel(DrawSurface&, const SurfaceRect&, const CurveGraphInput&) {}
