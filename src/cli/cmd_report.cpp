// tensa42-cli report: one of the list reports as text.

#include "cli/cli_command.h"
#include "cli/cli_export.h"
#include "cli/cli_util.h"
#include "cli/report_source.h"
#include "core/reports/clipboard_text.h"

#include <cstdio>

namespace {

const char kHelp[] =
    "usage: tensa42-cli report digital|repetition|summary|hcalcul|jump|force FILE\n"
    "                          [--kind force|power]\n"
    "                          [--rate HZ] [--column NAME|N] [--plates A,B]\n"
    "                          [--unit N|kN|kgf|lbf] [--trial N]\n"
    "                          [--interval K] [--format clipboard|tsv]\n"
    "                          [--test cmj|sj|drop|hops] [--home DIR]\n\n"
    "Builds a report of a data file as the program's report list shows it and prints it.\n\n"
    "  digital     averages of the recording over intervals of K samples\n"
    "  repetition  averages of the repetitions' peak and mean force over groups of K\n"
    "  summary     extremes before and after take-off (power test)\n"
    "  hcalcul     jump height from the take-off impulse and the flight time (power test)\n"
    "  jump        Jump analysis: phases, metrics and quality of the jump (power test;\n"
    "              a drop jump or hops of a force test with --test drop or hops)\n"
    "  force       Force analysis: peak force, RFD and impulse from the onset, per\n"
    "              repetition too; the isometric figures when the force test starts with\n"
    "              at least 1 s of weighing (force test)\n\n"
    "  --kind      force or power; defaults from the extension (.v42 power, else force)\n"
    "  --interval  K, the samples or repetitions averaged in one row (default 1; digital\n"
    "              and repetition only)\n"
    "  --format    clipboard (default): exactly the text \"Copy All\" puts on the clipboard,\n"
    "              two header lines and the rows, \"\\r\\n\" line ends;\n"
    "              tsv: one line per row, the cells as they stand joined by a tab, no header\n"
    "  --test      the test of the jump report, as the chooser of Jump analysis: cmj\n"
    "              (default), sj, drop or hops\n"
    "  --home      the program's home whose analysis settings the jump and force reports\n"
    "              use (default: the program's, as Setup > Analysis settings keeps them)\n\n"
    "Numbers carry the decimal separator of your locale (LC_NUMERIC), as in the program.\n\n"
    "An export of another plate (any file but .t42 and .v42) has the jump and force reports,\n"
    "analysed at its own rate, with its file, rate, plates and the mapping it was read with as\n"
    "the last rows; a file of trials side by side needs --trial N.\n\n";

const std::string kFullHelp = std::string(kHelp) + kExportOptionsHelp;

int run(const std::vector<std::string>& args)
{
    CliArgs a(withExportOptions({"--kind", "--interval", "--test", "--home", "--format"}), {});
    if (const auto status = startCommand(a, args,
                                         {"report", helpText(kFullHelp.c_str()), 2, 2,
                                          "expects a report name and one data file"}))
        return *status;
    const std::string format = a.value("--format").value_or("clipboard");
    if (format != "clipboard" && format != "tsv")
        return cliUsageError("report",
                             "--format must be 'clipboard' or 'tsv', not '" + format + "'");

    LoadedReport loaded;
    const std::string& path = a.positional()[1];
    if (isExportFile(path)) {
        if (const int status = loadExportReport("report", a, path, a.positional()[0],
                                                NumberStyle::fromLocale(), loaded))
            return status;
    } else if (exportOptionsGiven(a)) {
        return cliUsageError("report", "--rate, --column, --plates, --unit and --trial are for "
                                       "exports of other plates, not for .t42 and .v42 files");
    } else if (const int status = loadListReport("report", a, path, a.positional()[0],
                                                 NumberStyle::fromLocale(), loaded)) {
        return status;
    }

    std::string text;
    if (format == "clipboard") {
        text = copyAllText(loaded.table);
    } else {
        for (int32_t r = 0; r < loaded.table.rowCount(); ++r) {
            for (int32_t c = 0; c < loaded.table.columnCount(); ++c) {
                if (c > 0)
                    text += '\t';
                text += loaded.table.cell(r, c);
            }
            text += '\n';
        }
    }
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return cliFailure("report", "cannot write the report");
    return 0;
}

const CliRegistrar registrar({"report",
                              "print a list report (Digital, Summary, Jump analysis, ...) as text",
                              &run});

} // namespace
