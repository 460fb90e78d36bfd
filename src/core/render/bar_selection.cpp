/*
 * Moves the selected repetition by step or by click; clicks are tested against the rectangles that
 * keepLayout last left in the view, so a drawing must have been kept first.
 */
#include "core/render/bar_selection.h"

#include <algorithm>

namespace {

int32_t repetitionCount(const TestRecord& test)
{
    return std::clamp<int32_t>(test.repetitions.count, 0, kMaxRepetitions);
}

} // namespace

void openBarGraph(ViewState& view)
{
    view.y1 = Quantity::F;
    view.selectedRepetition = 0;
}

int32_t barAt(const ViewState& view, int32_t count, int32_t x, int32_t y)
{
    // Bounds the index into barRects, whatever count the caller passes.
    count = std::clamp(count, 0, kMaxRepetitions);
    for (int32_t j = 0; j < count; ++j) {
        const SurfaceRect& r = view.barRects[static_cast<size_t>(j)];
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return j;
    }
    return -1;
}

Repaint selectPreviousBar(ViewState& view)
{
    if (view.selectedRepetition > 0)
        --view.selectedRepetition;
    return Repaint::Cursor;
}

Repaint selectNextBar(ViewState& view, const TestRecord& test)
{
    // With no repetitions the limit is -1 and the selection stays; with 5 it stops at 4.
    if (view.selectedRepetition < repetitionCount(test) - 1)
        ++view.selectedRepetition;
    return Repaint::Cursor;
}

Repaint selectBarAt(ViewState& view, const TestRecord& test, int32_t x, int32_t y)
{
    const int32_t j = barAt(view, repetitionCount(test), x, y);
    if (j < 0)
        return Repaint::None;
    view.selectedRepetition = j;
    return Repaint::Cursor;
}
