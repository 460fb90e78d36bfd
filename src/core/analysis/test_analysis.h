#pragma once

// Every analysis of a trial behind one call: its results as named values with units, its flags
// (code and reason) and the method it was made with (analysis version, settings, a one-line
// description). The metrics command, the reports and the results database use this one list, so
// a result never travels without the method that made it.

#include "core/analysis/jump_analysis.h"
#include "core/analysis/phase_mark.h"
#include "core/analysis/trial_metrics.h"
#include "core/model/test_record.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TestType
{
    Countermovement, // power test
    Squat,           // power test
    Drop,            // timed force test that starts at the contact
    Hops,            // timed force test of repeated hops
    Isometric,       // timed force test that starts with a weighing
    Force,           // any force test: onset, peak, RFD, impulse (per repetition too)
};

// "cmj", "sj", "drop", "hops", "isometric" or "force".
// "sd", "force" or "percent": the onset rule as the method's settings and tensa42.ini name it.
[[nodiscard]] const char* onsetRuleName(OnsetRule rule);
[[nodiscard]] const char* testTypeName(TestType type);
// The names above, and "countermovement" and "squat"; nothing for any other text.
[[nodiscard]] std::optional<TestType> testTypeFromName(std::string_view name);
// The analysis a file gets when no test type is asked for: a jump for a power test (of the
// options' jump type), the force analysis for a force test.
[[nodiscard]] TestType defaultTestType(TestKind kind, const AnalysisOptions& options);
// The analysis the program's reports give without a choice: a countermovement jump for a power
// test; for a force test the isometric figures when it starts with a weighing, else the force
// analysis.
[[nodiscard]] TestType defaultReportTestType(const TestRecord& test);

struct MethodSetting
{
    const char* key;   // e.g. "onset_sd"
    std::string value; // as written, e.g. "5"
    const char* unit;  // "N", "ms", "" …
};

struct AnalysisMethod
{
    int version = 0; // kAnalysisVersion
    std::vector<MethodSetting> settings;
    std::string description; // one line for the operator

    // "key=value;key=value…" in a fixed order, for a CSV cell or a database column.
    [[nodiscard]] std::string settingsText() const;
};

struct TextValue
{
    const char* key;
    std::string value;
};

struct AnalysisResult
{
    TestType type = TestType::Countermovement;
    std::vector<MetricRow> values;  // the trial's
    std::vector<TextValue> texts;   // e.g. which hops the best five RSI came from
    const char* partName = nullptr; // "hop", "repetition" or "attempt" (jumps) when there are parts
    std::vector<std::vector<MetricRow>> parts; // one list per hop or repetition, from 1
    std::vector<QualityFlag> flags;
    AnalysisMethod method;
    // Where the phases lie, in the order the curve graph marks them: onset, lowest point,
    // take-off and landing of a jump; contact, take-off and landing of a drop jump and of each
    // hop (a hop's landing is the next one's contact); the onset, the fixed times and the peak
    // of a pull; onset and peak of a force test. Only the phases found.
    std::vector<PhaseMark> phases;
    // The sample trials of this type are aligned at on one graph: the take-off of a jump (of
    // the first hop), the onset of a pull or a force test; kNoIndex when not found.
    int32_t alignIndex = kNoIndex;
};

[[nodiscard]] AnalysisMethod analysisMethod(TestType type, const AnalysisOptions& options);
[[nodiscard]] AnalysisResult analyzeTest(const ForceTrace& trace, TestType type,
                                         const AnalysisOptions& options);
// The program's own recording, as a 1000 Hz trace.
[[nodiscard]] AnalysisResult analyzeTest(const TestRecord& test, TestType type,
                                         const AnalysisOptions& options);

// The keys of the trial's values and of a part's, in their order, for headers.
[[nodiscard]] std::vector<MetricRow> trialColumns(TestType type);
[[nodiscard]] std::vector<MetricRow> partColumns(TestType type);
[[nodiscard]] std::vector<const char*> textColumns(TestType type);
