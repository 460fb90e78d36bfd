#pragma once

// A list of rows printed over as many pages as it needs: each page holds a head above its rows
// and a foot below them, and as many rows as fit between. The team page and the day board use
// it for their counts and their drawing alike, so a count never differs from what is drawn.

#include "core/render/draw_surface.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

struct PagedList
{
    size_t rows = 0;
    size_t perPage = 1; // at least one row a page, however small the page

    // At least one: an empty list still has its page.
    int pages() const { return rows == 0 ? 1 : static_cast<int>((rows + perPage - 1) / perPage); }
    size_t first(int page) const { return std::min(rows, static_cast<size_t>(page) * perPage); }
    size_t end(int page) const { return std::min(rows, first(page) + perPage); }
};

// The shape of a list's page, in half lines of text: a head above the rows and a foot below.
struct ListPage
{
    int32_t headHalfLines = 0;
    int32_t footHalfLines = 0;

    // count rows of height line on pages as high as area.
    PagedList rows(const SurfaceRect& area, int32_t line, size_t count) const
    {
        const int32_t room =
            std::abs(area.bottom - area.top) - (headHalfLines + footHalfLines) * line / 2;
        PagedList list;
        list.rows = count;
        list.perPage =
            std::max<size_t>(1, line > 0 ? static_cast<size_t>(std::max(room, 0) / line) : 1);
        return list;
    }
    // The height that holds every row on one page (the screen's), a row's room at least.
    int32_t height(int32_t line, size_t count) const
    {
        return (headHalfLines + footHalfLines) * line / 2 +
               line * static_cast<int32_t>(std::max<size_t>(count, 1));
    }
};
