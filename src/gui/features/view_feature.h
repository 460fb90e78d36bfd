#pragma once

// A feature of the main view (a graph view, the online display, the report list, printing, the
// file commands, the test commands): a small class in its subsystem's ui/ folder, owned by the
// view, which dispatches commands and mouse clicks to it. UI thread only.

#include "core/model/app_state.h"
#include "core/render/view_state.h"
#include "gui/features/app_paths.h"
#include "gui/features/program_store.h"
#include "gui/features/view_host.h"

#include <Qt>

class DeviceLink;
class ViewRecording;

// What every feature may work on: the view, its display state, the records, the paths, the
// plate link, the one recording lifecycle of the program, and its home with the database worker.
struct ViewContext
{
    ViewHost& host;
    ViewState& view;
    AppState& state;
    AppPaths& paths;
    DeviceLink& link;
    ViewRecording& recording;
    ProgramStore& store;
};

class ViewFeature
{
  public:
    explicit ViewFeature(const ViewContext& context) : ctx_(context) {}
    virtual ~ViewFeature() = default;
    ViewFeature(const ViewFeature&) = delete;
    ViewFeature& operator=(const ViewFeature&) = delete;

    // A command of the menu, the toolbar, the dialog bar or a posted one; false when it is not
    // this feature's.
    virtual bool onCommand(int id) = 0;
    // A mouse button pressed at (x, y) in view pixels; false when not handled.
    virtual bool onMousePress(int x, int y, Qt::MouseButton button)
    {
        (void)x, (void)y, (void)button;
        return false;
    }
    // The mouse moved with a button held, or the button was released.
    virtual bool onMouseMove(int x, int y)
    {
        (void)x, (void)y;
        return false;
    }
    virtual void onMouseRelease() {}
    // A key pressed on the view (Tab included); false when not handled.
    virtual bool onKeyPress(int key, Qt::KeyboardModifiers modifiers)
    {
        (void)key, (void)modifiers;
        return false;
    }
    // The view has switched to kind, or has been reset (kind None).
    virtual void onReportShown(ReportKind kind) { (void)kind; }
    // The home's analysis settings have changed (Setup → Analysis settings).
    virtual void onAnalysisSettingsChanged() {}

  protected:
    ViewContext ctx_;
};
