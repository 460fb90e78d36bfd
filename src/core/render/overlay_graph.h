#pragma once

// Two to six trials of one test type on one graph: force against time, aligned at take-off
// for jumps and at the onset for force tests (time 0), each in its own colour, with a legend.
// Drawn on any DrawSurface, screen and printed page alike.

#include "core/model/test_record.h"
#include "core/render/draw_surface.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kMaxOverlayCurves = 6;

struct OverlayCurve
{
    std::string label;         // UTF-8, e.g. "Anna Berg 2026-03-14 10:12  34.5 cm"
    std::vector<double> force; // N, one value per millisecond
    int32_t alignIndex = 0;    // the sample drawn at time 0
};

struct OverlayInput
{
    std::string title; // UTF-8
    std::vector<OverlayCurve> curves;
};

struct OverlayLayout
{
    SurfaceRect plot;
    double timeMin = 0.0; // s, at the plot's left edge
    double timeMax = 1.0;
    double forceMin = 0.0; // N, at its bottom edge
    double forceMax = 1.0;
    int32_t zeroX = 0; // where every curve's alignment point is drawn
};

// The colour of the n-th curve.
Rgb overlayColour(size_t n);

// A test as a curve: its forces, aligned at alignIndex, the point its analysis found (the
// result's alignIndex: take-off of a jump, onset of a force test). False when the analysis
// found none (a negative index); the curve is then aligned at its first sample.
bool overlayCurveOf(const TestRecord& test, const std::string& label, int32_t alignIndex,
                    OverlayCurve& curve);

OverlayLayout drawOverlayGraph(DrawSurface& surface, const OverlayInput& input,
                               const SurfaceRect& area);
