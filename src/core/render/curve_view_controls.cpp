#include "core/render/curve_view_controls.h"

#include "core/analysis/kinematics.h"
#include "core/analysis/results.h"

#include <algorithm>

namespace {

// Last index of the record; one past the 61000 samples is the spare cell.
int32_t recordEnd(const TestRecord& test)
{
    return std::clamp(test.sampleCount, 0, kMaxSamples);
}

bool validSelection(int32_t selection)
{
    return selection >= 0 && selection < kQuantityCount;
}

} // namespace

void openCurveGraph(ViewState& view, const TestRecord& test, const AppSettings& settings)
{
    // The configuration file may hold any number here; the drawing needs a quantity.
    view.y1 = validSelection(settings.y1Quantity) ? static_cast<Quantity>(settings.y1Quantity)
                                                  : Quantity::F;
    view.y2 = validSelection(settings.y2Quantity) ? static_cast<Quantity>(settings.y2Quantity)
                                                  : Quantity::h;
    const int32_t n = recordEnd(test);
    view.visibleStart = 0;
    view.visibleEnd = n;
    view.cursorLeft = 0;
    view.cursorRight = n;
    if (test.kind == TestKind::Force)
        view.y1 = Quantity::F;
}

Repaint chooseY1(ViewState& view, AppSettings& settings, int32_t selection)
{
    if (!validSelection(selection))
        return Repaint::None;
    view.y1 = static_cast<Quantity>(selection);
    settings.y1Quantity = selection;
    return Repaint::Full;
}

Repaint chooseY2(ViewState& view, AppSettings& settings, int32_t selection)
{
    if (!validSelection(selection))
        return Repaint::None;
    view.y2 = static_cast<Quantity>(selection);
    settings.y2Quantity = selection;
    return Repaint::Full;
}

Repaint moveLeftCursorLeft(ViewState& view)
{
    if (view.cursorLeft > view.visibleStart)
        --view.cursorLeft;
    return Repaint::Cursor;
}

Repaint moveLeftCursorRight(ViewState& view)
{
    if (view.cursorLeft < view.cursorRight - 1)
        ++view.cursorLeft;
    return Repaint::Cursor;
}

Repaint moveRightCursorLeft(ViewState& view)
{
    if (view.cursorRight > view.cursorLeft + 1)
        --view.cursorRight;
    return Repaint::Cursor;
}

Repaint moveRightCursorRight(ViewState& view)
{
    if (view.cursorRight < view.visibleEnd)
        ++view.cursorRight;
    return Repaint::Cursor;
}

Repaint clickCursor(ViewState& view, int32_t x, int32_t y, bool leftButton)
{
    const SurfaceRect& g = kGraphRect;
    if (x < g.left || x >= g.right || y < g.top || y >= g.bottom)
        return Repaint::None;
    // No graph drawn yet: no scale to read a position with.
    if (!(view.xScale > 0.0))
        return Repaint::None;
    const double offset = static_cast<double>(x - g.left) / view.xScale;
    if (offset > 1e9)
        return Repaint::None;
    const int64_t idx = static_cast<int64_t>(offset) + view.visibleStart;
    if (leftButton) {
        if (idx == view.cursorLeft || idx >= view.cursorRight)
            return Repaint::None;
        view.cursorLeft = static_cast<int32_t>(idx);
    } else {
        if (idx == view.cursorRight || idx <= view.cursorLeft)
            return Repaint::None;
        view.cursorRight = static_cast<int32_t>(idx);
    }
    return Repaint::Cursor;
}

Repaint zoom(ViewState& view)
{
    view.visibleStart = view.cursorLeft;
    view.visibleEnd = view.cursorRight;
    return Repaint::Full;
}

Repaint wholeGraph(ViewState& view, TestRecord& test)
{
    const int32_t n = recordEnd(test);
    view.visibleStart = 0;
    view.visibleEnd = n;
    computeKinematics(test, 0, n, true);
    return Repaint::Full;
}

Repaint recalculate(ViewState& view, TestRecord& test, bool correct)
{
    view.visibleStart = view.cursorLeft;
    view.visibleEnd = view.cursorRight;
    computeKinematics(test, view.cursorLeft, view.cursorRight, correct);
    return Repaint::Full;
}

Repaint showResults(ViewState& view, TestRecord& test, const std::string& gText)
{
    view.visibleStart = view.cursorLeft;
    view.visibleEnd = view.cursorRight;
    computeIntervalResults(test, view.cursorLeft, view.cursorRight, gIntervalFromText(gText));
    return Repaint::Full;
}
