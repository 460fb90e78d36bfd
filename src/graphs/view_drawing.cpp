/*
 * Draws the parts that belong to the current report and returns the layouts of the graphs drawn.
 * The view is only read while drawing; the caller stores the result afterwards with keepLayout.
 */
#include "graphs/view_drawing.h"

#include "graphs/cursor_panel.h"
#include "reports/subject_band.h"

ViewLayout DrawView(DrawSurface& surface, const ViewContents& c)
{
    const ViewState& view = *c.view;
    const TestRecord& test = *c.test;
    const AppSettings& settings = *c.settings;
    ViewLayout layout;
    // Only the subject band depends on data being present; the graphs are called either way.
    if (test.dataPresent)
        DrawSubjectBand(surface, kSubjectBandRect, *c.subject, test.startTime);
    const auto curve = [&] {
        layout.curve = DrawCurveGraph(surface, kGraphRect, curveGraphInput(view, test, settings));
    };
    const auto bars = [&] {
        layout.bars = DrawBarGraph(surface, kGraphRect, barGraphInput(view, test, settings));
    };
    switch (view.reportKind) {
    case ReportKind::CurveGraph:
        DrawCursorPanel(surface, kPanelRect, curveGraphInput(view, test, settings));
        curve();
        break;
    case ReportKind::ForceRunning:
        // Repetition mode 1 shows bars while a force test runs; other modes show the curve.
        if (settings.repetitionMode == 1)
            bars();
        else
            curve();
        break;
    case ReportKind::PowerRunning:
        curve();
        break;
    case ReportKind::BarGraph:
        bars();
        break;
    // No graph here: the layout stays empty.
    case ReportKind::None:
    case ReportKind::Digital:
    case ReportKind::Summary:
    case ReportKind::HCalcul:
    case ReportKind::DigitalRepetition:
    case ReportKind::JumpAnalysis:
    case ReportKind::ForceAnalysis:
        break;
    }
    return layout;
}

void keepLayout(ViewState& view, const ViewLayout& layout)
{
    // A graph that was not drawn has no layout, so the view keeps its previous scales.
    if (layout.curve)
        keepLayout(view, *layout.curve);
    if (layout.bars)
        keepLayout(view, *layout.bars);
}
