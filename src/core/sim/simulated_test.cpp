/*
 * Feeds readings of a simulated plate through the same decoder and run functions in a fixed order:
 * settle, weigh for a power test, prepare the run, record, finish. Model, decoder and run share
 * one stream of readings, so each stage starts where the previous one stopped.
 */
#include "core/sim/simulated_test.h"

#include "core/acquisition/sample_decoder.h"
#include "core/measurement/calibration.h"
#include "core/measurement/recording.h"

#include <array>

namespace {

constexpr int32_t kWeighingSamples = 2020;

} // namespace

SimulatedTest simulateTest(const std::vector<Activity>& activities,
                           const SimulatedTestOptions& options)
{
    SimulatedTest result;
    TestRecord& test = *result.test;
    Calibration calibration = options.calibration;
    if (options.calibrated)
        calibration = {static_cast<float>(options.electronics.offset),
                       static_cast<float>(options.electronics.newtonsPerCount)};

    PlateModel model(options.electronics, options.seed);
    std::vector<JumpTruth> truths;
    model.setJumpListener([&](const JumpTruth& t) { truths.push_back(t); });
    for (const Activity& a : activities)
        model.enqueue(a);

    // These readings are discarded, so the activities must last beyond them: with the default of
    // 1000, the weighing begins at reading 1001.
    for (int32_t i = 0; i < options.settle && !model.finished(); ++i)
        (void)model.nextReading();
    SampleDecoder decoder(test, calibration);
    if (options.kind == TestKind::Power) {
        // Buffer and run end with this block, so no reading may reach the decoder before the next
        // attachRun.
        std::array<int32_t, kWeighingSamples> weighing{};
        AcqRun run;
        run.mode = AcqMode::Fill;
        run.limit = kWeighingSamples;
        run.buffer = weighing.data();
        run.bufferCells = kWeighingSamples;
        run.offset = static_cast<int32_t>(calibration.offset);
        decoder.attachRun(run);
        while (run.done == 0 && !model.finished())
            decoder.processReading(model.nextReading());
        test.bodyMass = bodyMassFromSamples(weighing.data(), calibration.gain);
    }

    AcqRun run;
    TestStart start;
    start.kind = options.kind;
    start.mode = options.mode;
    start.limit = options.limit;
    start.startForce = options.startForce;
    prepareTestRun(run, test, calibration, start);
    decoder.attachRun(run);
    // Stays -1 if the activities end before the start force is reached; then recorded is false and
    // no jumps are returned.
    int64_t first = -1; // stream sample of the recording's index 0
    while (run.done == 0 && !model.finished()) {
        // Noted before the reading, because processing it may end the wait.
        const bool waiting = run.waitingForStart != 0;
        decoder.processReading(model.nextReading());
        if (waiting && run.waitingForStart == 0)
            first = model.sampleIndex();
    }
    finishTestRun(run, test);
    result.recorded = first >= 0;
    if (first >= 0)
        for (const JumpTruth& t : truths)
            result.jumps.push_back(shiftedTruth(t, first));
    return result;
}
