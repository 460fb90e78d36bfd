#pragma once

// The curve analysis view: the Curve graph command, the curve bar with its quantity choices,
// cursor buttons, zoom, recalculations and results, and the mouse buttons that set the cursors.

#include "gui/features/view_feature.h"

class CurveView : public ViewFeature
{
  public:
    using ViewFeature::ViewFeature;

    bool onCommand(int id) override;
    bool onMousePress(int x, int y, Qt::MouseButton button) override;
    bool onMouseMove(int x, int y) override;
    void onMouseRelease() override;
    bool onKeyPress(int key, Qt::KeyboardModifiers modifiers) override;

  private:
    void showCurveBar();
    void focusGraph();

    bool dragging_ = false;
};
