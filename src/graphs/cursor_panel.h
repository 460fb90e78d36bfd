#pragma once

// The cursor panel above the curve graph: the values at both cursors, the integrals and the
// averages between them.

#include "graphs/curve_graph.h"

void DrawCursorPanel(DrawSurface& surface, const SurfaceRect& rect, const CurveGraphInput& in);
