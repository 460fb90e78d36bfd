#pragma once

// Watches a protocol's trial as its samples arrive: before the recording, whether the plate is
// as the protocol wants it (empty for a drop from a box, the athlete on it for the others); during
// it, the weighing of the quiet standing, the movement, each flight and landing, the end of a
// pull, and when the movement is over (the athlete stands still for the protocol's time after
// the last landing, or has let go of the pull). A recording that goes on ends at the protocol's
// safety limit.
//
// Threads: UI thread, on the panel's timer. The reader thread fills the samples; update reads only
// those below a count loaded with acquire order, which are final.

#include "core/measurement/protocol.h"
#include "core/model/force_trace.h"
#include "core/model/test_record.h"

#include <cstdint>
#include <string>
#include <vector>

// N: less than this on the plate is nobody.
inline constexpr double kSomeoneOnPlateN = 100.0;
// ms the plate must stay as the protocol wants it before the recording starts.
inline constexpr int64_t kArmSettleMs = 300;
// ms of quiet standing the monitor weighs the athlete on.
inline constexpr int32_t kMonitorWeighingMs = 1000;
// ms of standing still that end a movement.
inline constexpr int32_t kStillMs = 1000;

// Before a trial is armed: the plate's force, read live, must stay as the protocol wants it for
// kArmSettleMs.
class ArmGate
{
  public:
    explicit ArmGate(TrialStart start) : start_(start) {}

    // A live reading of the plate in N at the time nowMs (any steady clock).
    void reading(double forceN, int64_t nowMs);
    // The recording may start.
    [[nodiscard]] bool open() const { return open_; }
    // Someone is on the plate now.
    [[nodiscard]] bool someoneOn() const { return someoneOn_; }
    // "Waiting for an empty plate: the athlete steps onto the box", ...
    [[nodiscard]] std::string waitingText() const;

  private:
    TrialStart start_;
    bool someoneOn_ = false;
    bool open_ = false;
    int64_t rightSince_ = -1;
};

enum class TrialStage
{
    WaitingForAthlete, // nobody standing still on the plate yet
    Ready,             // weighed: waits for the movement
    Moving,            // the movement has begun (a drop jump: the contact)
    InFlight,
    Landed,    // waits for the standing still after a landing
    Pulling,   // a pull above body weight
    LetGo,     // the pull has let go
    Recording, // a duration or repetitions: the run ends by itself
    Over,
};

enum class TrialEnding
{
    None,
    MovementOver, // standing still after the landing, or after the pull
    SteppedOff,   // the plate emptied after the movement
    SafetyLimit,  // the protocol's safety limit
    Completed,    // the run ended by itself after its duration or repetitions
};

// How a recording that the monitor did not end has ended: its duration or repetitions, or the
// safety limit of a movement.
[[nodiscard]] TrialEnding runEnding(const Protocol& protocol);

class TrialMonitor
{
  public:
    // The program's plate (1000 Hz): gain, newtons per count of the recording's calibration;
    // takeoffThresholdN: below it the plate counts as empty (the analyses' take-off threshold).
    TrialMonitor(const Protocol& protocol, double gain, double takeoffThresholdN);
    // A trace's forces at its rate; resolutionN: one step of its readings (0 unknown).
    TrialMonitor(const Protocol& protocol, Timebase timebase, double takeoffThresholdN,
                 double resolutionN = 0.0);

    // Looks at samples [seen, count) of the recording in counts (the plate's constructor);
    // count loaded with acquire order.
    void update(const int32_t* samples, int32_t count);
    // Looks at the samples of the trace it has not seen yet (the trace's constructor).
    void update(const ForceTrace& trace);

    [[nodiscard]] TrialStage stage() const { return stage_; }
    [[nodiscard]] TrialEnding ending() const { return ending_; }
    [[nodiscard]] bool over() const { return ending_ != TrialEnding::None; }
    // The samples looked at when the end was decided.
    [[nodiscard]] int32_t overAt() const { return overAt_; }
    // N, 0 until weighed.
    [[nodiscard]] double bodyWeightN() const { return bodyWeight_; }
    [[nodiscard]] int landings() const { return landings_; }
    // What the panel says: "Weighed 75.2 kg: jump when ready", "In the air", ...
    [[nodiscard]] std::string statusText() const;

  private:
    double force(int32_t i) const { return forces_[static_cast<size_t>(i)]; }
    void look(int32_t count);
    void step(int32_t i);
    void finish(TrialEnding ending, int32_t at);
    bool stillBefore(int32_t end) const;
    bool moved(double f) const;

    Protocol protocol_;
    Timebase timebase_;
    double gain_ = 1.0;       // counts to N, for update(samples, count)
    double resolution_ = 0.0; // N
    double threshold_;
    std::vector<double> forces_; // N, the samples looked at so far
    int32_t seen_ = 0;
    // Durations in samples at the recording's rate.
    int32_t safety_ = 0;
    int32_t after_ = 0;
    int32_t weighing_ = 0;
    int32_t still_ = 0;
    int32_t stillGrace_ = 0;
    int32_t landedRun_ = 0;
    int32_t steppedOff_ = 0;
    int32_t flightRun_ = 0;
    int32_t maxFlight_ = 0;
    // Standing still after a drop jump's landing is what its analysis weighs; the other
    // movements end without it once their time is up.
    bool needStillEnd_ = false;
    double stillBand_ = 0.01;

    TrialStage stage_ = TrialStage::WaitingForAthlete;
    TrialEnding ending_ = TrialEnding::None;
    int32_t overAt_ = 0;
    bool someoneSeen_ = false;

    // The weighing: the current still stretch.
    int32_t quietFrom_ = 0;
    double quietSum_ = 0.0;
    double bodyWeight_ = 0.0;

    int32_t lowRun_ = 0;   // samples below the threshold in a row
    int32_t highRun_ = 0;  // loaded samples in a row
    int32_t takeoff_ = -1; // first sample of the current flight
    int32_t landing_ = -1; // first sample of the last landing
    int32_t letGo_ = -1;   // where the pull came back to body weight
    int landings_ = 0;
};

// The body mass in kg that the jump analysis weighs in the recording's first count samples (its
// quiet standing before the take-off), 0 when nobody stood still on the plate. A power test is
// stored with it, so the analysis finds no difference between weighing and stored mass.
[[nodiscard]] float weighedBodyMass(const TestRecord& test, int32_t count,
                                    double takeoffThresholdN);
[[nodiscard]] float weighedBodyMass(const ForceTrace& trace, double takeoffThresholdN);
