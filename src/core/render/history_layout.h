#pragma once

// Sizes and directions shared by the history drawings, so that one drawing function serves the
// screen (pixels, y down) and the printed page (0.1 mm, y up).

#include "core/render/draw_surface.h"

#include <cstdint>

namespace history_detail {

struct Ruler
{
    int32_t dir;  // +1 when y grows downwards on the surface, -1 on a printed page
    int32_t line; // height of a line of text
    int32_t dot;  // half the side of a trend point

    explicit Ruler(bool printing)
        : dir(printing ? -1 : 1), line(printing ? 45 : 18), dot(printing ? 10 : 4)
    {
    }
    explicit Ruler(const DrawSurface& s) : Ruler(s.isPrinting()) {}
    // A y that lies amount units below y.
    int32_t below(int32_t y, int32_t amount) const { return y + dir * amount; }
    // A box of a given height whose top edge is at top.
    SurfaceRect box(int32_t left, int32_t top, int32_t right, int32_t height) const
    {
        return {left, top, right, below(top, height)};
    }
};

} // namespace history_detail
