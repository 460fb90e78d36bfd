/*
 * Turns the curve bar's commands and mouse clicks into changes of the view state. Each action
 * returns what must be repainted, and one call at the end passes that to the host, so the actions
 * themselves do not draw. Opening the graph takes a separate path: it prepares the view, switches
 * the report and then fills the bar.
 */
#include "graphs/ui/curve_view.h"

#include "graphs/curve_analysis.h"
#include "graphs/ui/graph_repaint.h"
#include "platform/dialog_bar_host.h"
#include "resources/resource_ids.h"

#include <string>
#include <vector>

bool CurveAnalysisView::onCommand(int id)
{
    ViewState& view = ctx_.view;
    TestRecord& test = ctx_.state.test;
    AppSettings& settings = ctx_.state.settings;
    DialogBarHost& bars = ctx_.host.bars();
    Repaint repaint = Repaint::None;
    switch (id) {
    case cmd::CurveGraph:
        // Choosing the command again keeps the cursors, zoom and quantities as they are.
        if (view.reportKind == ReportKind::CurveGraph)
            return true;
        // Comes before the switch and showCurveBar, which reads the quantities from the view.
        OpenCurveGraph(view, test, settings);
        // The bar's items are filled only if the switch succeeded.
        if (ctx_.host.switchReport(ReportKind::CurveGraph, bar::Curve))
            showCurveBar();
        return true;
    case bar::Y1Combo:
        repaint = ChooseY1(view, settings, bars.GetBarComboSelection(bar::Y1Combo));
        break;
    case bar::Y2Combo:
        repaint = ChooseY2(view, settings, bars.GetBarComboSelection(bar::Y2Combo));
        break;
    case bar::XlLeft:
        repaint = MoveLeftCursorLeft(view);
        break;
    case bar::XlRight:
        repaint = MoveLeftCursorRight(view);
        break;
    case bar::XrLeft:
        repaint = MoveRightCursorLeft(view);
        break;
    case bar::XrRight:
        repaint = MoveRightCursorRight(view);
        break;
    case bar::Zoom:
        repaint = Zoom(view);
        break;
    case bar::WholeGraph:
        repaint = WholeGraph(view, test);
        break;
    case bar::RecalculateCorrected:
        repaint = Recalculate(view, test, true);
        break;
    case bar::Recalculate:
        repaint = Recalculate(view, test, false);
        break;
    case bar::Results:
        // The interval goes on as the text in the field, not as a number.
        repaint = ShowResults(view, test, bars.barItemText(bar::GInterval).toStdString());
        break;
    default:
        // Unknown ids leave here without a repaint, so another handler can take them.
        return false;
    }
    repaintView(ctx_.host, repaint);
    return true;
}

bool CurveAnalysisView::onMousePress(int x, int y, Qt::MouseButton button)
{
    // Other reports and other buttons are declined, leaving the press unhandled.
    if (ctx_.view.reportKind != ReportKind::CurveGraph ||
        (button != Qt::LeftButton && button != Qt::RightButton))
        return false;
    repaintView(ctx_.host, ClickCursor(ctx_.view, x, y, button == Qt::LeftButton));
    return true;
}

void CurveAnalysisView::showCurveBar()
{
    // Quantities selected for a power test; a force test shows F only, so the choices go.
    static const std::vector<std::string> quantities{"F (N)", "a (m/s2)", "v (m/s)", "h (m)",
                                                     "P (W)"};
    DialogBarHost& bars = ctx_.host.bars();
    // The quantity's enum value serves as the list index, so the order of the texts above must
    // match the Quantity enum.
    if (ctx_.state.test.kind == TestKind::Power) {
        bars.FillBarCombo(bar::Y1Combo, static_cast<int>(ctx_.view.y1), quantities);
        bars.FillBarCombo(bar::Y2Combo, static_cast<int>(ctx_.view.y2), quantities);
    } else {
        bars.FillBarCombo(bar::Y1Combo, -1, quantities);
        bars.FillBarCombo(bar::Y2Combo, -1, quantities);
        for (int id : {bar::Y1Combo, bar::Y1Label, bar::Y2Label, bar::Y2Combo})
            bars.showBarItem(id, false);
    }
    // Set for both kinds of test each time the graph is opened, so an interval typed earlier is
    // replaced by 10.
    bars.setBarItemText(bar::GInterval, QString::number(10));
}
