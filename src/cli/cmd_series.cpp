// tensa42-cli series: F, a, v, h and P at every sample of a data file as CSV.

#include "cli/cli_analysis.h"
#include "cli/cli_command.h"
#include "cli/cli_util.h"
#include "core/analysis/kinematics.h"
#include "core/analysis/results.h"
#include "core/datafiles/safe_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

// Writes force, acceleration, velocity, height and power at every sample index of a data file as
// CSV. run() first takes the options with several values out of the arguments, then parses the
// rest, loads the test and, if asked, recomputes one interval in place. The rows are read from the
// test afterwards, so they show the recomputed values. The whole text is built in memory before
// any of it is written.
constexpr const char* kName = "series";

void printHelp()
{
    std::printf(
        "usage: tensa42-cli series FILE [--kind force|power] [--recalc XL XR [--no-correct]]\n"
        "                          [--results XL XR G] [-o OUT.csv]\n\n"
        "Loads FILE as the Open command of its kind does (a power file gets its whole-record\n"
        "series with drift correction), optionally recomputes an interval, and writes one CSV\n"
        "row per sample index 0 ... n: index,F,a,v,h,P (\"%%.9g\", decimal point).\n\n"
        "  --kind force|power   kind of the file; default by extension (.v42 power, else force)\n"
        "  --recalc XL XR       \"Recalculate with correction\" over the cursors XL ... XR\n"
        "  --no-correct         with --recalc: \"Recalculate\", without drift correction\n"
        "  --results XL XR G    \"Results\" over XL ... XR with G interval G (2 ... 100);\n"
        "                       recomputes the interval without correction\n"
        "  -o OUT.csv           write to OUT.csv instead of standard output\n");
}

int run(const std::vector<std::string>& arguments)
{
    // A copy, because takeGroup() removes what it finds and the caller's list is const.
    std::vector<std::string> args = arguments;
    std::optional<std::vector<std::string>> recalc;
    std::optional<std::vector<std::string>> results;
    std::string message;
    // These options take two and three values, while CliArgs is given options with one value or
    // none. They must be gone before startCommand() counts the positional arguments, or their
    // numbers would be counted as files.
    if (!takeGroup(args, "--recalc", 2, recalc, message) ||
        !takeGroup(args, "--results", 3, results, message))
        return cliUsageError(kName, message);

    CliArgs cli({"--kind", "-o"}, {"--no-correct"});
    if (const auto status =
            startCommand(cli, args, {kName, printHelp, 1, 1, "give exactly one data file"}))
        return *status;
    if (recalc && results)
        return cliUsageError(kName, "--recalc and --results exclude each other");
    // The flag only changes the call under --recalc, so giving it alone is refused rather than
    // silently ignored.
    if (cli.has("--no-correct") && !recalc)
        return cliUsageError(kName, "--no-correct belongs to --recalc");

    const std::string& path = cli.positional()[0];
    TestKind kind = TestKind::Force;
    if (!kindFromOption(cli.value("--kind"), path, kind, message))
        return cliUsageError(kName, message);

    auto test = std::make_unique<TestRecord>();
    if (!loadForAnalysis(path, kind, *test, message))
        return cliFailure(kName, message);

    int32_t xl = 0;
    int32_t xr = 0;
    if (recalc) {
        if (!cursorInterval((*recalc)[0], (*recalc)[1], *test, xl, xr, message))
            return cliUsageError(kName, message);
        // The last argument asks for drift correction, so --no-correct turns it off.
        computeKinematics(*test, xl, xr, !cli.has("--no-correct"));
    } else if (results) {
        if (!cursorInterval((*results)[0], (*results)[1], *test, xl, xr, message))
            return cliUsageError(kName, message);
        // Called for what it does to the interval's series; the result figures themselves are not
        // printed.
        computeResults(*test, xl, xr, gIntervalFrom((*results)[2]));
    }

    const int32_t n = test->sampleCount;
    std::string csv = "index,F,a,v,h,P\n";
    // Room for the header and n + 1 rows at about 64 bytes each: 1000 samples reserve 1002 * 64 =
    // 64128 bytes. This is an estimate that saves reallocations, not a limit.
    csv.reserve(static_cast<size_t>(n + 2) * 64);
    // Index n is included, so a test of 1000 samples gives 1001 rows, 0 to 1000.
    for (int32_t i = 0; i <= n; ++i) {
        csv += std::to_string(i);
        for (Quantity q : {Quantity::F, Quantity::a, Quantity::v, Quantity::h, Quantity::P}) {
            csv += ',';
            csv += formatG9(quantityAt(*test, i, q));
        }
        csv += '\n';
    }

    if (const auto out = cli.value("-o")) {
        // errno is read straight after the failed write, before other calls can change it. The
        // atomic write leaves no half-written CSV under the requested name.
        if (!writeFileAtomically(*out, csv))
            return cliFailure(kName, fileMessage("cannot write", *out, errno));
    } else if (std::fwrite(csv.data(), 1, csv.size(), stdout) != csv.size() ||
               std::fflush(stdout) != 0) {
        return cliFailure(kName, "cannot write the output");
    }
    return 0;
}

const CliRegistrar registrar({kName, "F, a, v, h, P per sample of a data file as CSV", run});

} // namespace
