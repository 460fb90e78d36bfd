#pragma once

// One column title of the report list's header: a grey box with the title on two lines, the
// part before its "\n" above the part after it. 48 pixels high, so the list's rows start 48
// pixels below its top.

#include "core/render/draw_surface.h"

#include <string_view>

inline constexpr int32_t kListHeaderHeight = 48;
inline constexpr Rgb kListHeaderColour{200, 200, 200};

// Fills rect with the header grey, outlines it with the pen in force and draws both title
// lines centred; the surface's brush, text and background colours are put back afterwards.
void drawHeaderTitle(DrawSurface& surface, const SurfaceRect& rect, std::string_view title);
