#pragma once

// The printed page of the report the view shows: title box, subject box, then the graphs of
// a graph report or the table of a list report. The analyses (plain-cell tables) run on over
// as many pages as their rows need, each with the title and subject boxes and its page number;
// every other report has exactly one page. The printer, the print preview and the
// command line draw the same page. Coordinates are 0.1 mm with y growing upwards from the
// top-left corner of the printable area, so everything on the page has y <= 0.
//
// The page only reads: the graphs return their layouts and the page drops them, so printing
// leaves the view's scales for the mouse as the screen drawing set them. UI thread only.

#include "core/model/settings.h"
#include "core/model/subject.h"
#include "core/model/test_record.h"
#include "core/render/bar_graph.h"
#include "core/render/curve_graph.h"
#include "core/render/draw_surface.h"
#include "core/render/view_state.h"
#include "core/reports/report_table.h"

#include <string>

struct PrintedPageInput
{
    const ViewState* view = nullptr;
    const TestRecord* test = nullptr;
    const AppSettings* settings = nullptr;
    const SubjectInfo* subject = nullptr;
    const ReportTable* report = nullptr; // the rows of a list report, as the list shows them
};

// Rectangles of the page's graphs.
inline constexpr SurfaceRect kPageCursorPanelRect{0, -350, 1800, -550};
inline constexpr SurfaceRect kPageCurveGraphRect{120, -700, 1700, -1250};
inline constexpr SurfaceRect kPageBarGraphRect{120, -550, 1680, -1050};

// Top of a list report's column title box; rows are 80 units high below the 140 of the titles.
inline constexpr int32_t kPageTableTop = -400;
inline constexpr int32_t kPageRowHeight = 80;

// "Kavro Power - Graph report", "Kavro  - Digital report" and so on; empty for a view state
// with nothing to print.
std::string pageTitle(ReportKind kind, TestKind test);

struct PrintedPageLayout
{
    bool blank = true;     // nothing to print in this view state
    int32_t rowsDrawn = 0; // list rows that reach into the printable area
};

// Room under the last row of a page for its page number.
inline constexpr int32_t kPageFooterHeight = 100;

// Pages the report needs on a printable area: 1, or more for a long analysis.
int32_t printedPageCount(const SurfaceRect& printable, const PrintedPageInput& in);

// "Page 2 of 3"
std::string pageNumberText(int32_t page, int32_t pages);

// printable: the printable area in page units, (0, 0) to (width, -height). page counts from 0.
// A classic list is drawn downwards whatever its length on its one page; rows that start below
// the printable area are not drawn.
PrintedPageLayout printPage(DrawSurface& surface, const SurfaceRect& printable,
                            const PrintedPageInput& in, int32_t page = 0);
