#include "gui/features/view_recording.h"

#include "core/model/app_state.h"
#include "core/render/view_state.h"
#include "gui/features/view_host.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/message_box.h"

#include <QMetaObject>
#include <QString>

ViewRecording::ViewRecording(ViewHost& host, ViewState& view, AppState& state, DeviceLink& link)
    : host_(host), view_(view), state_(state), recording_(link, state.testRun, state.test)
{
}

ViewRecording::~ViewRecording()
{
    // Closing the program: nobody is told any more.
    const QSignalBlocker quiet(this);
    recording_.stop();
}

bool ViewRecording::start(const TestStart& start, int32_t visibleSamples, RecordingOwner owner)
{
    const unsigned generation = ++generation_;
    const bool opened = recording_.start(state_.calibration, start, [this, generation] {
        // The reader thread: a queued call, dropped when this is gone, reaches the UI thread.
        QMetaObject::invokeMethod(
            this, [this, generation] { runDone(generation); }, Qt::QueuedConnection);
    });
    if (!opened) {
        messageBox(host_.widget(), QString::fromLatin1(kErrorInCommunication));
        return false;
    }
    owner_ = owner;
    const bool bars = start.kind == TestKind::Force && start.mode == AcqMode::Repetitions;
    host_.startTestTimer(bars ? kBarTimer : kCurveTimer);
    // The time axis spans the seconds asked for, in repetition mode too.
    view_.shownRepetitions = 0;
    view_.onlineDrawn = 0;
    view_.y1 = Quantity::F;
    view_.visibleStart = 0;
    view_.visibleEnd = visibleSamples;
    emit started(owner);
    return true;
}

void ViewRecording::runDone(unsigned generation)
{
    // A word from a recording that has been stopped meanwhile is old news.
    if (generation != generation_ || !recording_.runDone())
        return;
    host_.killTestTimer();
    recording_.finish();
    host_.showStatusText({});
    emit finished(owner_, RecordingEnd::Completed);
}

void ViewRecording::close(RecordingEnd how)
{
    if (!recording_.active())
        return;
    host_.killTestTimer();
    recording_.stop();
    host_.showStatusText({});
    emit finished(owner_, how);
}

void ViewRecording::stop()
{
    close(RecordingEnd::Stopped);
}

void ViewRecording::end()
{
    close(RecordingEnd::Ended);
}

void ViewRecording::tick()
{
    if (recording_.active())
        emit progressed(recording_.run().count);
}
