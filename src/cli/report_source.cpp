#include "cli/report_source.h"

#include "cli/cli_database.h"
#include "cli/cli_export.h"
#include "core/datafiles/data_file.h"
#include "core/reports/analysis_report.h"
#include "core/reports/export_report.h"
#include "core/reports/report_lists.h"
#include "store/analysis_settings.h"

#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <optional>

AnalysisOptions homeAnalysisOptions(const CliArgs& args)
{
    const auto app = coreApplicationIfNone();
    const QString home = commandHome(args);
    QStringList problems;
    const AnalysisOptions options = loadAnalysisSettings(home, &problems).analysis;
    for (const QString& p : problems)
        std::fprintf(stderr, "tensa42-cli: %s\n", p.toLocal8Bit().constData());
    return options;
}

bool parseListReport(const std::string& name, ListReport& report)
{
    if (name == "digital")
        report = ListReport::Digital;
    else if (name == "repetition")
        report = ListReport::Repetition;
    else if (name == "summary")
        report = ListReport::Summary;
    else if (name == "hcalcul")
        report = ListReport::HCalcul;
    else if (name == "jump")
        report = ListReport::Jump;
    else if (name == "force")
        report = ListReport::Force;
    else
        return false;
    return true;
}

namespace {

int unknownReport(const char* command, const std::string& reportName)
{
    return cliUsageError(command, "unknown report '" + reportName +
                                      "' (digital, repetition, summary, hcalcul, jump or force)");
}

} // namespace

int loadListReport(const char* command, CliArgs& args, const std::string& path,
                   const std::string& reportName, const NumberStyle& style, LoadedReport& out)
{
    ListReport report{};
    if (!parseListReport(reportName, report))
        return unknownReport(command, reportName);
    if (const auto bad = badHome(args))
        return cliUsageError(command, *bad);
    const std::optional<std::string> testName = args.value("--test");
    if (testName && report != ListReport::Jump)
        return cliUsageError(command, "--test applies to the jump report");
    std::optional<int32_t> interval;
    if (!args.intValue("--interval", interval))
        return cliUsageError(command, args.error());
    const bool byInterval = report == ListReport::Digital || report == ListReport::Repetition;
    if (interval && !byInterval)
        return cliUsageError(command, "--interval applies to the digital and repetition reports");
    if (interval && *interval < 1)
        return cliUsageError(command, "--interval must be at least 1");

    std::string message;
    if (!kindFromOption(args.value("--kind"), path, out.test->kind, message))
        return cliUsageError(command, message);
    const FileResult loaded = loadTestFile(path, out.test->kind, out.subject, *out.test);
    if (!loaded.ok)
        return cliFailure(command, fileMessage(loaded.message, path, loaded.error));

    const TestRecord& test = *out.test;
    switch (report) {
    case ListReport::Digital:
        fillIntervalReport(out.table, test, interval.value_or(1), false, style);
        break;
    case ListReport::Repetition:
        if (test.repetitions.count < 1)
            return cliFailure(command, "the file holds no repetitions");
        fillIntervalReport(out.table, test, interval.value_or(1), true, style);
        break;
    case ListReport::Summary:
    case ListReport::HCalcul:
        if (test.kind != TestKind::Power)
            return cliFailure(command, "the " + reportName +
                                           " report needs a power test (a .v42 file or "
                                           "--kind power)");
        if (report == ListReport::Summary)
            fillSummaryReport(out.table, test, style);
        else
            fillHCalculReport(out.table, test, AppSettings{}, style);
        break;
    case ListReport::Jump: {
        // As Report → Jump analysis: its test chooser, and drop jumps and hops of force tests.
        std::optional<TestType> chosen;
        if (testName) {
            chosen = testTypeFromName(*testName);
            if (!chosen || (*chosen != TestType::Countermovement && *chosen != TestType::Squat &&
                            *chosen != TestType::Drop && *chosen != TestType::Hops))
                return cliUsageError(command, "--test must be cmj, sj, drop or hops, not '" +
                                                  *testName + "'");
        }
        const TestType type = jumpReportTestType(test, homeAnalysisOptions(args), chosen);
        out.analysis = type;
        const bool jumpOfPower = type == TestType::Countermovement || type == TestType::Squat;
        if (jumpOfPower && test.kind != TestKind::Power)
            return cliFailure(command, "the jump report needs a power test (a .v42 file or "
                                       "--kind power), or --test drop or hops for a force test");
        fillTestAnalysisReport(out.table, analyzeTest(test, type, homeAnalysisOptions(args)),
                               style);
        break;
    }
    case ListReport::Force:
        if (test.kind != TestKind::Force)
            return cliFailure(command, "the force report needs a force test (a .t42 file or "
                                       "--kind force)");
        // As Report → Force analysis: the isometric figures when it starts with a weighing.
        out.analysis = forceReportTestType(test, homeAnalysisOptions(args));
        fillTestAnalysisReport(out.table,
                               analyzeTest(test, out.analysis, homeAnalysisOptions(args)), style);
        break;
    }
    return 0;
}

int readOneExportTrial(const char* command, CliArgs& args, const std::string& path,
                       ExportTrial& trial)
{
    ExportOptions options;
    std::string message;
    if (!exportOptionsFrom(args, options, message))
        return cliUsageError(command, message);
    ExportReading reading = readForceExportFile(path, options);
    if (!reading.ok)
        return cliFailure(command, path + ": " + reading.message);
    if (reading.trials.size() > 1)
        return cliFailure(command, path + ": the file holds " +
                                       std::to_string(reading.trials.size()) +
                                       " trials side by side; give --trial N");
    trial = std::move(reading.trials.front());
    return 0;
}

int loadExportReport(const char* command, CliArgs& args, const std::string& path,
                     const std::string& reportName, const NumberStyle& style, LoadedReport& out)
{
    ListReport report{};
    if (!parseListReport(reportName, report))
        return unknownReport(command, reportName);
    if (report != ListReport::Jump && report != ListReport::Force)
        return cliFailure(command, "the " + reportName +
                                       " report is of the program's own recordings (.t42, "
                                       ".v42); an export of another plate has the jump and "
                                       "force reports");
    if (const auto bad = badHome(args))
        return cliUsageError(command, *bad);
    if (args.has("--interval"))
        return cliUsageError(command, "--interval applies to the digital and repetition reports");
    const std::optional<std::string> testName = args.value("--test");
    if (testName && report != ListReport::Jump)
        return cliUsageError(command, "--test applies to the jump report");
    TestType type = exportReportTestType(ForceTrace{}, report == ListReport::Jump);
    if (testName) {
        const auto chosen = testTypeFromName(*testName);
        if (!chosen || (*chosen != TestType::Countermovement && *chosen != TestType::Squat &&
                        *chosen != TestType::Drop && *chosen != TestType::Hops))
            return cliUsageError(command,
                                 "--test must be cmj, sj, drop or hops, not '" + *testName + "'");
        type = *chosen;
    }
    ExportTrial trial;
    if (const int status = readOneExportTrial(command, args, path, trial))
        return status;
    if (report == ListReport::Force)
        type = exportReportTestType(trial.trace, false);
    fillExportAnalysisReport(out.table, analyzeTest(trial.trace, type, homeAnalysisOptions(args)),
                             std::filesystem::path(path).filename().string(), trial, style);
    return 0;
}
