#pragma once

// The athlete report and the team status page. The athlete report has a page per test type of
// the athlete: identity, the trends of the type's main metrics, the last ten sessions (best
// values, change against the baseline with an arrow when beyond the smallest worthwhile change)
// and the flagged and excluded trials, going on over more pages when they are many. The team
// page lists each athlete's latest value against their own baseline, over as many pages as its
// rows need. The printer, a PDF, the command line, the web and the window draw these functions.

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

// Pages of the report in a printable area: each test type's page (identity, the trends of its
// main metrics, the last sessions, its flagged and excluded trials), then as many pages as its
// list of flagged and excluded trials goes on over; at least one.
int athleteReportPageCount(const AthleteReportInput& input, const SurfaceRect& printable);

// page from 0. area: the printable area, (0, 0) to (width, -height) on a printed page.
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

// The team status of one metric as pages: every athlete, over as many pages of the printable
// area as the rows need (at least one), each page numbered when printed. On screen page 0 in an
// area teamPageHeight() high shows every row.
int teamPageCount(const TeamStatus& status, const SurfaceRect& printable);
int32_t teamPageHeight(const TeamStatus& status, bool printing);
void drawTeamPage(DrawSurface& surface, const SurfaceRect& area, const TeamStatus& status,
                  int page = 0);

// The colour a change is shown in: green better, red worse, none (white) within the SWC.
Rgb changeColour(ChangeMark mark);
