#pragma once

// The phase analyses as list reports: "Jump analysis" of a power test and "Force analysis" of a
// force test, one metric a row (with the user's decimal separator), then the quality of the
// trial: "clean", or each flag with its reason.

#include "acquisition/state.h"
#include "analysis/force_analysis.h"
#include "analysis/jump_analysis.h"
#include "reports/number_text.h"
#include "reports/report_table.h"

void FillJumpAnalysisReport(ReportTable& report, const JumpAnalysis& analysis,
                            const NumberStyle& style);
void FillForceAnalysisReport(ReportTable& report, const ForceAnalysis& analysis,
                             const NumberStyle& style);

// The analysis of the test's kind (a jump for a power test), in the user's locale.
void FillAnalysisReport(ReportTable& report, const TestRecord& test);
