#include "core/sim/simulated_trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

SimulatedTrace simulateTrace(const std::vector<Activity>& activities,
                             const TraceSimOptions& options)
{
    SimulatedTrace result;
    const double rate = std::clamp(options.rateHz, kMinRateHz, kMaxRateHz);
    PlateElectronics electronics;
    electronics.noise = 0.0; // the trace's own noise, in N, below
    electronics.ringingN = options.ringingN;
    electronics.ringingHz = options.ringingHz;
    electronics.ringingMs = options.ringingMs;
    PlateModel model(electronics, options.seed, rate);
    model.setJumpListener([&](const JumpTruth& t) { result.jumps.push_back(t); });
    for (const Activity& a : activities)
        model.enqueue(a);

    std::mt19937_64 rng(options.seed ^ 0x9e3779b97f4a7c15ULL);
    std::normal_distribution<double> noise(0.0, std::max(options.noiseN, 0.0));
    auto reading = [&](double force) {
        double f = force + options.zeroN + (options.noiseN > 0.0 ? noise(rng) : 0.0);
        if (options.resolutionN > 0.0)
            f = std::round(f / options.resolutionN) * options.resolutionN;
        return f;
    };
    const auto longest = static_cast<int64_t>(std::max(options.maxSeconds, 0.0) * rate);
    ForceTrace& t = result.trace;
    t.timebase = Timebase(rate);
    t.resolutionN = std::max(options.resolutionN, 0.0);
    const double share = std::clamp(options.leftShare, 0.0, 1.0);
    while (!model.finished() && model.sampleIndex() < longest) {
        const double f = model.nextForce();
        if (options.twoPlates) {
            t.left.push_back(reading(f * share));
            t.right.push_back(reading(f * (1.0 - share)));
            t.total.push_back(t.left.back() + t.right.back());
        } else {
            t.total.push_back(reading(f));
        }
    }
    if (options.endAfterTakeoffMs >= 0.0 && !result.jumps.empty()) {
        const int64_t end =
            result.jumps.back().takeoffSample + t.timebase.samples(options.endAfterTakeoffMs);
        const auto n = static_cast<size_t>(std::clamp<int64_t>(end, 0, t.size()));
        t.total.resize(n);
        if (options.twoPlates) {
            t.left.resize(n);
            t.right.resize(n);
        }
    }
    std::erase_if(result.jumps, [&](const JumpTruth& j) {
        return j.startSample >= t.size() || j.takeoffSample >= t.size();
    });
    return result;
}

std::string traceText(const ForceTrace& t, bool timeColumn)
{
    std::string text;
    const bool two = t.twoPlates();
    if (timeColumn || two)
        text = std::string(timeColumn ? "time (s)\t" : "") +
               (two ? "left (N)\tright (N)\n" : "force (N)\n");
    text.reserve(text.size() + static_cast<size_t>(t.size()) * (timeColumn ? 22 : 11));
    char line[96];
    for (int32_t i = 0; i < t.size(); ++i) {
        int used = 0;
        if (timeColumn)
            used = std::snprintf(line, sizeof line, "%.6f\t",
                                 (t.firstSampleMs + t.timebase.ms(i)) / 1000.0);
        if (two)
            used +=
                std::snprintf(line + used, sizeof line - static_cast<size_t>(used), "%.3f\t%.3f\n",
                              t.left[static_cast<size_t>(i)], t.right[static_cast<size_t>(i)]);
        else
            used +=
                std::snprintf(line + used, sizeof line - static_cast<size_t>(used), "%.3f\n", t(i));
        text.append(line, static_cast<size_t>(used));
    }
    return text;
}
