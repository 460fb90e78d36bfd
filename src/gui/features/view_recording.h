#pragma once

// The one recording lifecycle of the program: a test recorded on the view from its start to its
// end, whoever started it (Perform, Power exer, a trial of the testing day). It opens the plate,
// runs the view's display timer, and says what happens: started, progressed at each display
// tick (the samples so far), and finished once, when the run has ended by itself (the reader
// says so), was stopped (STOP, Esc, closing) or was ended by its owner (the movement is over).
// Every feature that follows a recording listens here instead of watching timers; what the view
// shows after a recording is its owner's to decide.
//
// Threads: UI thread. The reader thread only tells of the run's end, queued to the UI thread.

#include "core/measurement/recording.h"

#include <QObject>

#include <cstdint>

class DeviceLink;
class ViewHost;
struct AppState;
struct ViewState;

// Who started the recording.
enum class RecordingOwner
{
    Measurement, // Perform and Power exer
    TestingDay,
};

enum class RecordingEnd
{
    Completed, // the run ended by itself: its limit, repetitions or the buffer
    Stopped,   // STOP, Esc or closing: every stored sample kept
    Ended,     // its owner saw the movement over: every stored sample kept
};

class ViewRecording : public QObject
{
    Q_OBJECT

  public:
    ViewRecording(ViewHost& host, ViewState& view, AppState& state, DeviceLink& link);
    ~ViewRecording() override;

    // Prepares the run, opens the plate and starts the display timer of its kind (the bars of a
    // repetition test, else the curve), the time axis over visibleSamples. False (after "Error
    // in communication") when the plate cannot be opened; the test in memory is then unchanged.
    [[nodiscard]] bool start(const TestStart& start, int32_t visibleSamples, RecordingOwner owner);

    bool active() const { return recording_.active(); }
    RecordingOwner owner() const { return owner_; }
    const AcqRun& run() const { return recording_.run(); }

    // Ends the recording, keeping every sample it stored; finished follows at once.
    void stop();
    void end();
    // The display tick has drawn: progressed follows.
    void tick();

  signals:
    void started(RecordingOwner owner);
    void progressed(int32_t samples);
    void finished(RecordingOwner owner, RecordingEnd how);

  private:
    void runDone(unsigned generation);
    void close(RecordingEnd how);

    ViewHost& host_;
    ViewState& view_;
    AppState& state_;
    TestRecording recording_;
    RecordingOwner owner_ = RecordingOwner::Measurement;
    unsigned generation_ = 0; // of the recording the reader's word belongs to
};
