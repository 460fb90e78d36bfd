// Phase analysis of one full-length recording, and the metrics command over a folder of 1000
// data files (a squad's tests of about seven seconds each).

#include "core/analysis/force_analysis.h"
#include "core/analysis/jump_analysis.h"
#include "core/datafiles/data_file.h"
#include "core/sim/simulated_test.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// 61000 samples: 57 s of standing, a countermovement jump and the landing.
SimulatedTest fullJump()
{
    SimulatedTestOptions options;
    options.limit = kMaxSamples;
    return simulateTest({Activity::stand(75.0, 60.0), Activity::countermovementJump(0.35),
                         Activity::stand(0.0, 5.0)},
                        options);
}

void BM_AnalyzeJump(benchmark::State& state)
{
    const SimulatedTest sim = fullJump();
    if (sim.test->sampleCount != kMaxSamples || sim.jumps.empty())
        state.SkipWithError("the simulated recording is not full");
    for (auto _ : state) {
        JumpAnalysis a = analyzeJump(*sim.test);
        benchmark::DoNotOptimize(a.heightTakeoffVelocity);
    }
}
BENCHMARK(BM_AnalyzeJump)->Unit(benchmark::kMicrosecond);

void BM_AnalyzeForceTest(benchmark::State& state)
{
    SimulatedTestOptions options;
    options.kind = TestKind::Force;
    options.mode = AcqMode::Repetitions;
    options.limit = kMaxRepetitions;
    options.settle = 0;
    std::vector<double> peaks(25, 900.0);
    const SimulatedTest sim = simulateTest(
        {Activity::empty(0.5), Activity::repetitions(peaks), Activity::empty(20.0)}, options);
    for (auto _ : state) {
        ForceAnalysis a = analyzeForceTest(*sim.test);
        benchmark::DoNotOptimize(a.whole.peakForce);
    }
    state.counters["samples"] = sim.test->sampleCount;
}
BENCHMARK(BM_AnalyzeForceTest)->Unit(benchmark::kMicrosecond);

#ifdef TENSA42_CLI_PATH
// The command as a user runs it, over 900 jumps and 100 force tests.
void BM_MetricsCommand1000Files(benchmark::State& state)
{
    const fs::path dir =
        fs::temp_directory_path() / ("tensa42-bench-metrics-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    SubjectInfo subject;
    for (int k = 0; k < 1000; ++k) {
        SimulatedTestOptions options;
        options.seed = static_cast<uint64_t>(k + 1);
        std::vector<Activity> activities;
        std::string name;
        if (k < 900) {
            options.limit = 7000;
            activities = {Activity::stand(60.0 + k % 40, 5.0),
                          Activity::countermovementJump(0.2 + 0.0003 * k),
                          Activity::stand(0.0, 2.0)};
            name = "jump" + std::to_string(k) + ".v42";
        } else {
            options.kind = TestKind::Force;
            options.settle = 0;
            options.limit = 7000;
            activities = {Activity::empty(0.3), Activity::repetitions({800, 1000, 900}),
                          Activity::empty(2.0)};
            name = "press" + std::to_string(k) + ".t42";
        }
        SimulatedTest sim = simulateTest(activities, options);
        if (!saveTestFile((dir / name).string(), subject, *sim.test).ok) {
            state.SkipWithError("cannot write the folder");
            break;
        }
    }
    const std::string command = std::string("'") + TENSA42_CLI_PATH + "' metrics '" + dir.string() +
                                "' --format csv -o '" + (dir / "out.csv").string() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the command failed");
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
BENCHMARK(BM_MetricsCommand1000Files)->Unit(benchmark::kMillisecond)->Iterations(5);
#endif

} // namespace
