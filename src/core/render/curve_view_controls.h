#pragma once

// What the curve analysis view does with its display state: opening the graph, the cursor
// buttons, the mouse, zoom, recalculation and results. Plain functions over the records, so the
// dialog-bar side only reads its controls and repaints as told.
//
// Threads: UI thread, while no test runs.

#include "core/model/settings.h"
#include "core/model/test_record.h"
#include "core/render/view_state.h"

#include <string>

// What a handler asks the view to repaint: nothing, the cursor panel and the graph, or all.
enum class Repaint
{
    None,
    Cursor,
    Full
};

// The Curve graph command's display state: the stored quantities, the whole record visible, the
// cursors at 0 and n; a force test shows F. The caller switches the report.
void openCurveGraph(ViewState& view, const TestRecord& test, const AppSettings& settings);

// A quantity chosen in the bar's combo boxes, also kept in the settings.
[[nodiscard]] Repaint chooseY1(ViewState& view, AppSettings& settings, int32_t selection);
[[nodiscard]] Repaint chooseY2(ViewState& view, AppSettings& settings, int32_t selection);

// The four cursor buttons; they repaint even when the cursor stays.
[[nodiscard]] Repaint moveLeftCursorLeft(ViewState& view);
[[nodiscard]] Repaint moveLeftCursorRight(ViewState& view);
[[nodiscard]] Repaint moveRightCursorLeft(ViewState& view);
[[nodiscard]] Repaint moveRightCursorRight(ViewState& view);

// A mouse button at view pixel (x, y): the left sets XL, the right XR, when the point lies in
// the graph and the cursor would stay on its side of the other.
[[nodiscard]] Repaint clickCursor(ViewState& view, int32_t x, int32_t y, bool leftButton);

[[nodiscard]] Repaint zoom(ViewState& view);
// Whole record visible, kinematics over it with drift correction; the cursors stay.
[[nodiscard]] Repaint wholeGraph(ViewState& view, TestRecord& test);
// Zooms to the cursors and recomputes the kinematics over them.
[[nodiscard]] Repaint recalculate(ViewState& view, TestRecord& test, bool correct);

// Zooms to the cursors and computes the results of the cursor interval.
[[nodiscard]] Repaint showResults(ViewState& view, TestRecord& test, const std::string& gText);
