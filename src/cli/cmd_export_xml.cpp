// tensa42-cli export-xml: the spreadsheet file of "Export xml".

#include "cli/cli_command.h"
#include "cli/cli_export.h"
#include "cli/cli_util.h"
#include "cli/report_source.h"
#include "core/reports/spreadsheet_writer.h"

#include <cerrno>
#include <cstdio>

namespace {

const char kHelp[] =
    "usage: tensa42-cli export-xml FILE --report digital|repetition|jump|force\n"
    "                              [--kind force|power] [--interval K] -o OUT\n"
    "                              [--test cmj|sj|drop|hops] [--home DIR]\n\n"
    "Writes the report as the program's \"Export xml\" button writes noname.xml: an XML\n"
    "spreadsheet of 2003 (SpreadsheetML) headed by the subject's name and the test's date\n"
    "and time in local time (TZ), byte for byte.\n\n"
    "  --report    digital (averages over K samples), repetition (over K repetitions),\n"
    "              jump (Jump analysis, power test) or force (Force analysis, force test)\n"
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
            a, args, {"export-xml", helpText(kHelp), 1, 1, "expects exactly one data file"}))
        return *status;
    const auto report = a.value("--report");
    if (!report)
        return cliUsageError("export-xml", "--report is required");
    if (*report != "digital" && *report != "repetition" && *report != "jump" && *report != "force")
        return cliUsageError("export-xml", "--report must be 'digital', 'repetition', 'jump' or "
                                           "'force', not '" +
                                               *report + "'");
    const auto out = a.value("-o");
    if (!out)
        return cliUsageError("export-xml", "-o is required");

    // The list texts carry the user's separator and the export turns commas into points,
    // exactly as in the program.
    if (isExportFile(a.positional()[0]))
        return cliFailure("export-xml",
                          "writes the reports of the program's own recordings (.t42, "
                          ".v42); for an export of another plate use 'report jump|force' "
                          "or 'metrics --format csv'");
    LoadedReport loaded;
    if (const int status = loadListReport("export-xml", a, a.positional()[0], *report,
                                          NumberStyle::fromLocale(), loaded))
        return status;
    if (!writeWorkbook(*out,
                       spreadsheetBody(loaded.table, loaded.subject.name, loaded.test->startTime)))
        return cliFailure("export-xml", fileMessage("cannot write", *out, errno));
    return 0;
}

const CliRegistrar registrar({"export-xml", "write a report as the program's XML spreadsheet",
                              &run});

} // namespace
