#include "gui/features/curve_view.h"

#include "core/render/curve_view_controls.h"
#include "gui/features/graph_repaint.h"
#include "gui/toolkit/dialog_bar_host.h"
#include "gui/resources/resource_ids.h"

#include <string>
#include <vector>

bool CurveView::onCommand(int id)
{
    ViewState& view = ctx_.view;
    TestRecord& test = ctx_.state.test;
    AppSettings& settings = ctx_.state.settings;
    DialogBarHost& bars = ctx_.host.bars();
    Repaint repaint = Repaint::None;
    switch (id) {
    case cmd::CurveGraph:
        if (view.reportKind == ReportKind::CurveGraph)
            return true;
        openCurveGraph(view, test, settings);
        if (ctx_.host.switchReport(ReportKind::CurveGraph, bar::Curve))
            showCurveBar();
        return true;
    case bar::Y1Combo:
        repaint = chooseY1(view, settings, bars.getBarComboSelection(bar::Y1Combo));
        break;
    case bar::Y2Combo:
        repaint = chooseY2(view, settings, bars.getBarComboSelection(bar::Y2Combo));
        break;
    case bar::XlLeft:
        repaint = moveLeftCursorLeft(view);
        break;
    case bar::XlRight:
        repaint = moveLeftCursorRight(view);
        break;
    case bar::XrLeft:
        repaint = moveRightCursorLeft(view);
        break;
    case bar::XrRight:
        repaint = moveRightCursorRight(view);
        break;
    case bar::Zoom:
        repaint = zoom(view);
        break;
    case bar::WholeGraph:
        repaint = wholeGraph(view, test);
        break;
    case bar::RecalculateCorrected:
        repaint = recalculate(view, test, true);
        break;
    case bar::Recalculate:
        repaint = recalculate(view, test, false);
        break;
    case bar::Results:
        repaint = showResults(view, test, bars.barItemText(bar::GInterval).toStdString());
        break;
    default:
        return false;
    }
    repaintView(ctx_.host, repaint);
    return true;
}

bool CurveView::onMousePress(int x, int y, Qt::MouseButton button)
{
    if (ctx_.view.reportKind != ReportKind::CurveGraph ||
        (button != Qt::LeftButton && button != Qt::RightButton))
        return false;
    repaintView(ctx_.host, clickCursor(ctx_.view, x, y, button == Qt::LeftButton));
    return true;
}

void CurveView::showCurveBar()
{
    // Quantities selected for a power test; a force test shows F only, so the choices go.
    static const std::vector<std::string> quantities{"F (N)", "a (m/s2)", "v (m/s)", "h (m)",
                                                     "P (W)"};
    DialogBarHost& bars = ctx_.host.bars();
    if (ctx_.state.test.kind == TestKind::Power) {
        bars.fillBarCombo(bar::Y1Combo, static_cast<int>(ctx_.view.y1), quantities);
        bars.fillBarCombo(bar::Y2Combo, static_cast<int>(ctx_.view.y2), quantities);
    } else {
        bars.fillBarCombo(bar::Y1Combo, -1, quantities);
        bars.fillBarCombo(bar::Y2Combo, -1, quantities);
        for (int id : {bar::Y1Combo, bar::Y1Label, bar::Y2Label, bar::Y2Combo})
            bars.showBarItem(id, false);
    }
    bars.setBarItemText(bar::GInterval, QString::number(10));
}
