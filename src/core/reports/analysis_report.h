#pragma once

// The phase analyses as list reports: "Jump analysis" of a power test and "Force analysis" of a
// force test, one metric a row (with the user's decimal separator), then the quality of the
// trial: "clean", or each flag with its reason.

#include "core/analysis/force_analysis.h"
#include "core/analysis/jump_analysis.h"
#include "core/analysis/test_analysis.h"
#include "core/model/test_record.h"
#include "core/reports/number_text.h"
#include "core/reports/report_table.h"

void fillJumpAnalysisReport(ReportTable& report, const JumpAnalysis& analysis,
                            const NumberStyle& style);
void fillForceAnalysisReport(ReportTable& report, const ForceAnalysis& analysis,
                             const NumberStyle& style);

// Any analysis: its values, its parts (hops, repetitions), its quality, and its method as the
// footer of the printed page.
void fillTestAnalysisReport(ReportTable& report, const AnalysisResult& result,
                            const NumberStyle& style);

// The analysis of the given test type, in the user's locale.
void fillAnalysisReport(ReportTable& report, const TestRecord& test, TestType type,
                        const AnalysisOptions& options);

// "Analysis version 2 (cmj; takeoff_threshold_n 20, …). Onset where …".
[[nodiscard]] std::string methodFooter(const AnalysisResult& result);
