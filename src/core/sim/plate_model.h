#pragma once

// A model of the plate: its electronics (offset, newtons per count, 12-bit range, noise, the
// ringing of its frame) and of what stands on it, producing the plate's byte stream one reading
// (1 ms) at a time, or the force at any sample rate for the traces of other plates.
// Deterministic for a given seed. Not thread-safe: PlateSimulator guards it.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Deliberately not the program's default calibration (offset 100, 1.0 N per count), so that
// calibrating the simulated plate changes something.
struct PlateElectronics
{
    double offset = 103.0;         // counts with the plate empty
    double newtonsPerCount = 1.25; // N per count
    double noise = 0.8;            // counts, standard deviation
    // The frame rings after each take-off and landing: a damped oscillation of this amplitude
    // (0: none), frequency and decay time.
    double ringingN = 0.0;
    double ringingHz = 60.0;
    double ringingMs = 12.0;
};

enum class ActivityKind
{
    Empty,
    Weight,              // a calibration weight of kg
    Stand,               // a person of kg standing, with a little sway
    CountermovementJump, // height in m
    SquatJump,           // height in m
    Repetitions,         // presses with the given peak forces in N
    DropJump,            // from a box of height m onto the plate, rebound of reboundHeight m
    Hops,                // count hops with contactMs and flightMs
    IsometricPull,       // from standing to a plateau of peakN at riseNPerS, held holdSeconds
    StepOff,
    Unplug, // the stream ends
};

struct Activity
{
    ActivityKind kind = ActivityKind::Empty;
    double seconds = 0.0; // for Empty, Weight and Stand; 0 = until something else is chosen
    double kg = 0.0;
    double height = 0.0;
    std::vector<double> peaks;
    // Jumps: the final unloading before the take-off lasts this long and the unweighting of a
    // countermovement starts smoothly; 0 for the abrupt take-off.
    double unloadMs = 0.0;
    double dipM = 0.0;          // squat jump: a countermovement of this depth before the push
    double reboundHeight = 0.0; // drop jump, m
    double contactMs = 0.0;     // drop jump and hops
    double flightMs = 0.0;      // hops
    int count = 0;              // hops
    double peakN = 0.0;         // isometric pull: plateau force (gross)
    double riseNPerS = 0.0;     // isometric pull: initial rate of rise
    double holdSeconds = 0.0;   // isometric pull: how long the pull lasts
    double sway = 1.0;          // stand: the person's sway, times the usual few tenths of a %

    static Activity empty(double seconds = 0.0) { return make(ActivityKind::Empty, seconds); }
    static Activity weight(double kg, double seconds = 0.0)
    {
        Activity a = make(ActivityKind::Weight, seconds);
        a.kg = kg;
        return a;
    }
    static Activity stand(double kg, double seconds = 0.0)
    {
        Activity a = make(ActivityKind::Stand, seconds);
        a.kg = kg;
        return a;
    }
    static Activity countermovementJump(double heightM)
    {
        Activity a = make(ActivityKind::CountermovementJump, 0.0);
        a.height = heightM;
        return a;
    }
    static Activity squatJump(double heightM)
    {
        Activity a = make(ActivityKind::SquatJump, 0.0);
        a.height = heightM;
        return a;
    }
    static Activity dropJump(double boxHeightM, double contactMs, double reboundHeightM)
    {
        Activity a = make(ActivityKind::DropJump, 0.0);
        a.height = boxHeightM;
        a.contactMs = contactMs;
        a.reboundHeight = reboundHeightM;
        return a;
    }
    static Activity hops(int count, double contactMs, double flightMs)
    {
        Activity a = make(ActivityKind::Hops, 0.0);
        a.count = count;
        a.contactMs = contactMs;
        a.flightMs = flightMs;
        return a;
    }
    static Activity isometricPull(double peakN, double riseNPerS, double holdSeconds)
    {
        Activity a = make(ActivityKind::IsometricPull, 0.0);
        a.peakN = peakN;
        a.riseNPerS = riseNPerS;
        a.holdSeconds = holdSeconds;
        return a;
    }
    static Activity repetitions(std::vector<double> peakForcesN)
    {
        Activity a = make(ActivityKind::Repetitions, 0.0);
        a.peaks = std::move(peakForcesN);
        return a;
    }
    static Activity stepOff() { return make(ActivityKind::StepOff, 0.0); }
    static Activity unplug() { return make(ActivityKind::Unplug, 0.0); }

  private:
    static Activity make(ActivityKind kind, double seconds)
    {
        Activity a;
        a.kind = kind;
        a.seconds = seconds;
        return a;
    }
};

// The truth of a jump, for holding the program's results against it. Sample indices count
// readings from the start of the stream, at its rate.
struct JumpTruth
{
    double rateHz = 1000.0;    // of the sample indices
    std::string kind;          // "countermovement", "squat", "drop", "hop" or "isometric"
    int64_t startSample = 0;   // first sample of the movement (into the squat for a squat jump)
    int64_t onsetSample = 0;   // first sample of the jump: the countermovement or the push
    int64_t lowestSample = 0;  // first sample that starts with the velocity back at zero or up
    int64_t takeoffSample = 0; // first sample of the flight
    int64_t landingSample = 0; // first sample after the flight
    double depth = 0.0;        // m the centre of gravity sinks from the onset to its lowest point
    double bodyMass = 0.0;
    double takeoffVelocity = 0.0; // m/s
    double flightTime = 0.0;      // s
    double height = 0.0;          // m
    // Drop jumps and hops: the contact before the take-off.
    int64_t contactSample = -1;     // first sample of the contact
    double contactTime = 0.0;       // s
    double touchdownVelocity = 0.0; // m/s, downwards at the contact
    int hop = 0;                    // 1 … count for hops
    // Squat jumps: the countermovement before the push, m (0 for none).
    double dip = 0.0;
    // Isometric pulls: the onset is onsetSample; forces in N (gross).
    double bodyWeight = 0.0;
    double peakForce = 0.0;
    std::vector<double> forceAt; // at 50, 90, 100, 150, 200 and 250 ms after the onset
};

// One JSON line, without the newline; the rate is named when it is not the plate's 1000 Hz.
std::string jumpTruthJson(const JumpTruth& truth);
// The truth with its sample indices counted from the stream's sample `first` (a recording's
// index 0).
JumpTruth shiftedTruth(JumpTruth truth, int64_t first);

// A segment of the force curve; segments are built from activities.
class ForceSegment
{
  public:
    virtual ~ForceSegment() = default;
    // Force in N at sample k of the segment.
    virtual double force(int64_t k) = 0;
    // Samples in the segment; -1 when it lasts until something else is chosen.
    virtual int64_t length() const = 0;
};

class PlateModel
{
  public:
    // rateHz: samples a second (the program's plate reads 1000).
    explicit PlateModel(PlateElectronics electronics = {}, uint64_t seed = 1,
                        double rateHz = 1000.0);
    ~PlateModel();

    // Runs after everything queued.
    void enqueue(const Activity& activity);
    // Stops what is going on and the queue, and starts this at once.
    void replace(const Activity& activity);

    // The queue is empty and the last activity with an end has ended (what stood on the plate
    // then stays). Also true once unplugged.
    bool finished() const;
    bool unplugged() const { return unplugged_; }
    // Plugged in again after an unplug: an empty plate, nothing queued.
    void replug();

    // Fraction of readings that get one byte corrupted (a tag no pair has).
    void setCorruptRate(double rate) { corruptRate_ = rate; }
    void setJumpListener(std::function<void(const JumpTruth&)> listener)
    {
        jumpListener_ = std::move(listener);
    }

    // The force of the next sample in N (advances the model).
    double nextForce();
    // The next reading in counts, as the electronics make it (advances the model).
    int nextReading();
    // The next reading as the plate sends it: 2 bytes, or 0 once unplugged.
    int nextBytes(uint8_t out[2]);

    int64_t sampleIndex() const { return sample_; }
    double rateHz() const { return rate_; }
    const PlateElectronics& electronics() const { return electronics_; }

  private:
    void advance(); // to the segment that makes the next sample
    void startNext();
    void begin(const Activity& activity);
    void beginDropJump(const Activity& activity);
    void beginHops(const Activity& activity);
    void beginPull(const Activity& activity);
    // The forces of stepping on, when the person does not stand on the plate yet.
    std::vector<double> stepOnIfNeeded(double mass);
    void tellTruth(JumpTruth truth);
    int64_t samples(double seconds) const;
    double ringing(int64_t sample);

    PlateElectronics electronics_;
    double rate_ = 1000.0;
    std::mt19937_64 rng_;
    std::normal_distribution<double> noise_{0.0, 1.0};
    std::uniform_real_distribution<double> unit_{0.0, 1.0};
    double corruptRate_ = 0.0;
    std::function<void(const JumpTruth&)> jumpListener_;

    std::vector<Activity> queue_;
    std::unique_ptr<ForceSegment> segment_;
    int64_t segmentSample_ = 0;
    int64_t sample_ = 0;
    bool unplugged_ = false;

    double lastForce_ = 0.0;    // N, the force the last sample had (without noise)
    double restingForce_ = 0.0; // N, what the plate carries when the current segment ends
    double personMass_ = 75.0;  // kg, who jumps when a jump is chosen
    bool personOn_ = false;
    double swayPhase_ = 0.0;
    double swayScale_ = 1.0;
    std::vector<int64_t> rings_; // samples where the frame starts ringing, in order
};

// The plate's encoding of a reading 0..4095: first byte tag 00, second byte tag 01.
inline void encodeReading(int reading, uint8_t out[2])
{
    out[0] = static_cast<uint8_t>((reading >> 6) & 0x3F);
    out[1] = static_cast<uint8_t>(0x40 | (reading & 0x3F));
}
