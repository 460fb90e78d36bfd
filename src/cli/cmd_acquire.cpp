// tensa42-cli acquire: a raw byte stream of the plate, recorded into a data file.

#include "acquisition/sample_decoder.h"
#include "cli/cli_command.h"
#include "cli/cli_util.h"
#include "datafiles/cp1252.h"
#include "datafiles/test_file.h"
#include "measurement/test_run.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

const char kHelp[] =
    "usage: tensa42-cli acquire --mode fill|timed|repetitions --limit N -i RAW|- -o FILE\n"
    "                           [--start-force NEWTONS] [--offset COUNTS] [--gain N_PER_COUNT]\n"
    "                           [--kind force|power] [--body-mass KG] [--start-time SECONDS]\n"
    "                           [--name TEXT]\n\n"
    "Feeds a raw byte stream of the plate (a file, or '-' for standard input) through the\n"
    "decoder into a run prepared as a test start prepares it, ends the test as its normal end\n"
    "does and saves it as a data file.\n\n"
    "  --mode         fill, timed (notes the force peaks) or repetitions\n"
    "  --limit        samples to store (fill, timed; 1 ms each) or repetitions to capture\n"
    "  --start-force  wait until the force reaches this many newtons; the reading that\n"
    "                 reaches it starts the recording, storing begins with the next one\n"
    "  --offset       calibration offset in raw counts (default 100; truncated for the run)\n"
    "  --gain         calibration gain in newtons per count (default 1)\n"
    "  --kind         force or power (default: power for a .v42 output, else force); a\n"
    "                 power recording is smoothed and its velocity and height computed\n"
    "                 before saving\n"
    "  --body-mass    body mass in kg stored with the test (default 0)\n"
    "  --start-time   start time in seconds since 1970 (default now)\n"
    "  --name         the subject's name (at most 66 characters)\n\n"
    "Prints the run's counters, the peak indices and the repetition table.\n";

int run(const std::vector<std::string>& args)
{
    CliArgs a({"--mode", "--limit", "--start-force", "--offset", "--gain", "--kind", "--body-mass",
               "--start-time", "--name", "-i", "-o"},
              {});
    if (!a.parse(args))
        return cliUsageError("acquire", a.error());
    if (a.helpRequested()) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (!a.positional().empty())
        return cliUsageError("acquire", "unexpected argument '" + a.positional()[0] + "'");

    TestStart start;
    const auto mode = a.value("--mode");
    if (!mode)
        return cliUsageError("acquire", "--mode is required");
    if (*mode == "fill")
        start.mode = AcqMode::Fill;
    else if (*mode == "timed")
        start.mode = AcqMode::Timed;
    else if (*mode == "repetitions")
        start.mode = AcqMode::Repetitions;
    else
        return cliUsageError("acquire", "--mode must be fill, timed or repetitions");

    std::optional<int32_t> limit, startForce, startTime;
    std::optional<double> offset, gain, bodyMass;
    if (!a.intValue("--limit", limit) || !a.intValue("--start-force", startForce) ||
        !a.intValue("--start-time", startTime) || !a.floatValue("--offset", offset) ||
        !a.floatValue("--gain", gain) || !a.floatValue("--body-mass", bodyMass))
        return cliUsageError("acquire", a.error());
    if (!limit || *limit < 1)
        return cliUsageError("acquire", "--limit must be a whole number of at least 1");
    const auto input = a.value("-i");
    const auto output = a.value("-o");
    if (!input || !output)
        return cliUsageError("acquire", "both -i RAW and -o FILE are required");

    auto test = std::make_unique<TestRecord>();
    SubjectInfo subject;
    std::string message;
    if (!kindFromOption(a.value("--kind"), *output, start.kind, message))
        return cliUsageError("acquire", message);
    if (const auto name = a.value("--name")) {
        subject.name = cp1252FromUtf8(*name);
        if (subject.name.size() > 66)
            return cliUsageError("acquire", "--name takes at most 66 characters");
    }

    Calibration calibration;
    if (offset)
        calibration.offset = static_cast<float>(*offset);
    if (gain)
        calibration.gain = static_cast<float>(*gain);
    start.limit = *limit;
    start.waitForStart = startForce.has_value();
    start.startForce = startForce.value_or(0);
    start.startTime = startTime.value_or(currentStartTime());
    if (bodyMass)
        test->bodyMass = static_cast<float>(*bodyMass);

    std::FILE* in = *input == "-" ? stdin : std::fopen(input->c_str(), "rb");
    if (in == nullptr)
        return cliFailure("acquire", "cannot read " + *input + ": " + std::strerror(errno));

    AcqRun acqRun;
    prepareTestRun(acqRun, *test, calibration, start);
    SampleDecoder decoder(*test, calibration);
    decoder.attachRun(acqRun);
    uint8_t buffer[65536];
    size_t n;
    while (acqRun.done == 0 && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        decoder.feedBytes(buffer, n);
    const bool readError = std::ferror(in) != 0;
    if (in != stdin)
        std::fclose(in);
    if (readError)
        return cliFailure("acquire", "error reading " + *input);

    finishTestRun(acqRun, *test);
    const FileResult saved = SaveTestFile(*output, subject, *test);
    if (!saved.ok)
        return cliFailure("acquire", saved.message + ": " + *output);

    std::printf("received: %d\n", acqRun.received.load());
    std::printf("count: %d\n", acqRun.count.load());
    std::printf("done: %d\n", acqRun.done.load());
    std::printf("waiting_for_start: %d\n", acqRun.waitingForStart.load());
    if (start.mode == AcqMode::Timed) {
        const int32_t peaks = test->peakCount;
        std::printf("peak_count: %d\n", peaks);
        std::printf("peak_index:");
        for (int32_t i = 0; i < peaks; ++i)
            std::printf(" %d", test->peakIndex[static_cast<size_t>(i)].load());
        std::printf("\n");
    }
    std::printf("repetition_count: %d\n", test->repetitions.count.load());
    for (int32_t i = 0; i < test->repetitions.count; ++i) {
        const auto k = static_cast<size_t>(i);
        std::printf("repetition %d: peak=%d mean=%d\n", i + 1, test->repetitions.peak[k].load(),
                    test->repetitions.mean[k].load());
    }
    return 0;
}

const CliRegistrar registrar({"acquire", "record a raw byte stream of the plate into a data file",
                              &run});

} // namespace
