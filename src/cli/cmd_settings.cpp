// tensa42-cli settings: the analysis settings of a program's home, shown and changed as the
// program's Setup → Analysis settings… does.

#include "cli/cli_command.h"
#include "cli/cli_database.h"
#include "cli/cli_util.h"
#include "store/analysis_settings.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const char kName[] = "settings";

const char kHelp[] =
    "usage: tensa42-cli settings [KEY=VALUE...] [--reset] [--home DIR] [--format F]\n\n"
    "Prints the analysis settings of the program's home (kept in its tensa42.ini), which the\n"
    "program's analyses, the trials it and 'tensa42-cli db' add to the database, the athlete\n"
    "report and the team status use; with KEY=VALUE it changes them first, as Setup >\n"
    "Analysis settings in the program does. KEY= (nothing after it) clears a band, or the\n"
    "squat jump's dip (back to the onset's SD limit). --reset puts back the defaults first.\n"
    "Trials already in the database keep their values until 'tensa42-cli db reanalyse'.\n"
    "'tensa42-cli metrics' has no home: it takes its own options.\n\n"
    "Keys (default; range):\n"
    "  takeoff_threshold_n   20 N; 1 to 1000\n"
    "  onset_sd              5 SD of the quiet standing; 1 to 20\n"
    "  jump_onset            fitted; fitted, threshold or threshold-30ms (jumps: where time to\n"
    "                        take-off and RSI modified count from; README: Analyses)\n"
    "  onset_rule            sd; sd, force or percent (isometric tests)\n"
    "  onset_force_n         20 N above body weight; 1 to 1000 (onset_rule force)\n"
    "  onset_percent         2.5 % of body weight above it; 0.1 to 50 (onset_rule percent)\n"
    "  contact_limit_ms      250 ms; 50 to 2000 (a longer drop jump contact is flagged)\n"
    "  hop_contact_limit_ms  500 ms; 50 to 5000 (a longer contact is not a hop)\n"
    "  squat_dip_percent     empty: the onset's SD limit; 0.1 to 50 % of body weight\n"
    "  swc_factor            0.2; 0.05 to 2: the smallest worthwhile change as a share of\n"
    "                        the athlete's between-session SD\n"
    "  swc_METRIC            empty; a fixed band of that metric instead, in its unit (e.g.\n"
    "                        swc_height_takeoff_velocity_cm=1.5)\n\n"
    "  --home DIR   the program's home instead of the program's folder\n"
    "  --format F   table (default), csv (key,value,unit) or json (one object)\n\n"
    "Exit status: 0 done; 1 the file could not be written; 2 a bad key or value.\n";

int run(const std::vector<std::string>& args)
{
    CliArgs cli({"--home", "--format"}, {"--reset"});
    if (const auto status = startCommand(cli, args, {kName, helpText(kHelp), 0, SIZE_MAX, ""}))
        return *status;
    OutputFormat format{};
    if (const int status = parseOutputFormat(kName, cli, format))
        return status;

    const auto app = coreApplicationIfNone();
    if (const auto bad = badHome(cli))
        return cliUsageError(kName, *bad);
    const QString home = commandHome(cli);

    QStringList problems;
    AnalysisSettings settings = loadAnalysisSettings(home, &problems);
    for (const QString& p : problems)
        std::fprintf(stderr, "tensa42-cli %s: %s\n", kName, p.toStdString().c_str());
    const bool change = cli.has("--reset") || !cli.positional().empty();
    if (cli.has("--reset"))
        settings = AnalysisSettings{};
    for (const std::string& assignment : cli.positional()) {
        const size_t eq = assignment.find('=');
        if (eq == std::string::npos || eq == 0)
            return cliUsageError(kName, "give KEY=VALUE, not '" + assignment + "'");
        std::string error;
        if (!setAnalysisSetting(settings, assignment.substr(0, eq), assignment.substr(eq + 1),
                                error))
            return cliUsageError(kName, error);
    }
    if (change) {
        QString error;
        if (!saveAnalysisSettings(home, settings, error))
            return cliFailure(kName, error.toStdString());
    }

    const std::vector<AnalysisSettingText> rows = analysisSettingTexts(settings);
    std::string out;
    if (format == OutputFormat::Csv) {
        out = csvLine({"key", "value", "unit"});
        for (const AnalysisSettingText& r : rows)
            out += csvLine({r.key, r.value, r.unit});
    } else if (format == OutputFormat::Json) {
        JsonWriter json;
        json.beginObject();
        for (const AnalysisSettingText& r : rows) {
            json.key(r.key);
            if (r.key == "onset_rule" && !r.value.empty())
                json.string(r.value);
            else
                json.number(r.value);
        }
        out = json.end().text();
    } else {
        size_t keyWidth = 0, valueWidth = 1;
        for (const AnalysisSettingText& r : rows) {
            keyWidth = std::max(keyWidth, r.key.size());
            valueWidth = std::max(valueWidth, r.value.size());
        }
        for (const AnalysisSettingText& r : rows) {
            const std::string value = r.value.empty() ? "-" : r.value;
            std::string line = r.key + std::string(keyWidth - r.key.size() + 2, ' ') +
                               std::string(valueWidth - value.size(), ' ') + value + "  " + r.unit;
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            out += line + "\n";
        }
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return cliFailure(kName, "cannot write the output");
    return 0;
}

const CliRegistrar registrar({kName, "the analysis settings of the program's home", &run});

} // namespace
