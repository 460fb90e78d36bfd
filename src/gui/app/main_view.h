#pragma once

// The main view: draws the report shown into an off-screen canvas that paintEvent copies, holds
// the display state and dispatches commands and mouse clicks to the features it owns (graph
// views, online display, report list, printing, file and test commands).
//
// Threads: UI thread only. While a test runs the reader thread fills the test record; the
// features read it on the view's 100 ms timer.

#include "core/model/app_state.h"
#include "core/render/draw_surface.h"
#include "core/render/view_state.h"
#include "gui/features/app_paths.h"
#include "gui/features/view_feature.h"
#include "gui/features/view_host.h"
#include "gui/features/view_recording.h"
#include "gui/toolkit/window_timers.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class DeviceLink;
class DialogBarHost;
class FileCommands;
class ProgramStore;

class MainView : public QWidget, public ViewHost
{
    Q_OBJECT

  public:
    MainView(AppState& state, AppPaths& paths, DeviceLink& link, ProgramStore& store,
             DialogBarHost& bars, QWidget* parent = nullptr);
    ~MainView() override;

    ViewState& display() { return display_; }
    const ViewState& display() const { return display_; }
    ReportKind reportKind() const { return display_.reportKind; }

    // A command of the menu, the toolbar, a dialog bar or a posted one; false when the view
    // does not handle it.
    bool onCommand(int id);

    // The drawing dispatch on a screen surface; keeps the layouts drawn for the mouse and the
    // online display.
    void onDraw(DrawSurface& surface);

    // Ends a running test, keeping what it recorded, and closes the link (the program closes).
    void stopRunningTest();
    // The unsaved-data question before the program closes; false keeps it open.
    bool saveBeforeClosing();
    // Keeps a never-saved test in a new file without asking; the path, or empty.
    QString keepUnsavedTest();

    const QImage& canvas() const { return canvas_; }
    // The view's feature of this class (the testing day, the athlete session ...), or nullptr.
    template <class Feature> Feature* feature() const
    {
        for (const auto& f : features_)
            if (auto* found = dynamic_cast<Feature*>(f.get()))
                return found;
        return nullptr;
    }
    ViewRecording& recording() { return recording_; }

    // ViewHost
    void invalidate() override;
    void invalidateRect(const SurfaceRect& r) override;
    void drawOnCanvas(const std::function<void(DrawSurface&)>& draw) override;
    void postCommand(int id) override;
    void runViewCommand(int id) override { onCommand(id); }
    void startTestTimer(int id) override;
    void killTestTimer() override;
    bool switchReport(ReportKind kind, int barTemplate) override;
    void resetView() override;
    void showStatusText(const QString& text) override;
    bool offerToSave() override { return saveBeforeClosing(); }
    void analysisSettingsChanged() override;
    DialogBarHost& bars() override { return bars_; }
    QWidget* widget() override { return this; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Keys go to the features before Tab moves the focus on.
    bool event(QEvent* event) override;

  private:
    void repaintCanvas(const QRect& area);
    void showReport(ReportKind kind);

    AppState& state_;
    DialogBarHost& bars_;
    ViewState display_;
    ViewRecording recording_;
    WindowTimers testTimer_;
    QImage canvas_;
    std::vector<std::unique_ptr<ViewFeature>> features_;
    FileCommands* files_ = nullptr; // one of features_
};

// The view's default font, used by every text drawn on screen.
QFont viewFont();
