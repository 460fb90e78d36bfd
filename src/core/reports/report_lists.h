#pragma once

// The four list reports built from the test in memory: Digital and Digital repetition
// (averages over consecutive intervals), Summary (extremes before and after take-off) and
// h-calcul (jump height from the take-off impulse and from the flight time). Each Fill sets
// the report's columns and appends its rows; call clearReport first, as the view does.
//
// Numbers carry the style's decimal separator; the default is the user's numeric locale, as
// the program shows them. UI thread only, while no test is running.

#include "core/model/settings.h"
#include "core/model/test_record.h"
#include "core/reports/number_text.h"
#include "core/reports/report_table.h"

#include <cstdint>

// Digital (repetitions false) or Digital repetition (repetitions true); interval is the number
// of samples, or repetitions, averaged in one row (values below 1 count as 1). The repetition
// report uses RepetitionColumns for either test kind: a power-test file can carry repetitions
// too, and the table has only their peak and mean to show.
void fillIntervalReport(ReportTable& report, const TestRecord& test, int32_t interval,
                        bool repetitions, const NumberStyle& style = NumberStyle::fromLocale());

// Summary of a power test; the take-off is series.peakVelocityIndex.
void fillSummaryReport(ReportTable& report, const TestRecord& test,
                       const NumberStyle& style = NumberStyle::fromLocale());

// h-calcul of a power test, with settings.takeoffThreshold and settings.takeoffWindow. When
// a height cannot be computed (no take-off or no landing in the recording, nothing recorded
// before the take-off, no body mass) its row says so in words instead of a number.
void fillHCalculReport(ReportTable& report, const TestRecord& test, const AppSettings& settings,
                       const NumberStyle& style = NumberStyle::fromLocale());

// The words of the h-calcul rows that have no height.
inline constexpr char kNoTakeoffText[] = "no take-off";
inline constexpr char kNoLandingText[] = "no landing";
inline constexpr char kNoPushOffText[] = "no push-off";
inline constexpr char kNoBodyMassText[] = "no body mass";
