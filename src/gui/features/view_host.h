#pragma once

// What the main view offers the features it owns (graphs, online display, report list, printing,
// file commands, test commands): repaints, drawing onto the canvas between repaints, posted
// commands, the test timer, the dialog bar and a parent for dialogs. UI thread only.

#include "core/render/draw_surface.h"
#include "core/render/view_state.h"

#include <functional>

class DialogBarHost;
class QString;
class QWidget;

// Ids of the running test's display timer.
inline constexpr int kCurveTimer = 1;
inline constexpr int kBarTimer = 3;

class ViewHost
{
  public:
    virtual ~ViewHost() = default;

    // Redraws the whole view, or the rectangle r of it, through the view's drawing dispatch.
    virtual void invalidate() = 0;
    virtual void invalidateRect(const SurfaceRect& r) = 0;
    // Draws straight onto the canvas, on top of what the last repaint drew.
    virtual void drawOnCanvas(const std::function<void(DrawSurface&)>& draw) = 0;

    // Runs the command later, from the event loop, as if it had been chosen.
    virtual void postCommand(int id) = 0;
    // Runs a command of the view now (another feature's), as if it had been chosen.
    virtual void runViewCommand(int id) { postCommand(id); }

    // The 100 ms display timer of a running test: kCurveTimer posts the curve tick, kBarTimer
    // the bar tick.
    virtual void startTestTimer(int id) = 0;
    virtual void killTestTimer() = 0;

    // Shows another report: the dialog bar of barTemplate (0: none) replaces the one shown, the
    // features hear of the switch, the view is repainted. False, doing nothing, when kind is
    // shown already.
    virtual bool switchReport(ReportKind kind, int barTemplate) = 0;
    // The internal command 32822: nothing shown, no dialog bar, cursors at 0, the list emptied.
    virtual void resetView() = 0;

    // "Data not saved. Save?" for a never-saved test before a new one replaces it, as Open
    // asks; false when the operator answered Yes and the test is still not saved.
    virtual bool offerToSave() { return true; }

    // A passing text in the window's status bar (empty: back to the idle text).
    virtual void showStatusText(const QString& text) { (void)text; }
    // Tells every feature that the home's analysis settings have changed.
    virtual void analysisSettingsChanged() {}

    virtual DialogBarHost& bars() = 0;
    // The parent of the features' dialogs and message boxes.
    virtual QWidget* widget() = 0;
};
