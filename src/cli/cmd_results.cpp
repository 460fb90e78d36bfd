// tensa42-cli results: the results of a cursor interval, as the "Results" button computes them.

#include "cli/cli_analysis.h"
#include "cli/cli_command.h"
#include "cli/cli_util.h"
#include "core/analysis/results.h"
#include "core/render/result_texts.h"

#include <cstdio>
#include <memory>

namespace {

// Computes the results of one cursor interval of a data file and prints them twice: as the rows of
// the curve graph, then as name=value lines for scripts. run() settles the file's kind, loads the
// test, turns the cursor texts into sample indexes and lets computeResults() fill the test in
// place. Both printouts read from that same test, so they must follow the computation.
constexpr const char* kName = "results";

void printHelp()
{
    // The text goes through printf as a format, so a percent sign meant for the reader must be
    // doubled.
    std::printf(
        "usage: tensa42-cli results FILE --from XL --to XR [--g G] [--kind force|power]\n\n"
        "Loads FILE as the Open command of its kind does and computes the results of the\n"
        "cursor interval XL ... XR as the \"Results\" button does (the interval's velocity\n"
        "and height recomputed without correction). Prints the six result rows as the curve\n"
        "graph shows them for the file's kind (in your locale's number format), then one\n"
        "name=value line per result and for analysisMass (\"%%.9g\", decimal point).\n\n"
        "  --from XL, --to XR   the cursors, 0 <= XL <= XR <= n\n"
        "  --g G                the G interval, default 10; not a number gives 2, and it is\n"
        "                       kept within 2 ... 100\n"
        "  --kind force|power   kind of the file; default by extension (.v42 power, else force)\n");
}

int run(const std::vector<std::string>& args)
{
    CliArgs cli({"--from", "--to", "--g", "--kind"}, {});
    if (const auto status =
            startCommand(cli, args, {kName, printHelp, 1, 1, "give exactly one data file"}))
        return *status;
    // Kept as text for now: the upper limit of a cursor is the sample count, which is known only
    // after loading.
    const auto from = cli.value("--from");
    const auto to = cli.value("--to");
    if (!from || !to)
        return cliUsageError(kName, "--from and --to are required");

    const std::string& path = cli.positional()[0];
    std::string message;
    TestKind kind = TestKind::Force;
    // The kind must be settled before loading, because it decides how the file is read. Without
    // --kind the path's extension is used.
    if (!kindFromOption(cli.value("--kind"), path, kind, message))
        return cliUsageError(kName, message);

    auto test = std::make_unique<TestRecord>();
    if (!loadForAnalysis(path, kind, *test, message))
        return cliFailure(kName, message);
    int32_t xl = 0;
    int32_t xr = 0;
    if (!cursorInterval(*from, *to, *test, xl, xr, message))
        return cliUsageError(kName, message);
    // The default passes through the same conversion as a given value, so there is one place that
    // limits G.
    const int32_t g = gIntervalFrom(cli.value("--g").value_or("10"));

    computeResults(*test, xl, xr, g);
    test->resultsValid = true;

    for (const std::string& row : resultRowTexts(test->results, test->kind))
        std::printf("%s\n", row.c_str());
    const PowerResults& r = test->results;
    // The names are the keys of the output lines, so renaming one breaks scripts that read it. The
    // last value comes from the series rather than the results; it too is read after
    // computeResults() has run.
    const std::pair<const char*, float> values[] = {
        {"impulseHeight", r.impulseHeight},
        {"powerMax", r.powerMax},
        {"powerMaxPerKg", r.powerMaxPerKg},
        {"velocityMax", r.velocityMax},
        {"gradientMax", r.gradientMax},
        {"forceMax", r.forceMax},
        {"gradientMean", r.gradientMean},
        {"gradientSlope", r.gradientSlope},
        {"gradientIntercept", r.gradientIntercept},
        {"timeToForceMax", r.timeToForceMax},
        {"timeToHalfForce", r.timeToHalfForce},
        {"analysisMass", test->series.analysisMass},
    };
    for (const auto& [name, value] : values)
        std::printf("%s=%s\n", name, formatG9(value).c_str());
    // The printf calls are not checked one by one; output still in the buffer that cannot be
    // written makes this flush fail, and the command with it.
    return std::fflush(stdout) == 0 ? 0 : cliFailure(kName, "cannot write the output");
}

const CliRegistrar registrar({kName, "results of a cursor interval, as the Results button", run});

} // namespace
