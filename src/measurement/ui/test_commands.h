#pragma once

// The procedures an operator runs with the plate from the view: Perform (force test), Power exer
// (power test), Check, and the STOP button of a running test.

#include "platform/view_feature.h"

class TestCommands : public ViewFeature
{
  public:
    using ViewFeature::ViewFeature;

    bool onCommand(int id) override;

    // STOP: ends a running test, keeping what it recorded (also when the program closes).
    void stopTest();
};
