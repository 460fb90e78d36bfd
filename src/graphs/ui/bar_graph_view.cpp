/*
 * Handles the bar graph's commands and leaves mouse presses to others.
 */
#include "graphs/ui/bar_graph_view.h"

#include "resources/resource_ids.h"

bool BarGraphView::onCommand(int id)
{
    switch (id) {
    case cmd::BarGraph:
        // Resets only when coming from another report, so repeating the command keeps the selected
        // repetition and quantity.
        if (ctx_.view.reportKind != ReportKind::BarGraph) {
            ctx_.view.y1 = Quantity::F;
            ctx_.view.selectedRepetition = 0;
        }
        ctx_.host.switchReport(ReportKind::BarGraph, bar::BarGraph);
        return true;
    case bar::PreviousBar:
    case bar::NextBar:
        return true;
    default:
        return false;
    }
}

bool BarGraphView::onMousePress(int, int, Qt::MouseButton)
{
    return false;
}
