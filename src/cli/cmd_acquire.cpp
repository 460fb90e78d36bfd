// tensa42-cli acquire: a raw byte stream of the plate, recorded into a data file.

#include "cli/cli_command.h"
#include "cli/cli_database.h"
#include "cli/cli_recording.h"
#include "core/acquisition/sample_decoder.h"
#include "core/datafiles/data_file.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

const char kHelpStart[] =
    "usage: tensa42-cli acquire --mode fill|timed|repetitions --limit N -i RAW|- -o FILE\n"
    "                           [--start-force NEWTONS] [--offset COUNTS] [--gain N_PER_COUNT]\n"
    "                           [--kind force|power] [--body-mass KG] [--start-time SECONDS]\n"
    "                           [--name TEXT] [--test TYPE [--box-height M]]\n"
    "                           [--athlete NAME|ID] [--database DB] [--home DIR]\n\n"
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
    "  --name         the subject's name (at most 66 characters)\n"
    "  --database DB  also add the recording to this athlete database (an SQLite file or a\n"
    "                 postgresql:// URL); without it, to the configured one (TENSA42_DATABASE,\n"
    "                 the program's choice) or the home's tensa42.db when that exists\n"
    "  --home DIR     the program's home whose database is meant (default: the program's)\n";

const char kHelpEnd[] =
    "\n"
    "Prints the run's counters, the peak indices and the repetition table. When the\n"
    "database cannot take the recording, the file is still saved and 'db sync' adds it later.\n";

const std::string& commandHelp()
{
    static const std::string text = std::string(kHelpStart) + kRecordingFactsHelp + kHelpEnd;
    return text;
}

int run(const std::vector<std::string>& args)
{
    std::set<std::string> options = recordingOptions();
    options.insert({"--start-time", "-i"});
    options.merge(databaseOptions());
    CliArgs a(options, {});
    if (const auto status =
            startCommand(a, args, {"acquire", helpText(commandHelp().c_str()), 0, 0, ""}))
        return *status;

    RecordingSetup setup;
    std::string message;
    if (!parseRecordingSetup(a, setup, message))
        return cliUsageError("acquire", message);
    CommandLineFacts facts;
    if (!parseRecordingFacts(a, setup.start.kind, facts, message))
        return cliUsageError("acquire", message);
    std::optional<int32_t> startTime;
    if (!a.intValue("--start-time", startTime))
        return cliUsageError("acquire", a.error());
    if (startTime)
        setup.start.startTime = *startTime;
    const auto input = a.value("-i");
    if (!input)
        return cliUsageError("acquire", "-i RAW is required");

    std::FILE* in = *input == "-" ? stdin : std::fopen(input->c_str(), "rb");
    if (in == nullptr)
        return cliFailure("acquire", "cannot read " + *input + ": " + std::strerror(errno));

    auto test = std::make_unique<TestRecord>();
    test->bodyMass = setup.bodyMass;
    AcqRun acqRun;
    prepareTestRun(acqRun, *test, setup.calibration, setup.start);
    SampleDecoder decoder(*test, setup.calibration);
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
    const FileResult saved = saveTestFile(setup.output, setup.subject, *test);
    if (!saved.ok)
        return cliFailure("acquire", fileMessage(saved.message, setup.output, saved.error));
    printRunSummary(acqRun, *test, setup.start.mode);
    return addSavedRecording("acquire", a, setup.output, facts) ? 0 : 1;
}

const CliRegistrar registrar({"acquire", "record a raw byte stream of the plate into a data file",
                              &run});

} // namespace
