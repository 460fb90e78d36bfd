#pragma once

// Protocols and batteries of a testing day. A protocol is a test type with how it is recorded
// (what starts the recording, where the athlete is weighed, what ends it, the safety limit of its
// duration); its analysis is the test type's with the home's analysis settings, the same the
// database keeps the trial's metrics with. A battery orders protocols with the trials each
// athlete does of each. The program has built-in ones; users add their own (kept by the store).
// Plain values: any thread.

#include "core/analysis/test_analysis.h"
#include "core/measurement/recording.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What starts the recording once the trial is armed.
enum class TrialStart
{
    OnPlate,    // the athlete stands on the plate: the recording starts at once and weighs the
                // quiet standing before the movement
    FromBox,    // a drop from a box: armed on an empty plate only, it starts at the contact
    StartForce, // when the force reaches the start force (the classic force test)
};

// What ends it.
enum class TrialEnd
{
    Movement,    // the movement is over: after the (last) landing, or once a pull has let go,
                 // the athlete stands still for the protocol's time
    Duration,    // the recording's duration
    Repetitions, // the number of repetitions
};

struct Protocol
{
    std::string key;  // unique, for command lines and files: "cmj", "drop-40"
    std::string name; // what the panel shows, UTF-8: "Drop jump 40 cm"
    TestType test = TestType::Countermovement;
    double boxHeightM = 0.0; // drop jumps
    TrialStart start = TrialStart::OnPlate;
    TrialEnd end = TrialEnd::Movement;
    int32_t startForceN = 20;   // StartForce, and the contact of FromBox
    double afterS = 1.5;        // Movement: standing still this long after the landing or pull
    double durationS = 5.0;     // Duration
    int32_t repetitions = 5;    // Repetitions
    double safetyLimitS = 10.0; // the recording ends here whatever happens
    bool builtIn = false;

    bool operator==(const Protocol&) const = default;
};

struct BatteryItem
{
    std::string protocol; // a protocol's key
    int32_t trials = 1;   // per athlete

    bool operator==(const BatteryItem&) const = default;
};

struct Battery
{
    std::string key;
    std::string name;
    std::vector<BatteryItem> items; // in the order they are done
    bool builtIn = false;

    bool operator==(const Battery&) const = default;
};

struct ProtocolLibrary
{
    std::vector<Protocol> protocols; // built-in ones first
    std::vector<Battery> batteries;

    [[nodiscard]] const Protocol* protocol(std::string_view key) const;
    [[nodiscard]] const Battery* battery(std::string_view key) const;
};

// Limits of the values a protocol may hold.
inline constexpr double kMaxSafetyLimitS = 60.0; // the sample buffer holds 61 s
inline constexpr double kMaxBoxHeightM = 1.5;
inline constexpr int32_t kMaxBatteryTrials = 20;

// The built-in protocols and batteries (the library without the user's).
[[nodiscard]] ProtocolLibrary builtInLibrary();
// The built-ins, then the user's protocols and batteries (a user's key that is a built-in one is
// left out).
[[nodiscard]] ProtocolLibrary withBuiltIns(const ProtocolLibrary& user);
// Only the user's.
[[nodiscard]] ProtocolLibrary userPart(const ProtocolLibrary& library);

// The sentence that says what is wrong with the protocol, empty when it can be used.
[[nodiscard]] std::string protocolProblem(const Protocol& protocol);
// The same of a battery in the library (its protocols must exist).
[[nodiscard]] std::string batteryProblem(const Battery& battery, const ProtocolLibrary& library);

// Power test for the jumps weighed at the start (countermovement and squat jump), force test for
// the others.
[[nodiscard]] TestKind testKindOf(TestType test);

// The contact of a drop jump and the rise of a force test begin before the start force is
// reached: a recording that starts at the start force keeps this much from before it.
inline constexpr int32_t kPreTriggerMs = 100;

// Samples of the plate kept from before the start force: kPreTriggerMs for the protocols that
// start at it, 0 for those that start on the plate.
[[nodiscard]] int32_t protocolPreTrigger(const Protocol& protocol);

// How the protocol's recording is started: the run's mode and limit (the safety limit, or the
// duration or repetitions; a pre-trigger buffer is their first part), the start force.
[[nodiscard]] TestStart protocolTestStart(const Protocol& protocol, int32_t startTime);

// "on the plate", "from a box", "start force"; and "movement", "duration", "repetitions".
[[nodiscard]] const char* trialStartName(TrialStart start);
[[nodiscard]] const char* trialEndName(TrialEnd end);
[[nodiscard]] std::optional<TrialStart> trialStartFromName(std::string_view name);
[[nodiscard]] std::optional<TrialEnd> trialEndFromName(std::string_view name);

// One line for lists: "starts on the plate, weighed standing still; ends 1.5 s after the
// landing once still; at most 10 s".
[[nodiscard]] std::string protocolSummary(const Protocol& protocol);
