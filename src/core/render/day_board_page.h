#pragma once

// The board of a testing day as a page, or on screen in any rectangle: a title, then a row per
// athlete and for each test its count of trials, best and last value of the test's headline
// metric. The printer, a PDF, the command line and the panel draw this one function.

#include "core/render/draw_surface.h"
#include "core/reports/day_board.h"

#include <string>

// title: UTF-8, e.g. "Testing day 2026-03-14".
void drawDayBoardPage(DrawSurface& surface, const SurfaceRect& area, const DayBoard& board,
                      const std::string& title);
