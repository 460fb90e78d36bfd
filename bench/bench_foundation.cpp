// Decoder throughput and data-file speed.

#include "core/acquisition/sample_decoder.h"
#include "core/datafiles/data_file.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace {

// Encodes each reading as two bytes of six bits, high part first; bit 0x40 marks the second. A
// reading of 100 becomes 0x01, 0x64. The largest value is 100 + 1495 + 3 = 1598, well within
// twelve bits.
std::vector<uint8_t> plateStream(size_t readings)
{
    // A fixed seed gives the same stream in every run, so figures can be compared.
    std::mt19937 random(1);
    std::vector<uint8_t> bytes;
    bytes.reserve(readings * 2);
    for (size_t i = 0; i < readings; ++i) {
        // A force curve with peaks, as a timed test sees it.
        const int r = 100 + static_cast<int>((i / 300) % 2 == 0 ? (i % 300) * 5 : 0) +
                      static_cast<int>(random() % 4);
        bytes.push_back(static_cast<uint8_t>((r >> 6) & 0x3F));
        bytes.push_back(static_cast<uint8_t>(0x40 | (r & 0x3F)));
    }
    return bytes;
}

void DecoderTimedRun(benchmark::State& state)
{
    // 60000 readings are 120000 bytes, and stay under the run's limit of kMaxSamples (61000).
    const std::vector<uint8_t> bytes = plateStream(60000);
    auto test = std::make_unique<TestRecord>();
    Calibration calibration;
    SampleDecoder decoder(*test, calibration);
    AcqRun run;
    run.mode = AcqMode::Timed;
    run.limit = kMaxSamples;
    run.offset = 100;
    run.buffer = test->samples.data();
    run.bufferCells = kMaxSamples;
    for (auto _ : state) {
        decoder.attachRun(run);
        decoder.feedBytes(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(run.count.load());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(DecoderTimedRun);

std::unique_ptr<TestRecord> fullTest()
{
    auto test = std::make_unique<TestRecord>();
    test->sampleCount = kMaxSamples;
    // Fills the cells beyond sampleCount as well, cycling through 0 to 4095.
    for (int32_t i = 0; i < kSampleCells; ++i)
        test->samples[static_cast<size_t>(i)] = i % 4096;
    return test;
}

// Both file benchmarks use this one path, so two runs at the same time would overwrite each
// other's file.
const std::string benchPath()
{
    return (std::filesystem::temp_directory_path() / "tensa42-bench.t42").string();
}

void SaveFullTest(benchmark::State& state)
{
    auto test = fullTest();
    const SubjectInfo subject{"Bench Mark", Sex::Male, 30, 180, 80, "", "", ""};
    for (auto _ : state) {
        if (!saveTestFile(benchPath(), subject, *test).ok)
            state.SkipWithError("save failed");
    }
}
BENCHMARK(SaveFullTest)->Unit(benchmark::kMillisecond);

void LoadFullForceTest(benchmark::State& state)
{
    auto test = fullTest();
    SubjectInfo subject;
    if (!saveTestFile(benchPath(), subject, *test).ok)
        state.SkipWithError("save failed");
    for (auto _ : state) {
        if (!loadTestFile(benchPath(), test->kind, subject, *test).ok)
            state.SkipWithError("load failed");
    }
    // Also clears away what SaveFullTest left, since it wrote to the same path.
    std::filesystem::remove(benchPath());
}
BENCHMARK(LoadFullForceTest)->Unit(benchmark::kMillisecond);

} // namespace
