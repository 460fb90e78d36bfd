#include "graphs/ui/curve_view.h"

#include "platform/dialog_bar_host.h"
#include "resources/resource_ids.h"

#include <string>
#include <vector>

bool CurveAnalysisView::onCommand(int id)
{
    switch (id) {
    case cmd::CurveGraph:
        if (ctx_.host.switchReport(ReportKind::CurveGraph, bar::Curve))
            showCurveBar();
        return true;
    case bar::Y1Combo:
    case bar::Y2Combo:
    case bar::XlLeft:
    case bar::XlRight:
    case bar::XrLeft:
    case bar::XrRight:
    case bar::Zoom:
    case bar::WholeGraph:
    case bar::RecalculateCorrected:
    case bar::Recalculate:
    case bar::Results:
        return true;
    default:
        return false;
    }
}

bool CurveAnalysisView::onMousePress(int, int, Qt::MouseButton)
{
    return false;
}

void CurveAnalysisView::showCurveBar()
{
    // Quantities selected for a power test; a force test shows F only, so the choices go.
    static const std::vector<std::string> quantities{"F (N)", "a (m/s2)", "v (m/s)", "h (m)",
                                                     "P (W)"};
    DialogBarHost& bars = ctx_.host.bars();
    const AppSettings& settings = ctx_.state.settings;
    if (ctx_.state.test.kind == TestKind::Power) {
        bars.FillBarCombo(bar::Y1Combo, settings.y1Quantity, quantities);
        bars.FillBarCombo(bar::Y2Combo, settings.y2Quantity, quantities);
    } else {
        bars.FillBarCombo(bar::Y1Combo, -1, quantities);
        bars.FillBarCombo(bar::Y2Combo, -1, quantities);
        for (int id : {bar::Y1Combo, bar::Y1Label, bar::Y2Label, bar::Y2Combo})
            bars.showBarItem(id, false);
    }
    bars.setBarItemText(bar::GInterval, QString::number(10));
}
