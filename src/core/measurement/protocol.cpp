#include "core/measurement/protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

Protocol movementProtocol(const char* key, const char* name, TestType test, TrialStart start,
                          double afterS, double safetyS)
{
    Protocol p;
    p.key = key;
    p.name = name;
    p.test = test;
    p.start = start;
    p.end = TrialEnd::Movement;
    p.afterS = afterS;
    p.safetyLimitS = safetyS;
    p.builtIn = true;
    return p;
}

Protocol dropJump(const char* key, const char* name, double boxM)
{
    Protocol p = movementProtocol(key, name, TestType::Drop, TrialStart::FromBox, 1.5, 10.0);
    p.boxHeightM = boxM;
    return p;
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

bool validKey(const std::string& key)
{
    if (key.empty() || key.size() > 32)
        return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

bool within(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

} // namespace

const Protocol* ProtocolLibrary::protocol(std::string_view key) const
{
    for (const Protocol& p : protocols)
        if (p.key == key)
            return &p;
    return nullptr;
}

const Battery* ProtocolLibrary::battery(std::string_view key) const
{
    for (const Battery& b : batteries)
        if (b.key == key)
            return &b;
    return nullptr;
}

ProtocolLibrary builtInLibrary()
{
    ProtocolLibrary l;
    l.protocols.push_back(movementProtocol("cmj", "Countermovement jump", TestType::Countermovement,
                                           TrialStart::OnPlate, 1.5, 10.0));
    l.protocols.push_back(
        movementProtocol("sj", "Squat jump", TestType::Squat, TrialStart::OnPlate, 1.5, 10.0));
    l.protocols.push_back(dropJump("drop-30", "Drop jump 30 cm", 0.30));
    l.protocols.push_back(dropJump("drop-40", "Drop jump 40 cm", 0.40));
    l.protocols.push_back(
        movementProtocol("hops", "Repeated hops", TestType::Hops, TrialStart::OnPlate, 1.5, 20.0));
    l.protocols.push_back(movementProtocol("pull", "Isometric pull", TestType::Isometric,
                                           TrialStart::OnPlate, 1.0, 10.0));
    Protocol timed = movementProtocol("force-5s", "Force test 5 s", TestType::Force,
                                      TrialStart::StartForce, 1.5, 5.0);
    timed.end = TrialEnd::Duration;
    timed.durationS = 5.0;
    l.protocols.push_back(timed);
    Protocol reps = movementProtocol("force-5reps", "Force test 5 repetitions", TestType::Force,
                                     TrialStart::StartForce, 1.5, 60.0);
    reps.end = TrialEnd::Repetitions;
    reps.repetitions = 5;
    l.protocols.push_back(reps);

    l.batteries.push_back(
        {"jumps-pull", "Jumps and pull", {{"cmj", 2}, {"drop-40", 1}, {"pull", 1}}, true});
    l.batteries.push_back({"jumps-pull-long",
                           "Jumps and pull, more trials",
                           {{"cmj", 3}, {"drop-40", 2}, {"pull", 1}},
                           true});
    return l;
}

ProtocolLibrary withBuiltIns(const ProtocolLibrary& user)
{
    ProtocolLibrary l = builtInLibrary();
    const ProtocolLibrary builtIn = l;
    for (Protocol p : user.protocols)
        if (!builtIn.protocol(p.key)) {
            p.builtIn = false;
            l.protocols.push_back(std::move(p));
        }
    for (Battery b : user.batteries)
        if (!builtIn.battery(b.key)) {
            b.builtIn = false;
            l.batteries.push_back(std::move(b));
        }
    return l;
}

ProtocolLibrary userPart(const ProtocolLibrary& library)
{
    ProtocolLibrary l;
    for (const Protocol& p : library.protocols)
        if (!p.builtIn)
            l.protocols.push_back(p);
    for (const Battery& b : library.batteries)
        if (!b.builtIn)
            l.batteries.push_back(b);
    return l;
}

std::string protocolProblem(const Protocol& p)
{
    if (!validKey(p.key))
        return "the key '" + p.key + "' is not one: 1 to 32 small letters, digits, '-' or '_'";
    if (p.name.empty() || p.name.size() > 80)
        return "the name must have 1 to 80 characters";
    const bool drop = p.test == TestType::Drop;
    if (drop != (p.start == TrialStart::FromBox))
        return drop ? "a drop jump starts from a box, at the contact"
                    : "only a drop jump starts from a box";
    if (drop && !within(p.boxHeightM, 0.05, kMaxBoxHeightM))
        return "the box height must be 0.05 to " + number(kMaxBoxHeightM) + " m";
    if (p.test == TestType::Force) {
        if (p.end == TrialEnd::Movement)
            return "a force test ends after its duration or its repetitions";
    } else {
        if (p.start == TrialStart::StartForce)
            return "a jump or a pull starts with the athlete on the plate, weighed standing "
                   "still";
        if (p.end == TrialEnd::Repetitions)
            return "only a force test counts repetitions";
    }
    if (p.start != TrialStart::OnPlate && !within(p.startForceN, 5, 6000))
        return "the start force must be 5 to 6000 N";
    if (p.end == TrialEnd::Movement && !within(p.afterS, 0.5, 10.0))
        return "the time after the movement must be 0.5 to 10 s";
    if (p.end == TrialEnd::Duration && !within(p.durationS, 1.0, kMaxSafetyLimitS))
        return "the duration must be 1 to " + number(kMaxSafetyLimitS) + " s";
    if (p.end == TrialEnd::Repetitions && (p.repetitions < 1 || p.repetitions > kMaxRepetitions))
        return "the repetitions must be 1 to " + std::to_string(kMaxRepetitions);
    if (!within(p.safetyLimitS, 1.0, kMaxSafetyLimitS))
        return "the safety limit must be 1 to " + number(kMaxSafetyLimitS) + " s";
    return {};
}

std::string batteryProblem(const Battery& b, const ProtocolLibrary& library)
{
    if (!validKey(b.key))
        return "the key '" + b.key + "' is not one: 1 to 32 small letters, digits, '-' or '_'";
    if (b.name.empty() || b.name.size() > 80)
        return "the name must have 1 to 80 characters";
    if (b.items.empty())
        return "a battery needs at least one protocol";
    for (const BatteryItem& item : b.items) {
        if (!library.protocol(item.protocol))
            return "there is no protocol '" + item.protocol + "'";
        if (item.trials < 1 || item.trials > kMaxBatteryTrials)
            return "the trials of '" + item.protocol + "' must be 1 to " +
                   std::to_string(kMaxBatteryTrials);
    }
    return {};
}

TestKind testKindOf(TestType test)
{
    return test == TestType::Countermovement || test == TestType::Squat ? TestKind::Power
                                                                        : TestKind::Force;
}

int32_t protocolPreTrigger(const Protocol& p)
{
    return p.start == TrialStart::OnPlate ? 0 : Timebase(kPlateRateHz).samples(kPreTriggerMs);
}

TestStart protocolTestStart(const Protocol& p, int32_t startTime)
{
    TestStart s;
    s.kind = testKindOf(p.test);
    s.startTime = startTime;
    s.waitForStart = p.start != TrialStart::OnPlate;
    s.startForce = p.startForceN;
    s.preTrigger = protocolPreTrigger(p);
    // The pre-trigger buffer is the first part of the recording's duration.
    const auto ms = [](double seconds) {
        return static_cast<int32_t>(std::lround(std::clamp(seconds, 0.0, kMaxSafetyLimitS) * 1000));
    };
    switch (p.end) {
    case TrialEnd::Movement:
        // The monitor ends the recording when the movement is over; the run itself at the
        // safety limit.
        s.mode = AcqMode::Timed;
        s.limit = ms(p.safetyLimitS);
        break;
    case TrialEnd::Duration:
        s.mode = AcqMode::Timed;
        s.limit = ms(std::min(p.durationS, p.safetyLimitS));
        break;
    case TrialEnd::Repetitions:
        s.mode = AcqMode::Repetitions;
        s.limit = std::clamp(p.repetitions, 1, kMaxRepetitions);
        break;
    }
    return s;
}

const char* trialStartName(TrialStart start)
{
    switch (start) {
    case TrialStart::OnPlate:
        return "on-plate";
    case TrialStart::FromBox:
        return "from-box";
    case TrialStart::StartForce:
        return "start-force";
    }
    return "on-plate";
}

const char* trialEndName(TrialEnd end)
{
    switch (end) {
    case TrialEnd::Movement:
        return "movement";
    case TrialEnd::Duration:
        return "duration";
    case TrialEnd::Repetitions:
        return "repetitions";
    }
    return "movement";
}

std::optional<TrialStart> trialStartFromName(std::string_view name)
{
    for (TrialStart s : {TrialStart::OnPlate, TrialStart::FromBox, TrialStart::StartForce})
        if (name == trialStartName(s))
            return s;
    return std::nullopt;
}

std::optional<TrialEnd> trialEndFromName(std::string_view name)
{
    for (TrialEnd e : {TrialEnd::Movement, TrialEnd::Duration, TrialEnd::Repetitions})
        if (name == trialEndName(e))
            return e;
    return std::nullopt;
}

std::string protocolSummary(const Protocol& p)
{
    std::string text;
    switch (p.start) {
    case TrialStart::OnPlate:
        text = "starts on the plate, weighed standing still";
        break;
    case TrialStart::FromBox:
        text = "from a " + number(p.boxHeightM * 100.0) +
               " cm box onto the empty plate, starts at the contact";
        break;
    case TrialStart::StartForce:
        text = "starts at " + std::to_string(p.startForceN) + " N";
        break;
    }
    switch (p.end) {
    case TrialEnd::Movement:
        text += p.test == TestType::Isometric
                    ? "; ends " + number(p.afterS) + " s after the pull"
                    : "; ends " + number(p.afterS) + " s after the landing once still";
        text += "; at most " + number(p.safetyLimitS) + " s";
        break;
    case TrialEnd::Duration:
        text += "; lasts " + number(std::min(p.durationS, p.safetyLimitS)) + " s";
        break;
    case TrialEnd::Repetitions:
        text += "; ends after " + std::to_string(p.repetitions) + " repetitions; at most " +
                number(p.safetyLimitS) + " s";
        break;
    }
    return text;
}
