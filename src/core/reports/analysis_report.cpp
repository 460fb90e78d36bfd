#include "core/reports/analysis_report.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

std::string valueText(const MetricRow& row, const NumberStyle& style)
{
    if (!std::isfinite(row.value))
        return "n/a";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", row.decimals, row.value);
    std::string text = buffer;
    // A tiny negative value rounds to "-0.00", which reads like a sign error.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    if (const size_t point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, style.decimalPoint);
    return text;
}

void appendRows(ReportTable& report, const std::vector<MetricRow>& rows, const NumberStyle& style,
                const std::string& prefix = {})
{
    for (const MetricRow& row : rows) {
        const int32_t r = report.appendRow(prefix + row.label);
        report.setCell(r, 1, valueText(row, style));
        report.setCell(r, 2, row.unit);
    }
}

void appendQuality(ReportTable& report, const std::vector<QualityFlag>& flags)
{
    if (flags.empty()) {
        report.setCell(report.appendRow("Quality"), 1, "clean");
        return;
    }
    for (const QualityFlag& flag : flags) {
        // The reason is what the operator reads; the flag's name is in the exports of metrics.
        report.setCell(report.appendRow(flag.reason), 1, "flag");
    }
}

} // namespace

void fillJumpAnalysisReport(ReportTable& report, const JumpAnalysis& analysis,
                            const NumberStyle& style)
{
    report.setColumns(AnalysisColumns);
    appendRows(report, analysis.rows(), style);
    appendQuality(report, analysis.flags);
}

std::string methodFooter(const AnalysisResult& result)
{
    std::string settings;
    for (const MethodSetting& m : result.method.settings)
        settings += (settings.empty() ? "" : ", ") + std::string(m.key) + " " + m.value;
    std::string description = result.method.description;
    if (!description.empty() && description[0] >= 'a' && description[0] <= 'z')
        description[0] = static_cast<char>(description[0] - 'a' + 'A');
    return "Analysis version " + std::to_string(result.method.version) + " (" +
           testTypeName(result.type) + "; " + settings + "). " + description + ".";
}

void fillTestAnalysisReport(ReportTable& report, const AnalysisResult& result,
                            const NumberStyle& style)
{
    report.setColumns(AnalysisColumns);
    appendRows(report, result.values, style);
    for (const TextValue& text : result.texts) {
        const int32_t r = report.appendRow(
            std::string(text.key) == "rsi_best5_hops" ? "Best five RSI from hops" : text.key);
        report.setCell(r, 1, text.value);
    }
    const std::string name = result.partName ? result.partName : "";
    const std::string part = name == "hop" ? "Hop " : name == "attempt" ? "Jump " : "Repetition ";
    for (size_t k = 0; k < result.parts.size(); ++k)
        appendRows(report, result.parts[k], style, part + std::to_string(k + 1) + ": ");
    appendQuality(report, result.flags);
    report.setFooter(methodFooter(result));
}

void fillAnalysisReport(ReportTable& report, const TestRecord& test, TestType type,
                        const AnalysisOptions& options)
{
    fillTestAnalysisReport(report, analyzeTest(test, type, options), NumberStyle::fromLocale());
}

void fillForceAnalysisReport(ReportTable& report, const ForceAnalysis& analysis,
                             const NumberStyle& style)
{
    report.setColumns(AnalysisColumns);
    appendRows(report, analysis.whole.rows(), style);
    for (size_t k = 0; k < analysis.repetitions.size(); ++k)
        appendRows(report, analysis.repetitions[k].rows(), style,
                   "Repetition " + std::to_string(k + 1) + ": ");
    appendQuality(report, analysis.flags);
}
