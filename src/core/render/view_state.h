#pragma once

// What the main view shows and the display state the graph, online-display and report code
// share with it. Plain data: the graph functions take it as an argument and store their scales
// in it; the view owns the one instance of the program.

#include "core/analysis/phase_mark.h"
#include "core/model/settings.h"
#include "core/model/test_record.h"
#include "core/render/draw_surface.h"

#include <array>
#include <cstdint>
#include <vector>

enum class ReportKind : int32_t
{
    None = 0,
    CurveGraph = 1,
    Digital = 2,
    ForceRunning = 3,
    PowerRunning = 4,
    BarGraph = 5,
    Summary = 6,
    HCalcul = 7,
    DigitalRepetition = 8,
    JumpAnalysis = 9,
    ForceAnalysis = 10,
};

// The reports the report list shows.
constexpr bool isListReport(ReportKind kind)
{
    return kind == ReportKind::Digital || kind == ReportKind::DigitalRepetition ||
           kind == ReportKind::Summary || kind == ReportKind::HCalcul ||
           kind == ReportKind::JumpAnalysis || kind == ReportKind::ForceAnalysis;
}

// Fixed rectangles of the view, in pixels.
inline constexpr SurfaceRect kGraphRect{60, 150, 680, 350};
inline constexpr SurfaceRect kPanelRect{100, 40, 640, 120};
inline constexpr SurfaceRect kSubjectBandRect{10, 5, 730, 30};
inline constexpr SurfaceRect kReportListRect{10, 50, 730, 380};

struct ViewState
{
    ReportKind reportKind = ReportKind::None;
    int32_t testTimer = 0; // id of the running 100 ms display timer, 0 when none
    int32_t shownRepetitions = 0;
    int32_t onlineDrawn = 0; // samples of the running test drawn so far by the live curve
    Quantity y1 = Quantity::F;
    Quantity y2 = Quantity::h;
    int32_t visibleStart = 0;
    int32_t visibleEnd = 0;
    int32_t cursorLeft = 0;
    int32_t cursorRight = 0;
    double xScale = 0.0;
    double y1Scale = 0.0;
    double y2Scale = 0.0;
    double forceScale = 0.0;
    double barScale = 0.0;
    int32_t selectedRepetition = 0;
    // The phases the last Jump or Force analysis found (its result's), marked on the curve
    // graph; cleared by a new test or file.
    std::vector<PhaseMark> phases;
    // Axes fitted to the visible data by Fit, drawn instead of Graph setup's until Whole Graph,
    // another quantity, a new test or file; never stored in the settings.
    bool axesFitted = false;
    AxisTable fittedAxes;
    // The cursor the keys and a drag move: the last one set by the mouse or chosen with Tab.
    bool rightCursorActive = false;
    std::array<SurfaceRect, kMaxRepetitions> barRects{};
};
