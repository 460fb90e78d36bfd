#pragma once

// The online display of a running test: every 100 ms tick draws the new part of the force curve
// or the bars of the finished repetitions, and the tick that sees the run done ends the test.

#include "platform/view_feature.h"

class OnlineDisplay : public ViewFeature
{
  public:
    using ViewFeature::ViewFeature;

    bool onCommand(int id) override;
};
