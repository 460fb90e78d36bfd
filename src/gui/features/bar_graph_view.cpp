/*
 * Turns the bar graph commands and left clicks into changes of the shared view state: a selection
 * function picks the bar, and what it returns goes to repaintView.
 */
#include "gui/features/bar_graph_view.h"

#include "core/render/bar_selection.h"
#include "gui/features/graph_repaint.h"
#include "gui/resources/resource_ids.h"

bool BarGraphView::onCommand(int id)
{
    switch (id) {
    case cmd::BarGraph:
        if (ctx_.view.reportKind == ReportKind::BarGraph)
            return true;
        openBarGraph(ctx_.view);
        ctx_.host.switchReport(ReportKind::BarGraph, bar::BarGraph);
        return true;
    case bar::PreviousBar:
        repaintView(ctx_.host, selectPreviousBar(ctx_.view));
        return true;
    case bar::NextBar:
        repaintView(ctx_.host, selectNextBar(ctx_.view, ctx_.state.test));
        return true;
    default:
        return false;
    }
}

bool BarGraphView::onMousePress(int x, int y, Qt::MouseButton button)
{
    // Clicks in other reports are left unhandled; here a left click counts as handled whatever
    // selectBarAt returns.
    if (ctx_.view.reportKind != ReportKind::BarGraph || button != Qt::LeftButton)
        return false;
    repaintView(ctx_.host, selectBarAt(ctx_.view, ctx_.state.test, x, y));
    return true;
}
