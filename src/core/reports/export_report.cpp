#include "core/reports/export_report.h"

#include "core/analysis/isometric_analysis.h"
#include "core/datafiles/cp1252.h"
#include "core/reports/analysis_report.h"

#include <cmath>
#include <cstdio>

namespace {

std::string rateText(double rate, const NumberStyle& style)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", rate == std::round(rate) ? 0 : 2, rate);
    std::string s = text;
    if (const size_t point = s.find('.'); point != std::string::npos)
        s.replace(point, 1, style.decimalPoint);
    return s;
}

} // namespace

void fillExportAnalysisReport(ReportTable& report, const AnalysisResult& result,
                              const std::string& fileName, const ExportTrial& trial,
                              const NumberStyle& style)
{
    fillTestAnalysisReport(report, result, style);
    // The list holds Windows-1252 as every report does; names in files are UTF-8.
    const std::string mapping = cp1252NearestFromUtf8(mappingText(trial.mapping));
    const std::string file = cp1252NearestFromUtf8(fileName);
    report.setCell(report.appendRow("Export"), 1, file);
    const int32_t rate = report.appendRow("Sample rate");
    report.setCell(rate, 1, rateText(trial.trace.rateHz(), style));
    report.setCell(rate, 2, "Hz");
    report.setCell(report.appendRow("Plates"), 1, trial.trace.twoPlates() ? "2" : "1");
    // The mapping an item a row, as the flags' reasons stand: long, in the widest column.
    for (const std::string& item : mappingItems(trial.mapping))
        report.appendRow("Read as: " + cp1252NearestFromUtf8(item));
    report.setFooter(report.footer() + " Export " + file + " read as: " + mapping + ".");
}

std::string exportTitle(const std::string& fileName, const ExportTrial& trial)
{
    std::string title = fileName + ": " + rateText(trial.trace.rateHz(), NumberStyle{"."}) +
                        " Hz, " + (trial.trace.twoPlates() ? "two plates" : "one plate");
    if (trial.mapping.trials > 1)
        title += " (trial " + std::to_string(trial.mapping.trial) + " of " +
                 std::to_string(trial.mapping.trials) + ")";
    return title;
}

std::string exportSubtitle(const ExportTrial& trial)
{
    // The columns, unit and rate: what a reader of the graph checks; the whole mapping is with
    // the list.
    std::string text;
    for (const std::string& item : mappingItems(trial.mapping))
        for (const char* key : {"time=", "force=", "left=", "right=", "unit=", "rate="})
            if (item.rfind(key, 0) == 0)
                text += (text.empty() ? "" : "; ") + item;
    return "Read as: " + text;
}

TestType exportReportTestType(const ForceTrace& trace, bool jumpReport)
{
    return jumpReport ? jumpReportTestType(trace, std::nullopt, AnalysisOptions{})
                      : forceReportTestType(trace);
}
