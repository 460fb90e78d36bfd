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
// "fitted", "threshold" or "threshold-30ms": the jumps' onset rule, named so too.
[[nodiscard]] const char* jumpOnsetRuleName(JumpOnsetRule rule);
[[nodiscard]] std::optional<JumpOnsetRule> jumpOnsetRuleFromName(std::string_view name);
[[nodiscard]] const char* testTypeName(TestType type);
// The names above, and "countermovement" and "squat"; nothing for any other text.
[[nodiscard]] std::optional<TestType> testTypeFromName(std::string_view name);
// Whether a test type is an analysis of a test of this kind: a power test holds a jump (a
// countermovement or a squat jump), a force test anything else.
[[nodiscard]] bool testTypeFitsKind(TestType type, TestKind kind);
// The analysis a trial gets, for the program, the database, the command line and the web
// alike: the type chosen for it (the user's decision, the testing day's protocol, a command
// line's --test) when it fits the recording; else a jump of the settings' type for a power test,
// and for a force test the isometric figures when it starts with a weighing, else the force
// analysis. kind: none for another plate's export, which any type fits (a jump by default).
[[nodiscard]] TestType trialTestType(const ForceTrace& trace, std::optional<TestKind> kind,
                                     const AnalysisOptions& options,
                                     std::optional<TestType> chosen = std::nullopt);
[[nodiscard]] TestType trialTestType(const TestRecord& test, const AnalysisOptions& options,
                                     std::optional<TestType> chosen = std::nullopt);
// What the jump analysis report shows of a trial: its type when it is a jump, a drop jump or
// hops, else a countermovement jump.
[[nodiscard]] TestType jumpReportTestType(const ForceTrace& trace, std::optional<TestKind> kind,
                                          const AnalysisOptions& options,
                                          std::optional<TestType> chosen = std::nullopt);
[[nodiscard]] TestType jumpReportTestType(const TestRecord& test, const AnalysisOptions& options,
                                          std::optional<TestType> chosen = std::nullopt);
// What the force analysis report shows: its type when it is a pull or a force test, else a
// force test's own (isometric when it starts with a weighing).
[[nodiscard]] TestType forceReportTestType(const ForceTrace& trace,
                                           std::optional<TestType> chosen = std::nullopt);
[[nodiscard]] TestType forceReportTestType(const TestRecord& test, const AnalysisOptions& options,
                                           std::optional<TestType> chosen = std::nullopt);
// trialTestType with the default settings and no choice.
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
