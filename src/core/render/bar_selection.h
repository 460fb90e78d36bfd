#pragma once

// Selecting a repetition in the bar graph: the "<<" and ">>" buttons and the left mouse button.
// Threads: UI thread.

#include "core/model/test_record.h"
#include "core/render/curve_view_controls.h"
#include "core/render/view_state.h"

// The Bar graph command's display state: F on the axis, the first pair selected. The caller
// switches the report.
void openBarGraph(ViewState& view);

// The first of the count pairs whose rectangle holds (x, y), left and top edges included,
// right and bottom excluded; -1 when none does.
[[nodiscard]] int32_t barAt(const ViewState& view, int32_t count, int32_t x, int32_t y);

// Each repaints the cursor panel and the graph, also when the selection stays.
[[nodiscard]] Repaint selectPreviousBar(ViewState& view);
[[nodiscard]] Repaint selectNextBar(ViewState& view, const TestRecord& test);
// A click on no pair does nothing.
[[nodiscard]] Repaint selectBarAt(ViewState& view, const TestRecord& test, int32_t x, int32_t y);
