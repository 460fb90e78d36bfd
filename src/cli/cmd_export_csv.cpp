// tensa42-cli export-csv: a list report as CSV for spreadsheets and scripts.

#include "cli/cli_command.h"
#include "cli/cli_export.h"
#include "cli/cli_util.h"
#include "cli/report_source.h"
#include "core/analysis/test_analysis.h"
#include "core/datafiles/safe_file.h"
#include "core/reports/csv_export.h"
#include "core/reports/trial_columns.h"

#include <cerrno>
#include <cstdio>

namespace {

const char kHelp[] =
    "usage: tensa42-cli export-csv FILE\n"
    "                  --report digital|repetition|summary|hcalcul|jump|force\n"
    "                              [--kind force|power] [--interval K] -o OUT\n"
    "                              [--test cmj|sj|drop|hops] [--home DIR]\n\n"
    "Writes a report as CSV (RFC 4180, UTF-8, \"\\r\\n\" line ends): one header row made of\n"
    "each column's two title lines, then one record per report row with the cells trimmed,\n"
    "each beginning with the trial's athlete, date, time and test (as the program's Export\n"
    "CSV writes them).\n"
    "Numbers always have a point as decimal separator, whatever the locale.\n\n"
    "  --report    digital, repetition, summary, hcalcul, jump or force (see\n"
    "              'tensa42-cli report --help')\n"
    "  --kind      force or power; defaults from the extension (.v42 power, else force)\n"
    "  --interval  K (default 1; digital and repetition only)\n"
    "  --test      the jump report's test: cmj (default), sj, drop or hops\n"
    "  --home      whose analysis settings the jump and force reports use (default: the\n"
    "              program's home)\n"
    "  -o          the file to write; an existing file is replaced once the new one is\n"
    "              complete\n";

int run(const std::vector<std::string>& args)
{
    CliArgs a({"--kind", "--interval", "--test", "--home", "--report", "-o"}, {});
    if (const auto status = startCommand(
            a, args, {"export-csv", helpText(kHelp), 1, 1, "expects exactly one data file"}))
        return *status;
    const auto report = a.value("--report");
    if (!report)
        return cliUsageError("export-csv", "--report is required");
    const auto out = a.value("-o");
    if (!out)
        return cliUsageError("export-csv", "-o is required");

    if (isExportFile(a.positional()[0]))
        return cliFailure("export-csv",
                          "writes the reports of the program's own recordings (.t42, "
                          ".v42); for an export of another plate use 'report jump|force' "
                          "or 'metrics --format csv'");
    LoadedReport loaded;
    if (const int status =
            loadListReport("export-csv", a, a.positional()[0], *report, NumberStyle{"."}, loaded))
        return status;
    TrialColumns trial;
    trial.athlete = loaded.subject.name;
    trial.startTime = loaded.test->startTime;
    if (*report == "jump" || *report == "force")
        trial.test = testTypeName(loaded.analysis);
    else
        trial.test = loaded.test->kind == TestKind::Power ? "power" : "force";
    if (!writeFileAtomically(*out, withTrialColumns(csvText(loaded.table), ',', trial)))
        return cliFailure("export-csv", fileMessage("cannot write", *out, errno));
    return 0;
}

const CliRegistrar registrar({"export-csv", "write a report as CSV", &run});

} // namespace
