#pragma once

// The repetition bar graph view: the Bar graph command, "<<" and ">>", and the left mouse button
// that selects a repetition.

#include "gui/features/view_feature.h"

class BarGraphView : public ViewFeature
{
  public:
    using ViewFeature::ViewFeature;

    bool onCommand(int id) override;
    bool onMousePress(int x, int y, Qt::MouseButton button) override;
};
