#pragma once

// The procedures an operator runs with the plate from the view: Perform (force test), Power exer
// (power test), Check, and the STOP button of a running test. Every test starts and ends through
// the view's one TestRecording. UI thread only.

#include "gui/features/view_feature.h"

#include <cstdint>

struct TestStart;

// Starts a recording on the view: the run prepared and the link opened, the display timer of its
// kind (the bars of a repetition test, else the curve), the time axis over visibleSamples and
// the running report with its STOP bar. False (after "Error in communication") when the plate
// cannot be opened; the test in memory is then unchanged. The Perform and Power exer commands
// and the testing panel's trials start this way.
[[nodiscard]] bool startViewRecording(const ViewContext& context, const TestStart& start,
                                      int32_t visibleSamples);

class MeasurementCommands : public ViewFeature
{
  public:
    using ViewFeature::ViewFeature;

    bool onCommand(int id) override;

    // Prepare and open the test run, start the display timer; false (after "Error in
    // communication") when the plate cannot be opened, the test in memory then unchanged.
    [[nodiscard]] bool startForceTest();
    [[nodiscard]] bool startPowerTest(float bodyMass);

    // STOP: ends a running test, keeping what it recorded.
    void stopTest();

  private:
    void perform();
    void powerExer();
    void check();
};
