#pragma once

// The cursor panel above the curve graph: the values at both cursors, the integrals and the
// averages between them.

#include "core/render/curve_graph.h"

void drawCursorPanel(DrawSurface& surface, const SurfaceRect& rect, const CurveGraphInput& in);
