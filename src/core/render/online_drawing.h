#pragma once

// What the online display draws between repaints while a test records: the new part of the
// force curve with the peak labels, and the bar of the repetition in progress. The scales are
// those the last drawing of the background left in the view state.
//
// Threads: UI thread. The reader thread appends samples, peaks and repetitions meanwhile; only
// samples below the count passed in (loaded with acquire order) are read.

#include "core/model/settings.h"
#include "core/model/test_record.h"
#include "core/render/draw_surface.h"
#include "core/render/view_state.h"

struct OnlineCurveInput
{
    const TestRecord* test = nullptr;
    const AppSettings* settings = nullptr;
    const ViewState* view = nullptr;
    const SharedInt* count = nullptr; // the run's count, read again before each step
    int32_t drawn = 0;                // samples already drawn
};

// Draws the segments from the last drawn sample to the run's count, then the labels of the peaks
// found so far (force test only, when the settings ask for them). Leaves the surface as it was.
// Returns the number of samples drawn so far.
int32_t drawOnlineCurve(DrawSurface& surface, const OnlineCurveInput& in);

struct LiveBarInput
{
    const TestRecord* test = nullptr;
    const AppSettings* settings = nullptr;
    const ViewState* view = nullptr;
    int32_t count = 0;        // samples the run has stored
    float currentGain = 1.0f; // N per count of the current calibration
};

// The running peak and the live force of the repetition in progress (shownRepetitions). Draws
// nothing before the first sample is stored, and nothing once the table has no slot left.
void drawLiveBar(DrawSurface& surface, const LiveBarInput& in);
