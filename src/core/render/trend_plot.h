#pragma once

// An athlete's trend of one metric: one point per trial against its date, the best of each day
// filled and joined by a line, flagged and excluded trials hollow, the baseline (mean of the
// previous sessions) with the band of the smallest worthwhile change, axes with units. Drawn on
// any DrawSurface: on screen (pixels, y down) and on a printed page (0.1 mm, y up) alike. The
// layout is computed apart from the drawing, from the input, the area and the surface's text
// sizes, so a window maps the mouse to trials without drawing; the drawing draws that layout.

#include "core/analysis/athlete_baseline.h"
#include "core/render/draw_surface.h"
#include "core/reports/athlete_history.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TrendPlotInput
{
    std::string title; // UTF-8
    std::string unit;  // UTF-8
    int decimals = 2;
    std::vector<HistoryValue> values; // any order
    BaselineOptions options;
    int64_t selectedTrialId = 0; // marked when drawn; 0: none
};

struct TrendPlotPoint
{
    int64_t trialId = 0;
    int32_t x = 0;
    int32_t y = 0;
    bool filled = false; // the best of its day
    bool hollow = false; // flagged or excluded
};

// A labelled grid line: at is a y for values, an x for dates.
struct TrendPlotTick
{
    int32_t at = 0;
    std::string label;
};

struct TrendPlotLayout
{
    SurfaceRect plot;      // the area inside the axes
    double valueMin = 0.0; // at the plot's bottom edge
    double valueMax = 1.0; // at its top edge
    int64_t timeMin = 0;   // at its left edge
    int64_t timeMax = 1;
    bool hasBaseline = false; // there are previous sessions: the baseline line is drawn
    bool hasBand = false;
    double baseline = 0.0;
    double swc = 0.0;
    int32_t baselineY = 0;
    int32_t bandUpperY = 0; // baseline + swc
    int32_t bandLowerY = 0; // baseline - swc
    std::vector<TrendPlotTick> valueTicks;
    std::vector<TrendPlotTick> dateTicks;
    std::vector<TrendPlotPoint> sessionLine; // the best of each day, joined
    std::vector<TrendPlotPoint> points;      // in time order
};

// The sizes of a surface that place the trend's texts and points.
struct TrendPlotMetrics
{
    int32_t dir = 1;   // +1 when y grows downwards (the screen), -1 on a printed page
    int32_t line = 18; // a line of text
    int32_t dot = 4;   // half the side of a point
};
TrendPlotMetrics trendPlotMetrics(const DrawSurface& surface);
// A screen's: what the athletes window lays its trend out with.
inline constexpr TrendPlotMetrics kScreenTrendMetrics{};

// One athlete's trend of one metric in one test type, as the athletes window and
// "tensa42-cli db trend -o" draw it: "NAME: LABEL" with the unit and digits of a main metric, or
// the metric's key with the unit stored with its values. No metric: the name alone, no values.
TrendPlotInput athleteTrendInput(const AthleteHistory& history, std::optional<TestType> testType,
                                 const std::string& metric, const SwcSettings& swc);

// Where a trend picture of this size (pixels) is drawn: the whole of it but a small margin. The
// window and the command line's pictures share it, so they are the same picture.
SurfaceRect trendPictureArea(int32_t width, int32_t height);

// Where everything goes, without drawing.
TrendPlotLayout layoutTrendPlot(const TrendPlotInput& input, const SurfaceRect& area,
                                const TrendPlotMetrics& metrics);
// Draws the trend with the layout of the surface's metrics, and returns that layout.
TrendPlotLayout drawTrendPlot(DrawSurface& surface, const TrendPlotInput& input,
                              const SurfaceRect& area);

// The index of the point nearest to (x, y) within radius units, if any.
std::optional<size_t> trendPointAt(const TrendPlotLayout& layout, int32_t x, int32_t y,
                                   int32_t radius);

// "2026-03-14 10:12  34.5 cm" (UTF-8) for the trial's value; with "(excluded)" or
// "(flagged)" when it counts for nothing.
std::string trendHoverText(const TrendPlotInput& input, int64_t trialId);
