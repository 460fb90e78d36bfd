#pragma once

// The main view: draws the report shown into an off-screen canvas that paintEvent copies, holds
// the display state, switches between the reports and runs the view's commands and timers.
//
// Threads: UI thread only. While a test runs the reader thread fills the test record; the view
// reads it on its 100 ms timer.

#include "acquisition/state.h"
#include "graphs/draw_surface.h"
#include "graphs/view_state.h"

#include <QImage>
#include <QWidget>

#include <functional>

class CMainFrame;
class DeviceLink;

class CTensa42View : public QWidget
{
    Q_OBJECT

  public:
    CTensa42View(AppState& state, DeviceLink& link, CMainFrame& frame, QWidget* parent = nullptr);

    ViewState& display() { return display_; }
    const ViewState& display() const { return display_; }
    ReportKind reportKind() const { return display_.reportKind; }

    // A command of the menu, the toolbar, a dialog bar or a posted one; false when the view
    // does not handle it.
    bool onCommand(int id);
    void postCommand(int id);

    // Internal command 32822: empty view, no dialog bar, cursors at 0, report list emptied.
    void resetView();

    // Redraws the whole canvas (or the part r of it) through the drawing dispatch and shows it.
    void invalidate();
    void invalidateRect(const SurfaceRect& r);
    // Draws straight onto the canvas between repaints (the online display's ticks).
    void drawOnCanvas(const std::function<void(DrawSurface&)>& draw);

    // The drawing dispatch of the view for a surface (screen, print preview, printer).
    void onDraw(DrawSurface& surface);

    // The 100 ms display timer of a running test: timer 1 posts the curve tick, timer 3 the
    // bar tick.
    void startTestTimer(int id);
    void killTestTimer();

    // A test is running: ends it and closes the link (used when the program closes).
    void abortRunningTest();

    const QImage& canvas() const { return canvas_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    void showReport(ReportKind kind);
    void repaintCanvas(const QRect& area);

    AppState& state_;
    DeviceLink& link_;
    CMainFrame& frame_;
    ViewState display_;
    QImage canvas_;
    int qtTestTimer_ = 0;
};

// The view's default font, used by every text drawn on screen.
QFont viewFont();
