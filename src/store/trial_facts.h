#pragma once

// What the store keeps of one data file: the subject, the recording's facts, and the metrics and
// quality flags of the jump or force analysis. Plain C++ over the core, so that the importer, the
// command-line tool and tests share one way of reading a trial.

#include "core/analysis/test_analysis.h"
#include "core/datafiles/force_export.h"
#include "core/model/subject.h"
#include "core/model/test_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct StoredMetric
{
    std::string name; // e.g. "height_flight_time_cm"
    double value = 0.0;
    std::string unit; // "" for indices and counts
    int decimals = 0;
    int repetition = 0; // 0: the whole trial; 1 … n: one part (a repetition, a hop)
};

struct StoredFlag
{
    std::string code; // e.g. "no_flight"
    std::string reason;
};

struct TrialFacts
{
    bool ok = false;
    std::string error; // why the file could not be read

    SubjectInfo subject; // texts as Windows-1252 bytes, as in the file
    TestKind kind = TestKind::Force;
    TestType testType = TestType::Force; // the analysis made
    int64_t recordedAt = 0;              // seconds since 1970
    int32_t sampleCount = 0;
    double bodyMass = 0.0;
    double calibrationGain = 0.0;
    double calibrationOffset = 0.0;
    // The rate, the plates and, for another plate's export, the mapping it was read with.
    double rateHz = kPlateRateHz;
    int plates = 1;
    std::string source;
    std::vector<StoredMetric> metrics; // only the values the trial gives
    std::vector<StoredFlag> flags;
    std::string analysisSettings; // how the metrics were computed, as "key=value;..."
};

// The kind of a data file by its extension: ".v42" power, everything else force.
TestKind kindOfDataFile(const std::string& path);

// True for ".t42" and ".v42" (any case).
bool isDataFileName(const std::string& path);

// Whether a test type's analysis fits a recording of this kind: jumps are power tests, drop
// jumps, hops, pulls and force tests are force tests.
[[nodiscard]] bool testTypeFits(TestType type, TestKind kind);

// Reads a data file's bytes (path names it in messages and gives its kind) and analyses it as
// type when given and fitting, else as the program's reports would. Bytes after the record's
// last field, or a record cut short, make it a damaged file. scratch is a record to load
// into: it is large, so callers keep one for many files.
TrialFacts readTrialFacts(std::string_view bytes, const std::string& path, TestRecord& scratch,
                          const AnalysisOptions& options, std::optional<TestType> type = {});

// An export of another plate read into a trial: analysed at its own rate as type (a
// countermovement jump when none is given), its kind the one the analysis fits, its mapping as
// its source. The athlete and the time are the caller's.
TrialFacts exportTrialFacts(const ExportTrial& trial, const AnalysisOptions& options,
                            std::optional<TestType> type);

// The metrics and flags of a test already in memory (a save in the program).
TrialFacts trialFactsOf(const SubjectInfo& subject, const TestRecord& test,
                        const AnalysisOptions& options, std::optional<TestType> type = {});
