// tensa42-cli record: one recording from the plate itself, saved as a data file.

#include "cli/cli_command.h"
#include "cli/cli_database.h"
#include "cli/cli_recording.h"
#include "core/acquisition/device_link.h"
#include "core/acquisition/port_map.h"
#include "core/acquisition/sample_decoder.h"
#include "core/datafiles/data_file.h"
#include "core/datafiles/recovery_file.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

const char kHelpStart[] =
    "usage: tensa42-cli record --mode fill|timed|repetitions --limit N -o FILE\n"
    "                          [--start-force NEWTONS] [--offset COUNTS] [--gain N_PER_COUNT]\n"
    "                          [--kind force|power] [--body-mass KG] [--name TEXT]\n"
    "                          [--port-map COMn=DEVICE[,...]] [--timeout SECONDS]\n"
    "                          [--test TYPE [--box-height M]] [--athlete NAME|ID]\n"
    "                          [--database DB] [--home DIR]\n\n"
    "Opens the plate as the program does (the USB plate \"Kavro tensa42\" if present, else\n"
    "the serial port COM1), records one run prepared as a test start prepares it, ends the\n"
    "test as its normal end does and saves it as a data file.\n\n"
    "  --mode         fill, timed (notes the force peaks) or repetitions\n"
    "  --limit        samples to store (fill, timed; 1 ms each) or repetitions to capture\n"
    "  --start-force  wait until the force reaches this many newtons; the reading that\n"
    "                 reaches it starts the recording, storing begins with the next one\n"
    "  --offset       calibration offset in raw counts (default 100; truncated for the run)\n"
    "  --gain         calibration gain in newtons per count (default 1)\n"
    "  --kind         force or power (default by the extension of FILE: .v42 is power); a\n"
    "                 power recording is smoothed and its velocity and height computed\n"
    "  --body-mass    body mass in kg stored with the test (default 0)\n"
    "  --name         the subject's name (at most 66 characters)\n"
    "  --port-map     the device a serial port name stands for, e.g. COM1=/dev/ttyUSB0\n"
    "                 (also from the environment variable TENSA42_PORT_MAP; the option wins)\n"
    "  --timeout      give up waiting after this many seconds\n"
    "  --database DB  also add the recording to this athlete database (an SQLite file or a\n"
    "                 postgresql:// URL); without it, to the configured one (TENSA42_DATABASE,\n"
    "                 the program's choice) or the home's tensa42.db when that exists\n"
    "  --home DIR     the program's home whose database is meant (default: the program's)\n";

const char kHelpEnd[] =
    "\n"
    "Ctrl-C ends the recording early and saves what was recorded, as STOP does. A recording\n"
    "that stored no sample (the start force was never reached) writes no file. When FILE\n"
    "cannot be written, the recording is kept beside FILE's folder, else in the temporary\n"
    "folder, as NAME-recovered-DATE-TIME.EXT, and the message says where.\n\n"
    "Exit status: 0 recorded and saved; 1 no plate (\"Error in communication\"), plate lost,\n"
    "nothing recorded, or FILE could not be written; 2 bad options; 3 the time-out came\n"
    "first (what was recorded is saved as STOP would).\n";

const std::string& commandHelp()
{
    static const std::string text = std::string(kHelpStart) + kRecordingFactsHelp + kHelpEnd;
    return text;
}

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int)
{
    interrupted = 1;
}

// Restores the previous handlers when the recording is over.
struct InterruptGuard
{
    using Handler = void (*)(int);
    Handler previousInt, previousTerm;
    InterruptGuard()
    {
        interrupted = 0;
        previousInt = std::signal(SIGINT, onInterrupt);
        previousTerm = std::signal(SIGTERM, onInterrupt);
    }
    ~InterruptGuard()
    {
        std::signal(SIGINT, previousInt);
        std::signal(SIGTERM, previousTerm);
    }
};

// Saves the test beside the output's folder, else in the temporary folder, under a name no file
// has yet. The path written, or empty when neither place takes it.
std::string saveElsewhere(const std::string& output, const SubjectInfo& subject, TestRecord& test)
{
    namespace fs = std::filesystem;
    const fs::path target(output);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code ec;
    std::vector<fs::path> places{fs::absolute(folder, ec).parent_path()};
    if (const fs::path temp = fs::temp_directory_path(ec); !ec)
        places.push_back(temp);
    return saveRecoveryFile(places, target.stem().string(), target.extension().string(), subject,
                            test);
}

int run(const std::vector<std::string>& args)
{
    std::set<std::string> options = recordingOptions();
    options.insert({"--port-map", "--timeout"});
    options.merge(databaseOptions());
    CliArgs a(options, {});
    if (const auto status =
            startCommand(a, args, {"record", helpText(commandHelp().c_str()), 0, 0, ""}))
        return *status;

    RecordingSetup setup;
    std::string message;
    if (!parseRecordingSetup(a, setup, message))
        return cliUsageError("record", message);
    CommandLineFacts facts;
    if (!parseRecordingFacts(a, setup.start.kind, facts, message))
        return cliUsageError("record", message);
    std::optional<double> timeout;
    if (!a.floatValue("--timeout", timeout))
        return cliUsageError("record", a.error());
    if (timeout && !(*timeout > 0.0 && *timeout < 1e7))
        return cliUsageError("record", "--timeout must be a positive number of seconds");

    PortMap ports;
    if (!ports.assignFromEnvironment(&message))
        return cliUsageError("record", std::string(kPortMapVariable) + ": " + message);
    if (const auto map = a.value("--port-map"); map && !ports.assign(*map, &message))
        return cliUsageError("record", message);

    auto test = std::make_unique<TestRecord>();
    test->bodyMass = setup.bodyMass;
    AcqRun acqRun;
    SampleDecoder decoder(*test, setup.calibration);
    DeviceLink link(decoder);
    link.setPortMap(ports);
    TestRecording recording(link, acqRun, *test);

    InterruptGuard guard;
    if (!recording.start(setup.calibration, setup.start))
        return cliFailure("record", "Error in communication");

    using Clock = std::chrono::steady_clock;
    const auto deadline = timeout ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(*timeout))
                                  : Clock::time_point::max();
    enum class End
    {
        Done,
        Interrupted,
        TimedOut,
        Lost
    } end = End::Done;
    while (true) {
        if (recording.runDone()) {
            end = End::Done;
            break;
        }
        if (interrupted != 0) {
            end = End::Interrupted;
            break;
        }
        if (link.deviceLost()) {
            end = End::Lost;
            break;
        }
        if (Clock::now() >= deadline) {
            end = End::TimedOut;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (end == End::Done)
        recording.finish();
    else
        recording.stop();

    // A run that never reached its start force holds nothing worth a file: an existing file
    // with a real test must not be replaced by an empty one.
    if (test->sampleCount == 0) {
        printRunSummary(acqRun, *test, setup.start.mode);
        const std::string nothing = "nothing was recorded and " + setup.output + " was not written";
        switch (end) {
        case End::Done:
        case End::Interrupted:
            std::printf("end: stopped\n");
            return cliFailure("record", "stopped; " + nothing);
        case End::TimedOut:
            std::printf("end: timed out\n");
            std::fprintf(stderr, "tensa42-cli record: timed out; %s\n", nothing.c_str());
            return 3;
        case End::Lost:
            std::printf("end: plate lost\n");
            return cliFailure("record", "Error in communication: the plate went away; " + nothing);
        }
    }

    std::string keptIn;
    const FileResult saved = saveTestFile(setup.output, setup.subject, *test);
    if (!saved.ok) {
        // The recording cannot be made again: keep it where it can be written.
        keptIn = saveElsewhere(setup.output, setup.subject, *test);
        const std::string failed = fileMessage(saved.message, setup.output, saved.error);
        if (keptIn.empty())
            return cliFailure("record", failed + "; the recording could not be kept anywhere");
        std::fprintf(stderr, "tensa42-cli record: %s; the recording is kept in %s\n",
                     failed.c_str(), keptIn.c_str());
    }

    printRunSummary(acqRun, *test, setup.start.mode);
    const bool factsKept = !keptIn.empty() || addSavedRecording("record", a, setup.output, facts);
    const int savedStatus = keptIn.empty() && factsKept ? 0 : 1;
    switch (end) {
    case End::Done:
        std::printf("end: done\n");
        return savedStatus;
    case End::Interrupted:
        std::printf("end: stopped\n");
        return savedStatus;
    case End::TimedOut:
        std::printf("end: timed out\n");
        std::fprintf(stderr, "tensa42-cli record: timed out; what was recorded is saved\n");
        return 3;
    case End::Lost:
        std::printf("end: plate lost\n");
        return cliFailure("record", "Error in communication: the plate went away; what was "
                                    "recorded is saved");
    }
    return 0;
}

const CliRegistrar registrar({"record", "record one test from the plate into a data file", &run});

} // namespace
