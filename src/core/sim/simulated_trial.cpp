#include "core/sim/simulated_trial.h"

#include "core/acquisition/sample_decoder.h"
#include "core/measurement/recording.h"

#include <algorithm>

SimulatedTrial simulateTrial(const Protocol& protocol, const std::vector<Activity>& before,
                             const std::vector<Activity>& during,
                             const SimulatedTrialOptions& options)
{
    SimulatedTrial result;
    TestRecord& test = *result.test;
    const Calibration calibration{static_cast<float>(options.electronics.offset),
                                  static_cast<float>(options.electronics.newtonsPerCount)};
    PlateModel model(options.electronics, options.seed);
    std::vector<JumpTruth> truths;
    model.setJumpListener([&](const JumpTruth& t) { truths.push_back(t); });
    for (const Activity& a : before)
        model.enqueue(a);
    int32_t guard = 0;
    while (!model.finished() && ++guard < 600000)
        (void)model.nextReading();

    // The gate reads the plate live, one reading a millisecond.
    ArmGate gate(protocol.start);
    for (int32_t ms = 0; ms < options.gateLimitMs && !gate.open(); ++ms) {
        const int reading = model.nextReading();
        gate.reading((reading - options.electronics.offset) * options.electronics.newtonsPerCount,
                     ms);
    }
    if (!gate.open())
        return result;
    result.armed = true;
    truths.clear();

    SampleDecoder decoder(test, calibration);
    AcqRun run;
    prepareTestRun(run, test, calibration, protocolTestStart(protocol, 0));
    decoder.attachRun(run);
    // What the athlete does now replaces what stood on the plate; the rest follows.
    for (size_t i = 0; i < during.size(); ++i) {
        if (i == 0)
            model.replace(during[i]);
        else
            model.enqueue(during[i]);
    }
    TrialMonitor monitor(protocol, calibration.gain, options.takeoffThresholdN);
    int64_t first = run.waitingForStart != 0 ? -1 : model.sampleIndex();
    // A run that waits for the start force and never gets it ends after the safety limit too.
    const int64_t giveUp =
        model.sampleIndex() + 1000 * (static_cast<int64_t>(kMaxSafetyLimitS) + 5);
    while (run.done == 0 && !model.unplugged() && model.sampleIndex() < giveUp) {
        for (int32_t k = 0; k < options.tickMs && run.done == 0; ++k) {
            const bool waiting = run.waitingForStart != 0;
            decoder.processReading(model.nextReading());
            if (waiting && run.waitingForStart == 0)
                first = model.sampleIndex() - run.count; // the pre-trigger readings before it
        }
        monitor.update(test.samples.data(), run.count);
        if (monitor.over())
            break;
    }
    result.monitorWeighingKg = static_cast<float>(monitor.bodyWeightN() / kGravity);
    if (test.kind == TestKind::Power)
        test.bodyMass = weighedBodyMass(test, run.count, options.takeoffThresholdN);
    result.ending = monitor.over() ? monitor.ending() : runEnding(protocol);
    if (!options.finish)
        test.sampleCount = run.count;
    else if (monitor.over())
        stopTestRun(run, test);
    else
        finishTestRun(run, test);
    result.endedAt = test.sampleCount;
    result.recorded = test.sampleCount > 0;
    if (first >= 0)
        for (const JumpTruth& t : truths)
            result.jumps.push_back(shiftedTruth(t, first));
    return result;
}
