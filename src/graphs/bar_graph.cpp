/*
 * Collects the bar graph's input from view, test and settings, and copies a drawing's layout back
 * into the view.
 */
#include "graphs/bar_graph.h"

BarGraphInput barGraphInput(const ViewState& view, const TestRecord& test,
                            const AppSettings& settings)
{
    BarGraphInput in;
    // Pointers, not copies: test and settings must outlive the returned input.
    in.test = &test;
    in.settings = &settings;
    in.selectedRepetition = view.selectedRepetition;
    in.shownRepetitions = view.shownRepetitions;
    in.reportKind = view.reportKind;
    return in;
}

void keepLayout(ViewState& view, const BarGraphLayout& layout)
{
    view.barScale = layout.barScale;
    view.barRects = layout.barRects;
}

// Placeholder until the graph is drawn.
BarGraphLayout DrawBarGraph(DrawSurface&, const SurfaceRect&, const BarGraphInput&)
{
    return {};
}
