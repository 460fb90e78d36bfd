#pragma once

// The two repaints of the graph views' handlers. UI thread only.

#include "core/render/curve_view_controls.h"
#include "gui/features/view_host.h"

#include <algorithm>

// Cursor: the cursor panel (or the selected pair's texts) and the graph, as one rectangle
// around both; what lies between them is drawn as it was. Full: the whole view.
inline void repaintView(ViewHost& host, Repaint repaint)
{
    switch (repaint) {
    case Repaint::None:
        break;
    case Repaint::Cursor:
        host.invalidateRect({std::min(kPanelRect.left, kGraphRect.left), kPanelRect.top,
                             std::max(kPanelRect.right, kGraphRect.right), kGraphRect.bottom});
        break;
    case Repaint::Full:
        host.invalidate();
        break;
    }
}
