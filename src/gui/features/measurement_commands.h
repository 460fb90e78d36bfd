#pragma once

// The procedures an operator runs with the plate from the view: Perform (force test), Power exer
// (power test), Check, and the STOP button of a running test. Every test starts and ends through
// the view's one ViewRecording; after one of its own the view shows the curve graph (the bars
// of a repetition test), or nothing after a force test stopped. UI thread only.

#include "gui/features/view_feature.h"
#include "gui/features/view_recording.h"

#include <cstdint>

struct TestStart;

class MeasurementCommands : public ViewFeature
{
  public:
    explicit MeasurementCommands(const ViewContext& context);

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
    void finished(RecordingOwner owner, RecordingEnd how);
};
