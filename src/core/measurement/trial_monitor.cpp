#include "core/measurement/trial_monitor.h"

#include "core/analysis/jump_analysis.h"
#include "core/analysis/jump_phases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int32_t kLandedRunMs = kMinLandingMs; // loaded in a row: a landing, not ringing
constexpr int32_t kStillGraceMs = 2000; // a jump ends this much later when nobody stands still
constexpr int32_t kSteppedOffMs = 500;  // an empty plate this long ends a pull
constexpr double kWeighingBand = 0.03;  // of the level: still enough to weigh
constexpr double kMinWeighingBandN = 15.0;
constexpr double kMoveBand = 0.08; // of body weight: the movement has begun
constexpr double kMinMoveBandN = 40.0;
constexpr double kPullBand = 0.05; // of body weight above it: a pull
constexpr double kMinPullBandN = 50.0;

std::string kg(double newtons)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", newtons / kGravity);
    return text;
}

} // namespace

void ArmGate::reading(double forceN, int64_t nowMs)
{
    someoneOn_ = forceN >= kSomeoneOnPlateN;
    const bool right = start_ == TrialStart::FromBox   ? forceN < kSomeoneOnPlateN / 5.0
                       : start_ == TrialStart::OnPlate ? someoneOn_
                                                       : true;
    if (!right) {
        rightSince_ = -1;
        open_ = false;
        return;
    }
    if (rightSince_ < 0)
        rightSince_ = nowMs;
    open_ = nowMs - rightSince_ >= kArmSettleMs;
}

std::string ArmGate::waitingText() const
{
    if (start_ == TrialStart::FromBox)
        return someoneOn_ ? "Not armed: someone stands on the plate. A drop jump starts from the "
                            "box: step off the plate"
                          : "Waiting for an empty plate";
    if (start_ == TrialStart::OnPlate)
        return "Waiting for the athlete on the plate";
    return "Starting";
}

TrialMonitor::TrialMonitor(const Protocol& protocol, double gain, double takeoffThresholdN)
    : TrialMonitor(protocol, Timebase(kPlateRateHz), takeoffThresholdN, gain)
{
    gain_ = gain;
}

TrialMonitor::TrialMonitor(const Protocol& protocol, Timebase timebase, double takeoffThresholdN,
                           double resolutionN)
    : protocol_(protocol), timebase_(timebase), resolution_(resolutionN),
      threshold_(takeoffThresholdN)
{
    const auto samples = [&](double s) {
        return timebase_.samples(static_cast<double>(std::lround(s * 1000.0)));
    };
    safety_ = samples(std::clamp(protocol.safetyLimitS, 0.0, kMaxSafetyLimitS));
    after_ = samples(std::clamp(protocol.afterS, 0.0, kMaxSafetyLimitS));
    weighing_ = timebase_.samples(kMonitorWeighingMs);
    still_ = timebase_.samples(kStillMs);
    stillGrace_ = timebase_.samples(kStillGraceMs);
    landedRun_ = timebase_.samples(kLandedRunMs);
    steppedOff_ = timebase_.samples(kSteppedOffMs);
    flightRun_ = timebase_.samples(kMinFlightRunMs);
    maxFlight_ = timebase_.samples(kMaxFlightMs);
    needStillEnd_ = protocol.test == TestType::Drop;
    // The drop jump's analysis weighs the final standing within 1 % of its level.
    stillBand_ = needStillEnd_ ? 0.01 : 0.025;
    if (protocol.end != TrialEnd::Movement) {
        stage_ = TrialStage::Recording;
        safety_ = protocol.end == TrialEnd::Duration
                      ? samples(std::min(protocol.durationS, protocol.safetyLimitS))
                      : safety_;
    } else if (protocol.start == TrialStart::FromBox) {
        // The recording starts at the contact (its pre-trigger buffer just before): the plate
        // is empty until it, which is no flight.
        stage_ = TrialStage::Moving;
    }
}

bool TrialMonitor::moved(double f) const
{
    return std::abs(f - bodyWeight_) > std::max(kMoveBand * bodyWeight_, kMinMoveBandN);
}

void TrialMonitor::finish(TrialEnding ending, int32_t at)
{
    if (ending_ != TrialEnding::None)
        return;
    ending_ = ending;
    overAt_ = at;
    stage_ = TrialStage::Over;
}

void TrialMonitor::step(int32_t i)
{
    const double f = force(i);
    const bool isometric = protocol_.test == TestType::Isometric;
    if (f >= kSomeoneOnPlateN)
        someoneSeen_ = true;

    // The plate empty below the threshold: a flight once someone has stood on it.
    if (f < threshold_) {
        ++lowRun_;
        highRun_ = 0;
    } else {
        lowRun_ = 0;
        ++highRun_;
    }
    const bool flightBegins = someoneSeen_ && lowRun_ == flightRun_;

    switch (stage_) {
    case TrialStage::WaitingForAthlete: {
        const int32_t length = i - quietFrom_;
        const double level = length > 0 ? quietSum_ / length : f;
        if (length > 0 &&
            std::abs(f - level) > std::max(kWeighingBand * level, kMinWeighingBandN)) {
            quietFrom_ = i;
            quietSum_ = f;
        } else {
            quietSum_ += f;
        }
        const double mean = quietSum_ / (i + 1 - quietFrom_);
        if (i + 1 - quietFrom_ >= weighing_ && mean >= kSomeoneOnPlateN) {
            bodyWeight_ = mean;
            stage_ = TrialStage::Ready;
        }
        break;
    }
    case TrialStage::Ready:
        if (isometric && f > bodyWeight_ + std::max(kPullBand * bodyWeight_, kMinPullBandN))
            stage_ = TrialStage::Pulling;
        else if (!isometric && moved(f))
            stage_ = TrialStage::Moving;
        break;
    case TrialStage::InFlight:
        if (highRun_ >= landedRun_) {
            landing_ = i - landedRun_ + 1;
            ++landings_;
            stage_ = TrialStage::Landed;
        } else if (lowRun_ > maxFlight_) {
            // Longer than any jump's flight: the athlete has stepped off.
            finish(TrialEnding::SteppedOff, i + 1);
        }
        return;
    case TrialStage::Pulling:
        if (f <= bodyWeight_ + std::max(kPullBand * bodyWeight_, kMinPullBandN) * 0.6) {
            letGo_ = i;
            stage_ = TrialStage::LetGo;
        }
        break;
    case TrialStage::LetGo:
        if (f > bodyWeight_ + std::max(kPullBand * bodyWeight_, kMinPullBandN))
            stage_ = TrialStage::Pulling;
        else if (i + 1 - letGo_ >= after_)
            finish(TrialEnding::MovementOver, i + 1);
        break;
    case TrialStage::Moving:
    case TrialStage::Landed:
    case TrialStage::Recording:
    case TrialStage::Over:
        break;
    }
    if (stage_ == TrialStage::Over || stage_ == TrialStage::Recording)
        return;
    if (isometric) {
        if (someoneSeen_ && lowRun_ >= steppedOff_)
            finish(TrialEnding::SteppedOff, i + 1);
        return;
    }
    if (flightBegins) {
        takeoff_ = i - flightRun_ + 1;
        stage_ = TrialStage::InFlight;
    }
}

bool TrialMonitor::stillBefore(int32_t end) const
{
    const int32_t from = end - still_;
    if (from < landing_ || from < 0 || still_ < 1)
        return false;
    std::vector<double> last;
    last.reserve(static_cast<size_t>(still_));
    for (int32_t i = from; i < end; ++i)
        last.push_back(force(i));
    std::nth_element(last.begin(), last.begin() + still_ / 2, last.end());
    const double median = last[static_cast<size_t>(still_ / 2)];
    if (median < kSomeoneOnPlateN)
        return false;
    const double band = std::max(stillBand_ * median, 5.0 * std::abs(resolution_));
    for (int32_t i = from; i < end; ++i)
        if (std::abs(force(i) - median) > band)
            return false;
    return true;
}

void TrialMonitor::update(const int32_t* samples, int32_t count)
{
    if (over() || samples == nullptr)
        return;
    count = std::clamp(count, 0, kMaxSamples);
    for (auto i = static_cast<int32_t>(forces_.size()); i < count; ++i)
        forces_.push_back(samples[i] * gain_);
    look(count);
}

void TrialMonitor::update(const ForceTrace& trace)
{
    if (over())
        return;
    forces_.insert(forces_.end(), trace.total.begin() + static_cast<long>(forces_.size()),
                   trace.total.end());
    look(trace.size());
}

void TrialMonitor::look(int32_t count)
{
    for (; seen_ < count && !over(); ++seen_)
        step(seen_);
    if (over())
        return;
    if (stage_ == TrialStage::Landed) {
        const int32_t since = count - landing_;
        if (since >= after_ &&
            (stillBefore(count) || (!needStillEnd_ && since >= after_ + stillGrace_)))
            finish(TrialEnding::MovementOver, count);
    }
    if (!over() && count >= safety_ && safety_ > 0 && stage_ != TrialStage::Recording)
        finish(TrialEnding::SafetyLimit, count);
    else if (!over() && stage_ == TrialStage::Recording && protocol_.end == TrialEnd::Repetitions &&
             count >= safety_)
        finish(TrialEnding::SafetyLimit, count);
}

std::string TrialMonitor::statusText() const
{
    const bool pull = protocol_.test == TestType::Isometric;
    switch (stage_) {
    case TrialStage::WaitingForAthlete:
        return someoneSeen_ ? "Stand still on the plate: weighing"
                            : "Waiting for the athlete on the plate";
    case TrialStage::Ready:
        return "Weighed " + kg(bodyWeight_) +
               " kg: " + (pull ? "pull when ready" : "jump when ready");
    case TrialStage::Moving:
        return protocol_.start == TrialStart::FromBox ? "Contact" : "Moving";
    case TrialStage::InFlight:
        return "In the air";
    case TrialStage::Landed:
        return "Landed: stand still";
    case TrialStage::Pulling:
        return "Pulling";
    case TrialStage::LetGo:
        return "Let go: stand still";
    case TrialStage::Recording:
        return "Recording";
    case TrialStage::Over:
        break;
    }
    switch (ending_) {
    case TrialEnding::SteppedOff:
        return "Over: the athlete stepped off";
    case TrialEnding::SafetyLimit:
        return "Over: the safety limit was reached";
    case TrialEnding::Completed:
        return "Done";
    default:
        return "Over";
    }
}

TrialEnding runEnding(const Protocol& protocol)
{
    return protocol.end == TrialEnd::Movement ? TrialEnding::SafetyLimit : TrialEnding::Completed;
}

float weighedBodyMass(const TestRecord& test, int32_t count, double takeoffThresholdN)
{
    return weighedBodyMass(forceTraceOf(test, count), takeoffThresholdN);
}

float weighedBodyMass(const ForceTrace& f, double takeoffThresholdN)
{
    if (f.size() < f.timebase.samples(kMinFlightRunMs) || !forcesFinite(f))
        return 0.0f;
    const Flight flight = findFlight(f, 0, takeoffThresholdN);
    const QuietStart quiet =
        findQuietStanding(f, flight.takeoff != kNoIndex ? flight.takeoff : f.size());
    if (!(quiet.weight >= kSomeoneOnPlateN))
        return 0.0f;
    return static_cast<float>(quiet.weight / kGravity);
}
