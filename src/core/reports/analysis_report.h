#pragma once

// The phase analyses as list reports: "Jump analysis" of a power test and "Force analysis" of a
// force test, one metric a row (with the user's decimal separator), then the quality of the
// trial: "clean", or each flag with its reason.

#include "core/model/test_record.h"
#include "core/analysis/force_analysis.h"
#include "core/analysis/jump_analysis.h"
#include "core/reports/number_text.h"
#include "core/reports/report_table.h"

void fillJumpAnalysisReport(ReportTable& report, const JumpAnalysis& analysis,
                            const NumberStyle& style);
void fillForceAnalysisReport(ReportTable& report, const ForceAnalysis& analysis,
                             const NumberStyle& style);

// The analysis of the test's kind (a jump for a power test), in the user's locale.
void fillAnalysisReport(ReportTable& report, const TestRecord& test);
