/*
 * Chooses which graph to paint from the report kind and reports where it was placed. Drawing only
 * reads the view state; the positions reach it when the returned layout is passed to keepLayout.
 */
#include "core/render/view_drawing.h"

#include "core/render/cursor_panel.h"
#include "core/render/subject_band.h"

ViewLayout drawView(DrawSurface& surface, const ViewContents& c)
{
    // View, test and settings must be set on every call, while the subject is read only once test
    // data is present.
    const ViewState& view = *c.view;
    const TestRecord& test = *c.test;
    const AppSettings& settings = *c.settings;
    ViewLayout layout;
    if (test.dataPresent)
        drawSubjectBand(surface, kSubjectBandRect, *c.subject, test.startTime);
    const auto curve = [&] {
        // Only the graph actually drawn fills its layout; the other stays empty.
        layout.curve = drawCurveGraph(surface, kGraphRect, curveGraphInput(view, test, settings));
    };
    const auto bars = [&] {
        layout.bars = drawBarGraph(surface, kGraphRect, barGraphInput(view, test, settings));
    };
    switch (view.reportKind) {
    case ReportKind::CurveGraph:
        drawCursorPanel(surface, kPanelRect, curveGraphInput(view, test, settings));
        curve();
        break;
    case ReportKind::ForceRunning:
        // A running force test shows bars when counting repetitions, otherwise the live curve.
        if (settings.repetitionMode == RepetitionMode::Repetitions)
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
    // Calls the overload for that graph's own layout. A graph that was not drawn is passed over.
    if (layout.curve)
        keepLayout(view, *layout.curve);
    if (layout.bars)
        keepLayout(view, *layout.bars);
}
