#include "store/trial_facts.h"

#include "core/analysis/test_analysis.h"
#include "core/datafiles/data_file.h"

#include <cmath>

namespace {

void addRows(const std::vector<MetricRow>& rows, int repetition, std::vector<StoredMetric>& out)
{
    for (const MetricRow& m : rows) {
        if (!std::isfinite(m.value))
            continue;
        out.push_back({m.key, m.value, m.unit, m.decimals, repetition});
    }
}

// What the analysis gave, as the database keeps it: finite values, flags and the settings.
void addAnalysis(const AnalysisResult& result, TrialFacts& facts)
{
    addRows(result.values, 0, facts.metrics);
    for (size_t part = 0; part < result.parts.size(); ++part)
        addRows(result.parts[part], static_cast<int>(part + 1), facts.metrics);
    for (const QualityFlag& f : result.flags)
        facts.flags.push_back({QualityFlagName(f.kind), f.reason});
    facts.analysisSettings = result.method.settingsText();
}

std::string lowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

} // namespace

TestKind kindOfDataFile(const std::string& path)
{
    return lowerExtension(path) == ".v42" ? TestKind::Power : TestKind::Force;
}

bool isDataFileName(const std::string& path)
{
    const std::string ext = lowerExtension(path);
    return ext == ".t42" || ext == ".v42";
}

bool testTypeFits(TestType type, TestKind kind)
{
    return testTypeFitsKind(type, kind);
}

TrialFacts exportTrialFacts(const ExportTrial& trial, const AnalysisOptions& options,
                            std::optional<TestType> type)
{
    TrialFacts facts;
    facts.ok = true;
    // The one rule of every trial: any type fits an export, a jump by default.
    const AnalysisResult result =
        analyzeTest(trial.trace, trialTestType(trial.trace, std::nullopt, options, type), options);
    facts.testType = result.type;
    const bool jump = result.type == TestType::Countermovement || result.type == TestType::Squat;
    facts.kind = jump ? TestKind::Power : TestKind::Force;
    facts.sampleCount = trial.trace.size();
    facts.rateHz = trial.trace.rateHz();
    facts.plates = trial.trace.twoPlates() ? 2 : 1;
    facts.source = mappingText(trial.mapping);
    for (const MetricRow& m : result.values)
        if (std::string(m.key) == "body_weight_n" && std::isfinite(m.value))
            facts.bodyMass = m.value / kGravity;
    addAnalysis(result, facts);
    return facts;
}

TrialFacts trialFactsOf(const SubjectInfo& subject, const TestRecord& test,
                        const AnalysisOptions& options, std::optional<TestType> chosen)
{
    TrialFacts facts;
    facts.ok = true;
    facts.subject = subject;
    facts.kind = test.kind;
    facts.recordedAt = test.startTime;
    facts.sampleCount = test.sampleCount;
    facts.bodyMass = test.bodyMass;
    facts.calibrationGain = test.calibration.gain;
    facts.calibrationOffset = test.calibration.offset;
    // The analysis the program's reports give the trial, through the one entry point of every
    // analysis, so the database holds what the reports show.
    const AnalysisResult result = analyzeTest(test, trialTestType(test, options, chosen), options);
    facts.testType = result.type;
    addAnalysis(result, facts);
    return facts;
}

TrialFacts readTrialFacts(std::string_view bytes, const std::string& path, TestRecord& scratch,
                          const AnalysisOptions& options, std::optional<TestType> type)
{
    SubjectInfo subject;
    const FileResult loaded = loadTestBytes(bytes, path, kindOfDataFile(path), subject, scratch);
    if (!loaded.ok || loaded.used != bytes.size()) {
        // The program's own open is lenient about a file's end; what the database keeps is not.
        TrialFacts facts;
        if (loaded.truncated)
            facts.error = "damaged: the file ends before its last field";
        else if (!loaded.ok)
            facts.error = loaded.message;
        else
            facts.error = "damaged: " + std::to_string(bytes.size() - loaded.used) +
                          " bytes follow the end of the recording";
        return facts;
    }
    return trialFactsOf(subject, scratch, options, type);
}
