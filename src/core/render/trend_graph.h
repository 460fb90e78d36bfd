#pragma once

// One metric of one athlete over time: values against the dates of their trials, joined by a
// line, each marked by a small square. Drawn on any DrawSurface in screen units (y down).

#include "core/render/draw_surface.h"

#include <cstdint>
#include <string>
#include <vector>

struct TrendSample
{
    int64_t time = 0; // seconds since 1970
    double value = 0.0;
};

struct TrendGraphInput
{
    std::string title; // Windows-1252, e.g. "Anna Berg: height_flight_time_cm"
    std::string unit;
    std::vector<TrendSample> samples; // in time order
};

// The value axis: a round step (1, 2 or 5 times a power of ten) and the range it covers, with
// every value inside. A single value or equal values get a range around them.
struct TrendAxis
{
    double min = 0.0;
    double max = 1.0;
    double step = 0.1;
};
TrendAxis trendValueAxis(double lowest, double highest);

void drawTrendGraph(DrawSurface& surface, const TrendGraphInput& input, const SurfaceRect& area);
