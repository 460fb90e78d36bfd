#include "cli/cli_export.h"

const char kExportOptionsHelp[] =
    "Exports of other plates (.txt, .csv, .tsv in folders; any other file named) are read\n"
    "from their header: the separator, decimal mark, the time, index and force columns by\n"
    "their names, the unit and the rate from the time column. Whatever the file leaves open\n"
    "is refused with the columns found and the option that settles it:\n"
    "  --rate HZ            the sample rate, 100 to 10000, of files without a time column\n"
    "                       (a time column's rate is the file's; its header's gives way)\n"
    "  --column NAME|N      the force column, by name or number from 1; A+B+... adds\n"
    "                       columns up (the beams of one plate)\n"
    "  --plates A,B         two plates, left and right: the force analysed is their sum\n"
    "  --unit N|kN|kgf|lbf  the unit of the forces, where the names give none (else N)\n"
    "  --trial N            one of several trials side by side, from 1 (db import takes\n"
    "                       every trial of such a file, one trial each, unless it is given)\n";

std::set<std::string> withExportOptions(std::set<std::string> options)
{
    options.insert({"--rate", "--column", "--plates", "--unit", "--trial"});
    return options;
}

bool exportOptionsFrom(CliArgs& args, ExportOptions& options, std::string& message)
{
    std::optional<double> rate;
    if (!args.floatValue("--rate", rate)) {
        message = args.error();
        return false;
    }
    if (rate) {
        if (!(*rate >= kMinRateHz && *rate <= kMaxRateHz)) {
            message = "--rate must be from 100 to 10000 Hz";
            return false;
        }
        options.rateHz = rate;
    }
    if (const auto column = args.value("--column")) {
        if (column->empty()) {
            message = "--column needs a column's name or number";
            return false;
        }
        options.column = *column;
    }
    if (const auto plates = args.value("--plates")) {
        auto parsed = platesFromText(*plates, message);
        if (!parsed)
            return false;
        options.plates = std::move(parsed);
    }
    if (options.column && options.plates) {
        message = "--column (one plate) and --plates (two) ask for different plates";
        return false;
    }
    if (const auto unit = args.value("--unit")) {
        const auto parsed = forceUnitFromName(*unit);
        if (!parsed) {
            message = "--unit must be N, kN, kgf or lbf, not '" + *unit + "'";
            return false;
        }
        options.unit = parsed;
    }
    std::optional<int32_t> trial;
    if (!args.intValue("--trial", trial)) {
        message = args.error();
        return false;
    }
    if (trial) {
        if (*trial < 1) {
            message = "--trial counts from 1";
            return false;
        }
        options.trial = *trial;
    }
    return true;
}

bool exportOptionsGiven(const CliArgs& args)
{
    return args.has("--rate") || args.has("--column") || args.has("--plates") ||
           args.has("--unit") || args.has("--trial");
}
