#pragma once

// The board of a testing day as a page, or on screen in any rectangle: a title, then a row per
// athlete and for each test its count of trials, best and last value of the test's headline
// metric. The printer, a PDF, the command line and the panel draw this one function.

#include "core/render/draw_surface.h"
#include "core/reports/day_board.h"

#include <string>

// Every athlete, over as many pages of the printable area as the rows need (at least one), each
// page numbered when printed. On screen page 0 in an area dayBoardPageHeight() high shows every
// row.
int dayBoardPageCount(const DayBoard& board, const SurfaceRect& printable);
int32_t dayBoardPageHeight(const DayBoard& board, bool printing);
// title: UTF-8, e.g. "Testing day 2026-03-14".
void drawDayBoardPage(DrawSurface& surface, const SurfaceRect& area, const DayBoard& board,
                      const std::string& title, int page = 0);
