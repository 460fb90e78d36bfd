/*
 * Drives the curve analysis: commands, mouse and keys become calls that change the shared view
 * state, and the Repaint they return tells repaintView what to redraw. Opening the graph prepares
 * the state, switches the report and then fills the curve bar. A drag runs from press through
 * moves to release, joined by dragging_. The press, move and key handlers return false while
 * another report is shown.
 */
#include "gui/features/curve_view.h"

#include "core/render/curve_view_controls.h"
#include "gui/features/graph_repaint.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/dialog_bar_host.h"

#include <QWidget>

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
        // Choosing the command again leaves the open graph, its cursors and its zoom as they are.
        if (view.reportKind == ReportKind::CurveGraph)
            return true;
        openCurveGraph(view, test, settings);
        // The bar is filled only when switchReport returns true; the graph takes the focus either
        // way, so the arrow keys work at once.
        if (ctx_.host.switchReport(ReportKind::CurveGraph, bar::Curve))
            showCurveBar();
        focusGraph();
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
    case bar::Fit:
        repaint = fitAxes(view, test, settings);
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
    // After a button the arrow keys move the cursors again; a combo box keeps them for its list.
    if (id != bar::Y1Combo && id != bar::Y2Combo)
        focusGraph();
    return true;
}

void CurveView::focusGraph()
{
    if (QWidget* w = ctx_.host.widget())
        w->setFocus(Qt::OtherFocusReason);
}

bool CurveView::onMousePress(int x, int y, Qt::MouseButton button)
{
    if (ctx_.view.reportKind != ReportKind::CurveGraph ||
        (button != Qt::LeftButton && button != Qt::RightButton))
        return false;
    // Near a cursor either button grabs it and puts it under the mouse; elsewhere the button
    // sets its cursor. Either then follows the drag.
    if (grabCursor(ctx_.view, x, y)) {
        dragging_ = true;
        (void)dragCursor(ctx_.view, x);
        repaintView(ctx_.host, Repaint::Cursor);
        return true;
    }
    const Repaint repaint = clickCursor(ctx_.view, x, y, button == Qt::LeftButton);
    // A click that changes nothing starts no drag, so later moves are ignored, yet the press
    // counts as handled.
    dragging_ = repaint != Repaint::None;
    repaintView(ctx_.host, repaint);
    return true;
}

bool CurveView::onMouseMove(int x, int y)
{
    (void)y;
    // The report is checked again because a command can switch it while the button is down.
    if (!dragging_ || ctx_.view.reportKind != ReportKind::CurveGraph)
        return false;
    repaintView(ctx_.host, dragCursor(ctx_.view, x));
    return true;
}

void CurveView::onMouseRelease()
{
    // Cleared without looking at the report, so a drag begun here ends even if another report has
    // opened meanwhile.
    dragging_ = false;
}

bool CurveView::onKeyPress(int key, Qt::KeyboardModifiers modifiers)
{
    if (ctx_.view.reportKind != ReportKind::CurveGraph)
        return false;
    // Left unset here: the cases that reach the call assign it, and default returns first.
    CursorKey cursorKey;
    switch (key) {
    case Qt::Key_Left:
        cursorKey = CursorKey::Left;
        break;
    case Qt::Key_Right:
        cursorKey = CursorKey::Right;
        break;
    case Qt::Key_Home:
        cursorKey = CursorKey::Home;
        break;
    case Qt::Key_End:
        cursorKey = CursorKey::End;
        break;
    // Qt delivers Shift+Tab as Key_Backtab, so both keys are needed for switching with and without
    // Shift.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        cursorKey = CursorKey::Switch;
        break;
    default:
        return false;
    }
    // The leading :: is needed because the local variable hides the function of the same name.
    repaintView(ctx_.host, ::cursorKey(ctx_.view, cursorKey, modifiers & Qt::ShiftModifier));
    return true;
}

void CurveView::showCurveBar()
{
    // Quantities selected for a power test; a force test shows F only, so the choices go.
    static const std::vector<std::string> quantities{"F (N)", "a (m/s2)", "v (m/s)", "h (m)",
                                                     "P (W)"};
    DialogBarHost& bars = ctx_.host.bars();
    // The enum value serves as the position in the list, so the order of quantities must follow
    // the enum: P (W) is at 4.
    if (ctx_.state.test.kind == TestKind::Power) {
        bars.fillBarCombo(bar::Y1Combo, static_cast<int>(ctx_.view.y1), quantities);
        bars.fillBarCombo(bar::Y2Combo, static_cast<int>(ctx_.view.y2), quantities);
    } else {
        bars.fillBarCombo(bar::Y1Combo, -1, quantities);
        bars.fillBarCombo(bar::Y2Combo, -1, quantities);
        for (int id : {bar::Y1Combo, bar::Y1Label, bar::Y2Label, bar::Y2Combo})
            bars.showBarItem(id, false);
    }
    // The interval starts at 10 again whenever the bar is set up.
    bars.setBarItemText(bar::GInterval, QString::number(10));
}
