#pragma once

// The main view's drawing dispatch on screen: the subject band once a test is present, then the
// graph of the state shown (cursor panel and curve graph, the bar graph, or the running test's
// graph). List reports draw nothing here; their list draws itself. Returns the layouts drawn,
// which the view keeps for the mouse and the online display.

#include "core/model/settings.h"
#include "core/model/subject.h"
#include "core/model/test_record.h"
#include "core/render/bar_graph.h"
#include "core/render/curve_graph.h"
#include "core/render/draw_surface.h"
#include "core/render/view_state.h"

#include <optional>

struct ViewLayout
{
    std::optional<CurveGraphLayout> curve;
    std::optional<BarGraphLayout> bars;
};

struct ViewContents
{
    const ViewState* view = nullptr;
    const TestRecord* test = nullptr;
    const AppSettings* settings = nullptr;
    const SubjectInfo* subject = nullptr;
};

ViewLayout drawView(DrawSurface& surface, const ViewContents& contents);

// Keeps the layouts of a screen drawing in the view state.
void keepLayout(ViewState& view, const ViewLayout& layout);
