#pragma once

// The athlete report and the team status page. The athlete report has one page per test type
// of the athlete: identity, the trends of the type's main metrics, the last ten sessions (best
// values, change against the baseline with an arrow when beyond the smallest worthwhile change)
// and the flagged and excluded trials. The team page lists each athlete's latest value against
// their own baseline. The printer, a PDF, the command line and the window draw these functions.

#include "core/render/draw_surface.h"
#include "core/reports/athlete_history.h"

#include <optional>
#include <string>

inline constexpr size_t kReportSessions = 10;

struct AthleteReportInput
{
    const AthleteHistory* history = nullptr;
    SwcSettings swc;
};

// Pages of the report: one per test type, at least one.
int athleteReportPageCount(const AthleteReportInput& input);

// page from 0. area: the printable area, (0, 0) to (width, -height) on a printed page, or a
// rectangle in pixels on screen.
void drawAthleteReportPage(DrawSurface& surface, const SurfaceRect& area,
                           const AthleteReportInput& input, int page);

// The rows of a session table: the last sessions of a test type, newest first.
struct SessionRow
{
    int64_t day = 0;
    int64_t time = 0;
    int trials = 0;
    struct Cell
    {
        bool hasValue = false;
        double best = 0.0;
        Change change;
    };
    std::vector<Cell> cells; // one per main metric of the type
};
std::vector<SessionRow> lastSessions(const AthleteHistory& history, TestType testType,
                                     const SwcSettings& swc, size_t count);

// The team status of one metric as a page (or on screen in any rectangle).
void drawTeamPage(DrawSurface& surface, const SurfaceRect& area, const TeamStatus& status);

// The colour a change is shown in: green better, red worse, none (white) within the SWC.
Rgb changeColour(ChangeMark mark);
