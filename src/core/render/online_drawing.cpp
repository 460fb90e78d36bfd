#include "core/render/online_drawing.h"

#include "core/analysis/kinematics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Toward zero; a scale that is not finite yet (nothing drawn before) cannot overflow the cast.
int32_t truncated(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int32_t>(std::clamp(v, -1.0e9, 1.0e9));
}

float clamped(float v, double lo, double hi)
{
    return static_cast<float>(std::min(std::max(static_cast<double>(v), lo), hi));
}

} // namespace

int32_t drawOnlineCurve(DrawSurface& surface, const OnlineCurveInput& in)
{
    const TestRecord& test = *in.test;
    const ViewState& view = *in.view;
    const Quantity q = view.y1;
    const AxisRange axis = in.settings->axes[q];
    const double lo = axis.min;
    const double hi = axis.max;
    const auto xOf = [&](int32_t i) { return kGraphRect.left + truncated(i * view.xScale); };
    const auto yOf = [&](float y) {
        return kGraphRect.bottom - truncated((static_cast<double>(y) - lo) * view.y1Scale);
    };
    const auto storedCount = [&] { return std::clamp(in.count->load(), 0, kSampleCells); };

    SurfaceStateSaver saved(surface);
    surface.selectPen(kBlue);
    const int32_t i0 = std::max(in.drawn - 1, 0);
    // Consecutive segments share their ends, so one path draws the same pixels as the lines.
    surface.moveTo(xOf(i0), yOf(clamped(quantityAt(test, i0, q), lo, hi)));
    int32_t end = storedCount();
    for (int32_t i = i0 + 1; i < end; ++i, end = storedCount())
        surface.lineTo(xOf(i), yOf(clamped(quantityAt(test, i, q), lo, hi)));

    if (view.reportKind == ReportKind::ForceRunning && in.settings->displayPeakValues == 1) {
        surface.setTextColor(kGreen);
        surface.setBackgroundColor(kWhite);
        surface.setBackgroundMode(BackgroundMode::Opaque);
        const int32_t peaks = std::clamp(test.peakCount.load(), 0, kMaxPeaks);
        for (int32_t j = 0; j < peaks; ++j) {
            const int32_t idx = test.peakIndex[static_cast<size_t>(j)];
            const int32_t x = xOf(idx);
            char text[32];
            std::snprintf(text, sizeof text, "%6.1f",
                          static_cast<double>(quantityAt(test, idx, Quantity::F)));
            surface.drawText(text, {x - 20, kGraphRect.top - 15, x + 20, kGraphRect.top},
                             TextAlign::Center, TextLayout::SingleLine);
        }
    }
    return std::max(in.drawn, end);
}

void drawLiveBar(DrawSurface& surface, const LiveBarInput& in)
{
    const TestRecord& test = *in.test;
    const ViewState& view = *in.view;
    const int32_t k = view.shownRepetitions;
    // Waiting for the start force nothing is stored, and a full table has no slot in progress.
    if (in.count < 1 || in.count > kSampleCells || k < 0 || k >= kMaxRepetitions)
        return;
    const AxisRange axis = in.settings->axes[view.y1];
    const double lo = axis.min;
    const double hi = axis.max;
    const auto yOf = [&](float v) {
        return kGraphRect.bottom - truncated((static_cast<double>(v) - lo) * view.barScale);
    };
    const int32_t x = kGraphRect.left + truncated((k + 1) * view.xScale);
    const auto peak = static_cast<float>(test.repetitions.peak[static_cast<size_t>(k)].load());
    const int32_t yPeak = yOf(clamped(peak, lo, hi));
    const auto force = static_cast<float>(
        static_cast<double>(test.samples[static_cast<size_t>(in.count - 1)]) * in.currentGain);
    const int32_t yLive = yOf(clamped(force, lo, hi));

    SurfaceStateSaver saved(surface);
    // The part of the live bar above the current force goes.
    surface.selectPen(kWhite);
    surface.selectBrush(kWhite);
    surface.rectangle({x, kGraphRect.top, x + 10, yLive});
    surface.selectPen(kBlack);
    surface.selectBrush(kRed);
    surface.rectangle({x - 10, yPeak, x, kGraphRect.bottom});
    surface.rectangle({x, yLive, x + 10, kGraphRect.bottom});
}
