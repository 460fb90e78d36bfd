#include "harness.h"

#include "core/acquisition/sample_decoder.h"
#include "core/analysis/kinematics.h"
#include "core/analysis/results.h"
#include "core/analysis/test_analysis.h"
#include "core/datafiles/byte_io.h"
#include "core/datafiles/data_file.h"
#include "core/datafiles/force_export.h"
#include "core/measurement/configuration.h"
#include "core/measurement/recording.h"
#include "core/render/result_texts.h"
#include "core/reports/clipboard_text.h"
#include "core/reports/csv_export.h"
#include "core/reports/report_lists.h"
#include "core/reports/spreadsheet_writer.h"
#include "core/sim/plate_model.h"
#include "core/sim/sim_script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

// An invariant the program promises whatever the input; breaking it is a finding.
void require(bool condition)
{
    if (!condition)
        std::abort();
}

// One test record per process: it is large, and every harness overwrites what it reads.
TestRecord& scratchTest()
{
    static const auto test = std::make_unique<TestRecord>();
    return *test;
}

uint8_t byteAt(const uint8_t* data, size_t size, size_t i)
{
    return i < size ? data[i] : 0;
}

int32_t int32At(const uint8_t* data, size_t size, size_t i)
{
    unsigned char b[4];
    for (size_t k = 0; k < 4; ++k)
        b[k] = byteAt(data, size, i + k);
    return getInt32(b);
}

// An analysis's answer: a value is a number or not available, never infinite; a flag always has
// its reason; the phases lie on the recording.
void checkAnalysis(const AnalysisResult& result, int32_t samples)
{
    for (const MetricRow& row : result.values)
        require(!std::isinf(row.value));
    for (const auto& part : result.parts)
        for (const MetricRow& row : part)
            require(!std::isinf(row.value));
    for (const QualityFlag& flag : result.flags)
        require(!flag.reason.empty());
    require(result.method.version > 0);
    for (const PhaseMark& mark : result.phases)
        require(mark.index >= 0 && mark.index < std::max(samples, 1));
}

void checkTables(const TestRecord& test)
{
    require(test.sampleCount >= 0 && test.sampleCount <= kMaxSamples);
    require(test.repetitions.count >= 0 && test.repetitions.count <= kMaxRepetitions);
    require(test.peakCount >= 0 && test.peakCount < kMaxPeaks);
}

// Every text a report leaves the program as; their sizes keep the work from being optimised away.
size_t reportTexts(const ReportTable& table, const SubjectInfo& subject, int32_t startTime)
{
    return spreadsheetBody(table, subject.name, startTime).size() + csvText(table).size() +
           copyAllText(table).size();
}

} // namespace

void fuzzDataFile(const uint8_t* data, size_t size)
{
    constexpr size_t kControl = 4;
    const uint8_t flags = byteAt(data, size, 0);
    const int32_t interval = 1 + byteAt(data, size, 1);
    const uint8_t left = byteAt(data, size, 2);
    const uint8_t right = byteAt(data, size, 3);
    const std::string_view file(reinterpret_cast<const char*>(data) + std::min(size, kControl),
                                size - std::min(size, kControl));

    TestRecord& test = scratchTest();
    // What a refused file would leave; reset so that every input runs on its own.
    test.sampleCount = 0;
    test.repetitions.count = 0;
    test.peakCount = 0;
    test.series.analysisMass = 0.0f;
    test.series.peakVelocityIndex = 0;
    test.results = {};
    SubjectInfo subject;
    const TestKind kind = (flags & 1) != 0 ? TestKind::Power : TestKind::Force;
    if (!loadTestBytes(file, "fuzz.t42", kind, subject, test).ok)
        return;
    checkTables(test);

    // At most about 32 rows per report: every row takes the same road, and long reports would
    // spend the fuzzer's time on text.
    const int32_t digitalInterval = std::max(interval, test.sampleCount / 32);
    const NumberStyle style{(flags & 2) != 0 ? "," : "."};
    size_t texts = 0;
    ReportTable table;
    fillIntervalReport(table, test, digitalInterval, false, style);
    texts += reportTexts(table, subject, test.startTime);
    table.clearReport();
    fillIntervalReport(table, test, interval, true, style);
    texts += reportTexts(table, subject, test.startTime);
    if (kind == TestKind::Power) {
        table.clearReport();
        fillSummaryReport(table, test, style);
        texts += reportTexts(table, subject, test.startTime);
        table.clearReport();
        AppSettings settings;
        settings.takeoffThreshold = int32At(data, size, 0) % 200;
        fillHCalculReport(table, test, settings, style);
        texts += reportTexts(table, subject, test.startTime);
    }

    // The cursors anywhere in the record, in either order, as the analysis view allows.
    const int32_t n = test.sampleCount;
    int32_t xl = static_cast<int32_t>(int64_t{n} * left / 255);
    int32_t xr = static_cast<int32_t>(int64_t{n} * right / 255);
    if (xl > xr)
        std::swap(xl, xr);
    if ((flags & 4) != 0)
        computeKinematics(test, xl, xr, (flags & 8) != 0);
    computeResults(test, xl, xr, 2 + (flags >> 4) * 6);
    for (const std::string& row : resultRowTexts(test.results, test.kind))
        texts += row.size();
    for (int32_t i : {0, xl, xr, n}) {
        for (int32_t q = 0; q < kQuantityCount; ++q)
            texts += quantityAt(test, i, static_cast<Quantity>(q)) > 0.0f;
    }
    require(texts > 0);

    // Every analysis of the battery on every input, with settings anywhere in their ranges: a
    // value is a number or not available, never infinite, and a flag always has its reason.
    AnalysisOptions options;
    options.takeoffThreshold = 1.0 + left * (999.0 / 255.0);
    options.onsetSds = 1.0 + right * (19.0 / 255.0);
    options.onsetRule = static_cast<OnsetRule>(flags % 3);
    options.onsetForce = 1.0 + interval * (999.0 / 256.0);
    options.onsetPercent = 0.1 + left * (49.9 / 255.0);
    options.contactLimitMs = 50.0 + right * (1950.0 / 255.0);
    options.hopContactLimitMs = 50.0 + interval * (4950.0 / 256.0);
    options.squatDipPercent = (flags & 16) != 0 ? 0.1 + right * (49.9 / 255.0) : 0.0;
    for (const TestType type : {TestType::Countermovement, TestType::Squat, TestType::Drop,
                                TestType::Hops, TestType::Isometric, TestType::Force}) {
        checkAnalysis(analyzeTest(test, type, options), test.sampleCount);
    }
}

void fuzzConfiguration(const uint8_t* data, size_t size)
{
    AppSettings settings;
    Calibration calibration;
    const ConfigLoadResult loaded = loadConfigurationBytes(
        std::string_view(reinterpret_cast<const char*>(data), size), settings, calibration);
    require(loaded.messages.size() <= 2);

    // A run of each kind as the force and power dialogs start it, fed a plate that rises from
    // empty to full scale and back three times, so the start force, peaks and repetitions all
    // happen.
    TestRecord& test = scratchTest();
    for (const TestKind kind : {TestKind::Force, TestKind::Power}) {
        AcqRun run;
        prepareTestRun(run, test, calibration, testStartFromSettings(settings, kind, 0));
        SampleDecoder decoder(test, calibration);
        decoder.attachRun(run);
        for (int32_t i = 0; i < 120 && run.done == 0; ++i) {
            const int32_t t = i % 40;
            decoder.processReading((t < 20 ? t : 39 - t) * 4095 / 19);
        }
        finishTestRun(run, test);
        checkTables(test);
        require(run.count <= std::max(run.limit, 0) || run.mode == AcqMode::Repetitions);
    }
}

void fuzzDecoder(const uint8_t* data, size_t size)
{
    constexpr size_t kParameters = 19;
    TestRecord& test = scratchTest();
    test.repetitions.count = 0;
    test.peakCount = 0;
    Calibration calibration;
    unsigned char gainBytes[4];
    for (size_t k = 0; k < 4; ++k)
        gainBytes[k] = byteAt(data, size, 15 + k);
    calibration.gain = getFloat(gainBytes);

    AcqRun run;
    run.mode = static_cast<AcqMode>(1 + byteAt(data, size, 0) % 4);
    run.startMode = byteAt(data, size, 1) & 1;
    run.clampNegative = (byteAt(data, size, 1) & 2) != 0;
    run.limit = int32At(data, size, 3);
    run.offset = int32At(data, size, 7);
    run.startThreshold = int32At(data, size, 11);
    run.buffer = test.samples.data();
    run.bufferCells = kMaxSamples;
    SampleDecoder decoder(test, calibration);
    decoder.attachRun(run);

    // The stream is fed up to eight times. A run filled to its 61000 samples would cost a
    // millisecond per input; the unit tests cover that end.
    const uint8_t* stream = data + std::min(size, kParameters);
    const size_t streamSize = size - std::min(size, kParameters);
    const int repeat = 1 + byteAt(data, size, 2) % 8;
    for (int i = 0; i < repeat; ++i)
        decoder.feedBytes(stream, streamSize);

    require(run.count >= 0 && run.count <= kMaxSamples);
    require(run.received >= run.count);
    require(test.repetitions.count >= 0 && test.repetitions.count <= kMaxRepetitions);
    require(test.peakCount >= 0 && test.peakCount < kMaxPeaks);
}

void fuzzSimScript(const uint8_t* data, size_t size)
{
    const SimScript script =
        parseSimScript(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!script.ok) {
        require(!script.error.empty());
        return;
    }
    PlateModel model;
    for (const Activity& a : script.steps)
        model.enqueue(a);
    // Half a second of the plate: the values parsed reach the model; a longer stream would
    // spend the fuzzer's time on arithmetic the model tests cover.
    uint8_t pair[2];
    for (int i = 0; i < 500 && !model.finished(); ++i) {
        const int n = model.nextBytes(pair);
        require(n >= 0 && n <= 2);
    }
}

void fuzzForceExport(const uint8_t* data, size_t size)
{
    const uint8_t control = byteAt(data, size, 0);
    const std::string_view text(reinterpret_cast<const char*>(data) + std::min<size_t>(size, 1),
                                size - std::min<size_t>(size, 1));
    ExportOptions options;
    constexpr double kRates[] = {1000.0, 1200.0, 2000.0};
    if ((control & 3) != 0)
        options.rateHz = kRates[(control & 3) - 1];
    if ((control & 4) != 0)
        options.trial = 1 + (control >> 6);
    if ((control & 8) != 0)
        options.unit = static_cast<ForceUnit>((control >> 4) & 3);
    const ExportReading reading = readForceExport(text, options);
    if (!reading.ok) {
        require(!reading.message.empty() && reading.trials.empty());
        return;
    }
    require(!reading.trials.empty());
    for (const ExportTrial& trial : reading.trials) {
        const ForceTrace& t = trial.trace;
        require(t.size() >= 2 && t.size() <= kMaxExportSamples);
        require(traceProblem(t).empty() && forcesFinite(t));
        const ExportMapping& m = trial.mapping;
        require(t.twoPlates() == (m.plates.size() == 2) && t.rateHz() == m.rateHz);
        // The mapping kept with a recording reads it again the same way.
        std::string message;
        const auto kept = mappingFromText(mappingText(m), message);
        require(kept.has_value() && *kept == m);
        const ExportReading again = readForceExport(text, {}, &*kept);
        require(again.ok && again.trials.size() == 1 && again.trials[0].trace.total == t.total &&
                again.trials[0].trace.left == t.left);
    }
    require(!readingRemarks(reading).empty() || reading.notes.empty());

    // What an import does with each trial read: the analysis the one rule picks, without a
    // choice and with each type asked for, at the export's own rate.
    const AnalysisOptions analysis;
    for (const ExportTrial& trial : reading.trials) {
        const ForceTrace& t = trial.trace;
        for (const std::optional<TestType> chosen :
             {std::optional<TestType>(), std::optional(TestType::Countermovement),
              std::optional(TestType::Squat), std::optional(TestType::Drop),
              std::optional(TestType::Hops), std::optional(TestType::Isometric),
              std::optional(TestType::Force)}) {
            const TestType type = trialTestType(t, std::nullopt, analysis, chosen);
            require(!chosen || type == *chosen);
            checkAnalysis(analyzeTest(t, type, analysis), t.size());
        }
    }
}
