// The largest list report: the Digital report of a full 61 s power test at interval 1
// (61000 rows of six cells), its spreadsheet export and the clipboard text.

#include "core/analysis/kinematics.h"
#include "core/reports/clipboard_text.h"
#include "core/reports/report_lists.h"
#include "core/reports/spreadsheet_writer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Times the steps that turn one recording into report output: filling the list table, making the
// spreadsheet text, writing it to disk and copying everything as text. The benchmarks share one
// synthetic recording, which record() builds at first use and hands out read-only. Except for the
// first benchmark, the table is filled once before the timed loop, so that only the step after it
// is measured.
std::unique_ptr<TestRecord> fullPowerTest()
{
    auto test = std::make_unique<TestRecord>();
    test->kind = TestKind::Power;
    test->calibration.gain = 0.25f;
    test->bodyMass = 75.0f;
    test->sampleCount = kMaxSamples;
    // The last pass writes index kMaxSamples, one past the samples that sampleCount covers, so the
    // array needs room for kMaxSamples + 1 values.
    for (int32_t i = 0; i <= kMaxSamples; ++i) {
        const double wave = std::sin(i / 180.0);
        // Multiplying the wave by its own size keeps its sign, so the values swing about 2943,
        // from 1443 to 4443, plus 0 to 6 from i % 7.
        test->samples[static_cast<size_t>(i)] =
            static_cast<int32_t>(2943 + 1500 * wave * std::fabs(wave)) + i % 7;
    }
    finishPowerRecording(*test);
    return test;
}

const TestRecord& record()
{
    static const std::unique_ptr<TestRecord> test = fullPowerTest();
    return *test;
}

void BM_DigitalReportBuild(benchmark::State& state)
{
    ReportTable report;
    for (auto _ : state) {
        report.clearReport();
        fillIntervalReport(report, record(), 1, false, NumberStyle{","});
        benchmark::DoNotOptimize(report.rowCount());
    }
    state.counters["rows"] = report.rowCount();
}
BENCHMARK(BM_DigitalReportBuild)->Unit(benchmark::kMillisecond);

void BM_SpreadsheetBody(benchmark::State& state)
{
    ReportTable report;
    fillIntervalReport(report, record(), 1, false, NumberStyle{","});
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string body = spreadsheetBody(report, "Name", 1704164645);
        bytes = body.size();
        benchmark::DoNotOptimize(body.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SpreadsheetBody)->Unit(benchmark::kMillisecond);

// What "Export xml" does short of starting the spreadsheet program: body and file.
void BM_SpreadsheetExport(benchmark::State& state)
{
    ReportTable report;
    fillIntervalReport(report, record(), 1, false, NumberStyle{","});
    std::string dir = "/tmp/tensa42-bench-XXXXXX";
    // mkdtemp replaces the six X in place, so dir then holds the real folder name for the export
    // and the clean-up.
    if (mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (auto _ : state) {
        if (!exportSpreadsheetFile(dir, report, "Name", 1704164645))
            state.SkipWithError("cannot write the export");
    }
    // rmdir removes only an empty folder, so the exported file has to go first.
    std::remove(spreadsheetPath(dir).c_str());
    ::rmdir(dir.c_str());
}
BENCHMARK(BM_SpreadsheetExport)->Unit(benchmark::kMillisecond);

void BM_CopyAll(benchmark::State& state)
{
    ReportTable report;
    fillIntervalReport(report, record(), 1, false, NumberStyle{","});
    for (auto _ : state) {
        const std::string text = copyAllText(report);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_CopyAll)->Unit(benchmark::kMillisecond);

} // namespace
