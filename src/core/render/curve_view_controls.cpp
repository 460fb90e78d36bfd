#include "core/render/curve_view_controls.h"

#include "core/analysis/kinematics.h"
#include "core/analysis/results.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    view.axesFitted = false;
    view.rightCursorActive = false;
    if (test.kind == TestKind::Force)
        view.y1 = Quantity::F;
}

Repaint chooseY1(ViewState& view, AppSettings& settings, int32_t selection)
{
    if (!validSelection(selection))
        return Repaint::None;
    view.y1 = static_cast<Quantity>(selection);
    settings.y1Quantity = selection;
    view.axesFitted = false;
    return Repaint::Full;
}

Repaint chooseY2(ViewState& view, AppSettings& settings, int32_t selection)
{
    if (!validSelection(selection))
        return Repaint::None;
    view.y2 = static_cast<Quantity>(selection);
    settings.y2Quantity = selection;
    view.axesFitted = false;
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
        view.rightCursorActive = false;
    } else {
        if (idx == view.cursorRight || idx <= view.cursorLeft)
            return Repaint::None;
        view.cursorRight = static_cast<int32_t>(idx);
        view.rightCursorActive = true;
    }
    return Repaint::Cursor;
}

namespace {

// How far from a cursor's line a press still grabs it, in pixels.
constexpr int32_t kGrabDistance = 4;

int32_t activeCursor(const ViewState& view)
{
    return view.rightCursorActive ? view.cursorRight : view.cursorLeft;
}

// Moves the active cursor towards target, one sample at a time through the cursor buttons'
// functions, so it keeps their limits: inside the visible range, left of the other.
void moveActiveTowards(ViewState& view, int64_t target)
{
    for (;;) {
        const int32_t before = activeCursor(view);
        if (target == before)
            return;
        if (view.rightCursorActive)
            (void)(target < before ? moveRightCursorLeft(view) : moveRightCursorRight(view));
        else
            (void)(target < before ? moveLeftCursorLeft(view) : moveLeftCursorRight(view));
        if (activeCursor(view) == before)
            return;
    }
}

} // namespace

bool grabCursor(ViewState& view, int32_t x, int32_t y)
{
    const SurfaceRect& g = kGraphRect;
    if (!(view.xScale > 0.0) || x < g.left - kGrabDistance || x > g.right + kGrabDistance ||
        y < g.top || y >= g.bottom)
        return false;
    const auto distance = [&](int32_t index) {
        if (index < view.visibleStart || index > view.visibleEnd)
            return std::numeric_limits<double>::infinity();
        const double px = g.left + std::trunc((index - view.visibleStart) * view.xScale);
        return std::abs(px - x);
    };
    const double left = distance(view.cursorLeft);
    const double right = distance(view.cursorRight);
    if (std::min(left, right) > kGrabDistance)
        return false;
    // Both close (a zoomed-out view): the one on the side of the press.
    view.rightCursorActive = right < left || (right == left && x > g.left + left);
    return true;
}

Repaint dragCursor(ViewState& view, int32_t x)
{
    if (!(view.xScale > 0.0))
        return Repaint::None;
    const double offset = std::floor((x - kGraphRect.left) / view.xScale);
    const double target =
        std::clamp(offset + view.visibleStart, static_cast<double>(view.visibleStart),
                   static_cast<double>(view.visibleEnd));
    const int32_t before = activeCursor(view);
    moveActiveTowards(view, static_cast<int64_t>(target));
    return activeCursor(view) == before ? Repaint::None : Repaint::Cursor;
}

Repaint cursorKey(ViewState& view, CursorKey key, bool shift)
{
    const int64_t step = shift ? 10 : 1;
    switch (key) {
    case CursorKey::Switch:
        view.rightCursorActive = !view.rightCursorActive;
        return Repaint::Cursor;
    case CursorKey::Left:
        moveActiveTowards(view, int64_t{activeCursor(view)} - step);
        break;
    case CursorKey::Right:
        moveActiveTowards(view, int64_t{activeCursor(view)} + step);
        break;
    case CursorKey::Home:
        moveActiveTowards(view, view.visibleStart);
        break;
    case CursorKey::End:
        moveActiveTowards(view, view.visibleEnd);
        break;
    }
    // Like the cursor buttons, a key repaints even when the cursor stays.
    return Repaint::Cursor;
}

AxisRange fittedAxis(double lo, double hi)
{
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi < lo)
        return {0, 1, 1};
    // About five ticks on a step of 1, 2 or 5 times a power of ten; the axes are whole units.
    const double raw = std::max((hi - lo) / 5.0, 1.0);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10.0 * magnitude;
    for (const double m : {1.0, 2.0, 5.0})
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    double min = std::floor(lo / step) * step;
    double max = std::ceil(hi / step) * step;
    if (max <= min)
        max = min + step;
    constexpr double kLimit = std::numeric_limits<int32_t>::max() / 2;
    min = std::clamp(min, -kLimit, kLimit);
    max = std::clamp(max, -kLimit, kLimit);
    step = std::min(step, kLimit);
    return {static_cast<int32_t>(min), static_cast<int32_t>(max), static_cast<int32_t>(step)};
}

Repaint fitAxes(ViewState& view, const TestRecord& test, const AppSettings& settings)
{
    const int32_t last = std::min(view.visibleEnd, recordEnd(test));
    const int32_t first = std::clamp(view.visibleStart, 0, last);
    AxisTable axes = settings.axes;
    const auto fit = [&](Quantity q) {
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        for (int32_t i = first; i <= last; ++i) {
            const double v = quantityAt(test, i, q);
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        // Nothing to read (an empty record): Graph setup's axis stays.
        if (lo <= hi)
            axes.set(q, fittedAxis(lo, hi));
    };
    const auto validOr = [](Quantity q, Quantity fallback) {
        const auto i = static_cast<int32_t>(q);
        return i >= 0 && i < kQuantityCount ? q : fallback;
    };
    const Quantity y1 = validOr(view.y1, Quantity::F);
    fit(y1);
    const Quantity y2 = validOr(view.y2, Quantity::h);
    if (test.kind == TestKind::Power && y2 != y1)
        fit(y2);
    view.fittedAxes = axes;
    view.axesFitted = true;
    return Repaint::Full;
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
    view.axesFitted = false;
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
