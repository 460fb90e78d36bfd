#include "cli/cli_recording.h"

#include "core/datafiles/cp1252.h"
#include "core/measurement/calibration.h"

#include <cmath>
#include <cstdio>
#include <limits>

std::set<std::string> recordingOptions()
{
    return {"--mode", "--limit",     "--start-force", "--offset", "--gain",
            "--kind", "--body-mass", "--name",        "-o"};
}

bool parseRecordingSetup(CliArgs& args, RecordingSetup& setup, std::string& message)
{
    const auto mode = args.value("--mode");
    if (!mode) {
        message = "--mode is required";
        return false;
    }
    if (*mode == "fill") {
        setup.start.mode = AcqMode::Fill;
    } else if (*mode == "timed") {
        setup.start.mode = AcqMode::Timed;
    } else if (*mode == "repetitions") {
        setup.start.mode = AcqMode::Repetitions;
    } else {
        message = "--mode must be fill, timed or repetitions";
        return false;
    }

    std::optional<int32_t> limit, startForce;
    std::optional<double> offset, gain, bodyMass;
    if (!args.intValue("--limit", limit) || !args.intValue("--start-force", startForce) ||
        !args.floatValue("--offset", offset) || !args.floatValue("--gain", gain) ||
        !args.floatValue("--body-mass", bodyMass)) {
        message = args.error();
        return false;
    }
    if (!limit || *limit < 1) {
        message = "--limit must be a whole number of at least 1";
        return false;
    }
    const auto output = args.value("-o");
    if (!output) {
        message = "-o FILE is required";
        return false;
    }
    setup.output = *output;
    if (!kindFromOption(args.value("--kind"), setup.output, setup.start.kind, message))
        return false;
    if (const auto name = args.value("--name")) {
        // The nearest spelling, as the program writes a name: "Łucja" is "Lucja", not "?ucja".
        setup.subject.name = cp1252NearestFromUtf8(*name);
        if (setup.subject.name.size() > 66) {
            message = "--name takes at most 66 characters";
            return false;
        }
    }
    // Checked as doubles: a value beyond float's range has no float to be cast to.
    if (offset && !(std::fabs(*offset) <= kMaxPlausibleOffset)) {
        message = "--offset must be a count between -100000 and 100000";
        return false;
    }
    if (gain && !(std::fabs(*gain) <= kMaxPlausibleGain)) {
        message = "--gain must be between -100000 and 100000 newtons per count";
        return false;
    }
    if (bodyMass && !(std::fabs(*bodyMass) <= std::numeric_limits<float>::max())) {
        message = "--body-mass is out of range";
        return false;
    }
    if (offset)
        setup.calibration.offset = static_cast<float>(*offset);
    if (gain)
        setup.calibration.gain = static_cast<float>(*gain);
    setup.start.limit = *limit;
    setup.start.waitForStart = startForce.has_value();
    setup.start.startForce = startForce.value_or(0);
    setup.start.startTime = currentStartTime();
    setup.bodyMass = static_cast<float>(bodyMass.value_or(0.0));
    return true;
}

void printRunSummary(const AcqRun& run, const TestRecord& test, AcqMode mode)
{
    std::printf("received: %d\n", run.received.load());
    std::printf("count: %d\n", run.count.load());
    std::printf("done: %d\n", run.done.load());
    std::printf("waiting_for_start: %d\n", run.waitingForStart.load());
    if (mode == AcqMode::Timed) {
        const int32_t peaks = test.peakCount;
        std::printf("peak_count: %d\n", peaks);
        std::printf("peak_index:");
        for (int32_t i = 0; i < peaks; ++i)
            std::printf(" %d", test.peakIndex[static_cast<size_t>(i)].load());
        std::printf("\n");
    }
    std::printf("repetition_count: %d\n", test.repetitions.count.load());
    for (int32_t i = 0; i < test.repetitions.count; ++i) {
        const auto k = static_cast<size_t>(i);
        std::printf("repetition %d: peak=%d mean=%d\n", i + 1, test.repetitions.peak[k].load(),
                    test.repetitions.mean[k].load());
    }
}
