// tensa42-plate-sim: the simulated plate, driven by a script, for tests and demonstrations.

#include "core/datafiles/safe_file.h"
#include "core/sim/plate_simulator.h"
#include "core/sim/sim_script.h"
#include "core/sim/simulated_trace.h"
#include "core/version.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kUsage[] =
    "usage: tensa42-plate-sim [OPTIONS] SCRIPT\n"
    "       tensa42-plate-sim [OPTIONS] --script-file FILE\n"
    "\n"
    "Simulates the tensa42 force plate. The plate's byte stream (1000 readings per second, two\n"
    "bytes each) goes, paced in real time, into a new pseudo-terminal whose path is printed as\n"
    "the first line; point the program's COM1 at it (--port-map COM1=PATH or\n"
    "TENSA42_PORT_MAP=COM1=PATH). With --output the stream is written as fast as possible into\n"
    "a file or standard output instead, for 'tensa42-cli acquire'. With --trace the force is\n"
    "written as plain text at any sample rate instead, as other plates' software exports it.\n"
    "\n"
    "For every jump one JSON line gives the truth: onset, lowest point, take-off and landing\n"
    "samples, countermovement depth, take-off velocity, flight time, height; for every drop\n"
    "jump and hop the contact sample and time and the touch-down velocity; for every isometric\n"
    "pull the onset, body weight, peak and the forces 50, 90, 100 ... 250 ms after the onset\n"
    "(on standard error when the stream goes to standard output). Samples count from the\n"
    "first one of the stream or trace; a trace at another rate than 1000 Hz adds rate_hz.\n"
    "\n"
    "Options:\n"
    "  -f, --script-file FILE   read the script from FILE ('-' for standard input)\n"
    "  -o, --output FILE        write the stream to FILE ('-' for standard output), unpaced\n"
    "      --link PATH          also make PATH a symbolic link to the pseudo-terminal\n"
    "      --hold               after the script, keep streaming the last state until stopped\n"
    "      --seed N             seed of the noise (default 1); equal seeds give equal streams\n"
    "      --offset COUNTS      reading of the empty plate (default 103)\n"
    "      --gain N_PER_COUNT   newtons per count (default 1.25)\n"
    "      --noise COUNTS       standard deviation of the noise (default 0.8)\n"
    "      --corrupt RATE       fraction of readings with a corrupted byte (default 0)\n"
    "      --unplug-after SECONDS  the plate is disconnected after this time\n"
    "\n"
    "Plain-text traces (unpaced, from an empty plate; the truth on standard output, or on\n"
    "standard error when the trace goes there):\n"
    "      --trace FILE         one force in N a line ('-' for standard output)\n"
    "      --rate HZ            samples a second, 100 to 10000 (default 1000)\n"
    "      --time               a header line and a time column in s before the force\n"
    "      --plates 1|2         two plates: a left and a right column (default 1)\n"
    "      --left-share F       two plates: the share of the left one (default 0.5)\n"
    "      --noise-n N          standard deviation of the noise in N (default 1)\n"
    "      --zero N             what the empty plate reads, in N (default 0)\n"
    "      --resolution N       readings in steps of N newtons (default: none)\n"
    "      --ringing N          the frame rings after each take-off and landing, N newtons\n"
    "      --ringing-hz HZ      ... at this frequency (default 60)\n"
    "      --ringing-ms MS      ... dying out with this time constant (default 12)\n"
    "      --end-in-flight MS   the trace ends MS after the last take-off, in the flight\n"
    "  -h, --help               this text\n"
    "      --version            the version of this build\n"
    "\n";

std::atomic<bool> interrupted{false};

void onSignal(int)
{
    interrupted.store(true);
}

bool number(const std::string& text, double& out)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

int usageError(const std::string& message)
{
    std::fprintf(stderr, "tensa42-plate-sim: %s\n(see tensa42-plate-sim --help)\n",
                 message.c_str());
    return 2;
}

void printTruth(std::FILE* out, const JumpTruth& truth)
{
    std::fprintf(out, "%s\n", jumpTruthJson(truth).c_str());
    std::fflush(out);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string scriptText, scriptFile, output, link, trace;
    bool hold = false;
    double seed = 1, unplugAfter = -1, plates = 1;
    SimulatorOptions options;
    TraceSimOptions traceOptions;
    bool timeColumn = false, traceOnly = false;
    std::vector<std::string> positional;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        auto numeric = [&](double& out, double lo, double hi) {
            std::string text;
            return value(text) && number(text, out) && out >= lo && out <= hi;
        };
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            std::fputs(kSimScriptHelp, stdout);
            return 0;
        } else if (a == "--version") {
            std::fputs(versionText("tensa42-plate-sim").c_str(), stdout);
            return 0;
        } else if (a == "-f" || a == "--script-file") {
            if (!value(scriptFile))
                return usageError(a + " needs a file");
        } else if (a == "-o" || a == "--output") {
            if (!value(output))
                return usageError(a + " needs a file");
        } else if (a == "--link") {
            if (!value(link))
                return usageError(a + " needs a path");
        } else if (a == "--hold") {
            hold = true;
        } else if (a == "--seed") {
            if (!numeric(seed, 0, 1e15))
                return usageError("--seed needs a whole number");
        } else if (a == "--offset") {
            if (!numeric(options.electronics.offset, 0, 4095))
                return usageError("--offset needs a count between 0 and 4095");
        } else if (a == "--gain") {
            if (!numeric(options.electronics.newtonsPerCount, 0.001, 1000))
                return usageError("--gain needs a positive number");
        } else if (a == "--noise") {
            if (!numeric(options.electronics.noise, 0, 1000))
                return usageError("--noise needs a number of counts");
        } else if (a == "--corrupt") {
            if (!numeric(options.corruptRate, 0, 1))
                return usageError("--corrupt needs a fraction between 0 and 1");
        } else if (a == "--unplug-after") {
            if (!numeric(unplugAfter, 0, 1e6))
                return usageError("--unplug-after needs a number of seconds");
        } else if (a == "--trace") {
            if (!value(trace))
                return usageError(a + " needs a file");
        } else if (a == "--rate") {
            traceOnly = true;
            if (!numeric(traceOptions.rateHz, kMinRateHz, kMaxRateHz))
                return usageError("--rate needs a rate from 100 to 10000 Hz");
        } else if (a == "--time") {
            traceOnly = true;
            timeColumn = true;
        } else if (a == "--plates") {
            traceOnly = true;
            if (!numeric(plates, 1, 2) || (plates != 1 && plates != 2))
                return usageError("--plates needs 1 or 2");
        } else if (a == "--left-share") {
            traceOnly = true;
            if (!numeric(traceOptions.leftShare, 0, 1))
                return usageError("--left-share needs a fraction between 0 and 1");
        } else if (a == "--noise-n") {
            traceOnly = true;
            if (!numeric(traceOptions.noiseN, 0, 1000))
                return usageError("--noise-n needs a number of newtons");
        } else if (a == "--zero") {
            traceOnly = true;
            if (!numeric(traceOptions.zeroN, -10000, 10000))
                return usageError("--zero needs a number of newtons");
        } else if (a == "--resolution") {
            traceOnly = true;
            if (!numeric(traceOptions.resolutionN, 0, 1000))
                return usageError("--resolution needs a number of newtons");
        } else if (a == "--ringing") {
            traceOnly = true;
            if (!numeric(traceOptions.ringingN, 0, 10000))
                return usageError("--ringing needs a number of newtons");
        } else if (a == "--ringing-hz") {
            traceOnly = true;
            if (!numeric(traceOptions.ringingHz, 1, 5000))
                return usageError("--ringing-hz needs a frequency from 1 to 5000 Hz");
        } else if (a == "--ringing-ms") {
            traceOnly = true;
            if (!numeric(traceOptions.ringingMs, 0.1, 10000))
                return usageError("--ringing-ms needs a number of milliseconds");
        } else if (a == "--end-in-flight") {
            traceOnly = true;
            if (!numeric(traceOptions.endAfterTakeoffMs, 0, 10000))
                return usageError("--end-in-flight needs a number of milliseconds");
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError("unknown option '" + a + "'");
        } else {
            positional.push_back(a);
        }
    }
    options.seed = static_cast<uint64_t>(seed);
    options.linkPath = link;
    if (traceOnly && trace.empty())
        return usageError("--rate, --time, --plates and the other trace options need --trace");
    if (!trace.empty() && (!output.empty() || !link.empty() || hold || unplugAfter >= 0))
        return usageError("--trace writes a trace: not with --output, --link, --hold or "
                          "--unplug-after");

    if (!scriptFile.empty()) {
        if (!positional.empty())
            return usageError("give the script either as text or as a file");
        std::stringstream text;
        if (scriptFile == "-") {
            text << std::cin.rdbuf();
        } else {
            std::ifstream in(scriptFile);
            if (!in)
                return usageError("cannot read " + scriptFile + ": " + std::strerror(errno));
            text << in.rdbuf();
        }
        scriptText = text.str();
    } else {
        for (const std::string& p : positional)
            scriptText += (scriptText.empty() ? "" : " ") + p;
    }
    if (scriptText.empty())
        return usageError("no script given");
    const SimScript script = parseSimScript(scriptText);
    if (!script.ok)
        return usageError("script: " + script.error);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    ignoreFileSizeSignal();

    if (!trace.empty()) {
        traceOptions.seed = options.seed;
        traceOptions.twoPlates = plates == 2;
        const SimulatedTrace sim = simulateTrace(script.steps, traceOptions);
        std::FILE* truthOut = trace == "-" ? stderr : stdout;
        for (const JumpTruth& t : sim.jumps)
            printTruth(truthOut, t);
        const std::string text = traceText(sim.trace, timeColumn);
        if (trace == "-") {
            if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
                std::fflush(stdout) != 0) {
                std::fprintf(stderr, "tensa42-plate-sim: error writing the trace: %s\n",
                             std::strerror(errno));
                return 1;
            }
        } else if (!writeFileAtomically(trace, text)) {
            std::fprintf(stderr, "tensa42-plate-sim: cannot write %s: %s\n", trace.c_str(),
                         std::strerror(errno));
            return 1;
        }
        return 0;
    }

    if (!output.empty()) {
        // Unpaced, into a file or standard output.
        std::FILE* out = output == "-" ? stdout : std::fopen(output.c_str(), "wb");
        if (out == nullptr)
            return usageError("cannot write " + output + ": " + std::strerror(errno));
        std::FILE* truthOut = output == "-" ? stderr : stdout;
        PlateModel model(options.electronics, options.seed);
        model.setCorruptRate(options.corruptRate);
        model.setJumpListener([&](const JumpTruth& t) { printTruth(truthOut, t); });
        for (const Activity& a : script.steps)
            model.enqueue(a);
        const int64_t unplugAt = unplugAfter >= 0 ? static_cast<int64_t>(unplugAfter * 1000) : -1;
        bool ok = true;
        int error = 0;
        while (!model.finished() && !interrupted.load() && model.sampleIndex() != unplugAt) {
            uint8_t pair[2];
            if (model.nextBytes(pair) == 2 && std::fwrite(pair, 1, 2, out) != 2) {
                ok = false;
                error = errno;
                break;
            }
        }
        if (std::fflush(out) != 0 && ok) {
            ok = false;
            error = errno;
        }
        if (out != stdout && std::fclose(out) != 0 && ok) {
            ok = false;
            error = errno;
        }
        if (!ok) {
            std::fprintf(stderr, "tensa42-plate-sim: error writing %s: %s\n", output.c_str(),
                         std::strerror(error));
            return 1;
        }
        return 0;
    }

    PlateSimulator sim(options);
    sim.setJumpListener([](const JumpTruth& t) { printTruth(stdout, t); });
    for (const Activity& a : script.steps)
        sim.enqueue(a);
    std::string error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "tensa42-plate-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", sim.devicePath().c_str());
    std::fflush(stdout);

    const auto begin = std::chrono::steady_clock::now();
    bool unplugged = false;
    while (!interrupted.load() && (hold || !sim.finished())) {
        if (!unplugged && unplugAfter >= 0 &&
            std::chrono::steady_clock::now() - begin >=
                std::chrono::duration<double>(unplugAfter)) {
            sim.unplug();
            unplugged = true;
        }
        if (hold && unplugged && sim.finished())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sim.stop();
    return 0;
}
