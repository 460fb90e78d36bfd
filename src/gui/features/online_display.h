#pragma once

// The online display of a running test: every 100 ms tick draws the new part of the force curve
// or the bar of the repetition in progress, then tells the recording it has progressed (the
// recording itself hears of its end). UI thread; the ticks read what the reader thread appends
// (see graphs/online_drawing.h).

#include "gui/features/view_feature.h"

class OnlineDisplay : public ViewFeature
{
  public:
    using ViewFeature::ViewFeature;

    bool onCommand(int id) override;

    // Command 32790: time-mode force test and power test.
    void onlineCurveTick();
    // Command 32791: repetition-mode force test.
    void onlineBarTick();

  private:
    // What the test waits for or how far it has come, in the status bar.
    void showRunStatus();
};
