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

// rows rows of height line on pages as high as area, under a head and above a foot of these
// heights (all in the surface's units).
inline PagedList pagedList(const SurfaceRect& area, int32_t head, int32_t foot, int32_t line,
                           size_t rows)
{
    const int32_t room = std::abs(area.bottom - area.top) - head - foot;
    PagedList list;
    list.rows = rows;
    list.perPage =
        std::max<size_t>(1, line > 0 ? static_cast<size_t>(std::max(room, 0) / line) : 1);
    return list;
}
