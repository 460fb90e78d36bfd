#include "gui/features/online_display.h"

#include "core/measurement/run_status.h"
#include "core/render/online_drawing.h"
#include "gui/features/view_recording.h"
#include "gui/resources/resource_ids.h"

#include <QString>

bool OnlineDisplay::onCommand(int id)
{
    switch (id) {
    case cmd::CurveTick:
        onlineCurveTick();
        return true;
    case cmd::BarTick:
        onlineBarTick();
        return true;
    default:
        return false;
    }
}

void OnlineDisplay::onlineCurveTick()
{
    // A tick posted before STOP or before the end arrives after it: nothing is left to do.
    ViewRecording& recording = ctx_.recording;
    if (!recording.active())
        return;
    TestRecord& test = ctx_.state.test;
    const AcqRun& run = recording.run();
    // Without a canvas yet (a window never shown) the samples count as drawn all the same.
    int32_t drawn = run.count;
    ctx_.host.drawOnCanvas([&](DrawSurface& surface) {
        const OnlineCurveInput in{&test, &ctx_.state.settings, &ctx_.view, &run.count,
                                  ctx_.view.onlineDrawn};
        drawn = drawOnlineCurve(surface, in);
    });
    ctx_.view.onlineDrawn = drawn;
    // Read after drawing: the run only grows, so a repaint never shows less than was drawn.
    test.sampleCount = run.count;
    showRunStatus();
    recording.tick();
}

void OnlineDisplay::onlineBarTick()
{
    ViewRecording& recording = ctx_.recording;
    if (!recording.active())
        return;
    TestRecord& test = ctx_.state.test;
    ViewState& view = ctx_.view;
    const AcqRun& run = recording.run();
    const int32_t finished = test.repetitions.count;
    if (finished > view.shownRepetitions) {
        // A repetition has ended: the graph is drawn again with its bars.
        view.shownRepetitions = finished;
        ctx_.host.invalidateRect(kGraphRect);
    } else {
        const int32_t count = run.count;
        ctx_.host.drawOnCanvas([&](DrawSurface& surface) {
            drawLiveBar(surface,
                        {&test, &ctx_.state.settings, &view, count, ctx_.state.calibration.gain});
        });
    }
    test.sampleCount = run.count;
    showRunStatus();
    recording.tick();
}

void OnlineDisplay::showRunStatus()
{
    const std::string text = runStatusText(ctx_.recording.run(), ctx_.state.test.repetitions.count);
    ctx_.host.showStatusText(QString::fromStdString(text));
}
