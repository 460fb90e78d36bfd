// Phase analysis of one full-length recording, and the metrics command over a folder of 1000
// data files (a squad's tests of about seven seconds each).

#include "core/analysis/force_analysis.h"
#include "core/analysis/isometric_analysis.h"
#include "core/analysis/jump_analysis.h"
#include "core/analysis/reactive_analysis.h"
#include "core/analysis/test_analysis.h"
#include "core/datafiles/data_file.h"
#include "core/measurement/trial_monitor.h"
#include "core/sim/simulated_test.h"
#include "core/sim/simulated_trace.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
        JumpAnalysis a = analyzeJump(*sim.test, AnalysisOptions{});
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

// Each test's analysis of a full recording (61000 samples) of its kind, through the one call
// the command, the reports and the store use.
SimulatedTest fullTest(TestType type)
{
    SimulatedTestOptions options;
    options.limit = kMaxSamples;
    Activity smooth = Activity::countermovementJump(0.35);
    smooth.unloadMs = 40.0;
    Activity dipped = Activity::squatJump(0.3);
    dipped.dipM = 0.01;
    switch (type) {
    case TestType::Countermovement:
        return simulateTest({Activity::stand(75.0, 60.0), smooth, Activity::stand(0.0, 5.0)},
                            options);
    case TestType::Squat:
        return simulateTest({Activity::stand(75.0, 58.0), dipped, Activity::stand(0.0, 5.0)},
                            options);
    case TestType::Drop:
        options.kind = TestKind::Force;
        options.settle = 100;
        return simulateTest({Activity::dropJump(0.4, 200, 0.3), Activity::stand(75.0, 70.0)},
                            options);
    case TestType::Hops:
        options.kind = TestKind::Force;
        return simulateTest(
            {Activity::stand(75.0, 3.0), Activity::hops(100, 180, 350), Activity::stand(0.0, 20.0)},
            options);
    case TestType::Isometric:
    case TestType::Force:
        options.kind = TestKind::Force;
        return simulateTest({Activity::stand(80.0, 3.0), Activity::isometricPull(2500, 8000, 5.0),
                             Activity::stand(0.0, 60.0)},
                            options);
    }
    return {};
}

void BM_AnalyzeTest(benchmark::State& state)
{
    const auto type = static_cast<TestType>(state.range(0));
    const SimulatedTest sim = fullTest(type);
    if (sim.test->sampleCount != kMaxSamples)
        state.SkipWithError("the simulated recording is not full");
    state.SetLabel(testTypeName(type));
    for (auto _ : state) {
        AnalysisResult r = analyzeTest(*sim.test, type, AnalysisOptions{});
        benchmark::DoNotOptimize(r.values.data());
    }
}
BENCHMARK(BM_AnalyzeTest)
    ->DenseRange(static_cast<int>(TestType::Countermovement), static_cast<int>(TestType::Force))
    ->Unit(benchmark::kMicrosecond);

// Each test's analysis of a 10 s trace of another plate, at 1000 and 2000 Hz, and the trial
// monitor watching one.
SimulatedTrace tenSecondTrace(TestType type, double rate)
{
    TraceSimOptions o;
    o.rateHz = rate;
    Activity smooth = Activity::countermovementJump(0.35);
    smooth.unloadMs = 40.0;
    std::vector<Activity> activities;
    switch (type) {
    case TestType::Countermovement:
        activities = {Activity::stand(75.0, 6.0), smooth, Activity::stand(0.0, 2.5)};
        break;
    case TestType::Squat:
        activities = {Activity::stand(75.0, 5.0), Activity::squatJump(0.3),
                      Activity::stand(0.0, 2.0)};
        break;
    case TestType::Drop:
        activities = {Activity::dropJump(0.4, 200, 0.3), Activity::stand(75.0, 8.0)};
        break;
    case TestType::Hops:
        activities = {Activity::stand(75.0, 2.0), Activity::hops(14, 180, 350),
                      Activity::stand(0.0, 1.0)};
        break;
    case TestType::Isometric:
    case TestType::Force:
        activities = {Activity::stand(80.0, 3.0), Activity::isometricPull(2500, 8000, 5.0),
                      Activity::stand(0.0, 2.0)};
        break;
    }
    SimulatedTrace sim = simulateTrace(activities, o);
    sim.trace.total.resize(static_cast<size_t>(10.0 * rate), sim.trace.total.back());
    return sim;
}

void BM_AnalyzeTrace10s(benchmark::State& state)
{
    const auto type = static_cast<TestType>(state.range(0));
    const SimulatedTrace sim = tenSecondTrace(type, static_cast<double>(state.range(1)));
    state.SetLabel(std::string(testTypeName(type)) + " " + std::to_string(state.range(1)) + " Hz");
    for (auto _ : state) {
        AnalysisResult r = analyzeTest(sim.trace, type, AnalysisOptions{});
        benchmark::DoNotOptimize(r.values.data());
    }
}
BENCHMARK(BM_AnalyzeTrace10s)
    ->ArgsProduct({benchmark::CreateDenseRange(static_cast<int>(TestType::Countermovement),
                                               static_cast<int>(TestType::Force), 1),
                   {1000, 2000}})
    ->Unit(benchmark::kMicrosecond);

void BM_TrialMonitorTrace10s(benchmark::State& state)
{
    const SimulatedTrace sim =
        tenSecondTrace(TestType::Countermovement, static_cast<double>(state.range(0)));
    Protocol protocol;
    protocol.safetyLimitS = 20.0;
    protocol.afterS = 60.0; // watches the whole trace
    state.SetLabel(std::to_string(state.range(0)) + " Hz, looked at every 20 ms");
    const int32_t tick = sim.trace.timebase.samples(20);
    for (auto _ : state) {
        TrialMonitor monitor(protocol, sim.trace.timebase, 20.0);
        ForceTrace growing;
        growing.timebase = sim.trace.timebase;
        for (int32_t n = 0; n < sim.trace.size(); n += tick) {
            // The samples of the next 20 ms arrive.
            growing.total.insert(growing.total.end(), sim.trace.total.begin() + n,
                                 sim.trace.total.begin() + std::min(n + tick, sim.trace.size()));
            monitor.update(growing);
        }
        benchmark::DoNotOptimize(monitor.landings());
    }
}
BENCHMARK(BM_TrialMonitorTrace10s)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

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

// The same command over a mixed folder of the battery's tests: 400 jumps of both kinds with
// smooth and abrupt take-offs, 300 drop jumps, 300 pulls; each kind's folder with its test.
void BM_MetricsCommand1000MixedFiles(benchmark::State& state)
{
    const fs::path dir =
        fs::temp_directory_path() / ("tensa42-bench-mixed-" + std::to_string(::getpid()));
    SubjectInfo subject;
    for (int k = 0; k < 1000; ++k) {
        SimulatedTestOptions options;
        options.seed = static_cast<uint64_t>(k + 1);
        options.limit = 7000;
        std::vector<Activity> activities;
        std::string name;
        if (k < 400) {
            Activity jump = k % 2 == 0 ? Activity::countermovementJump(0.2 + 0.0005 * k)
                                       : Activity::squatJump(0.2 + 0.0005 * k);
            jump.unloadMs = k % 4 < 2 ? 0.0 : 40.0;
            activities = {Activity::stand(60.0 + k % 40, 4.0), jump, Activity::stand(0.0, 2.0)};
            name = (k % 2 == 0 ? "cmj/" : "sj/") + std::to_string(k) + ".v42";
        } else if (k < 700) {
            options.kind = TestKind::Force;
            options.settle = 100;
            options.limit = 4000;
            activities = {Activity::dropJump(0.3, 180 + k % 60, 0.25), Activity::stand(70.0, 3.0)};
            name = "drop/" + std::to_string(k) + ".t42";
        } else {
            options.kind = TestKind::Force;
            activities = {Activity::stand(60.0 + k % 40, 3.0),
                          Activity::isometricPull(2000 + k, 6000, 3.0), Activity::stand(0.0, 1.0)};
            name = "pull/" + std::to_string(k) + ".t42";
        }
        fs::create_directories((dir / name).parent_path());
        SimulatedTest sim = simulateTest(activities, options);
        if (!saveTestFile((dir / name).string(), subject, *sim.test).ok) {
            state.SkipWithError("cannot write the folder");
            break;
        }
    }
    const std::string cli = std::string("'") + TENSA42_CLI_PATH + "' metrics ";
    const std::string command =
        "(" + cli + "'" + (dir / "cmj").string() + "' --test cmj --format csv >/dev/null && " +
        cli + "'" + (dir / "sj").string() + "' --test sj --format csv >/dev/null && " + cli + "'" +
        (dir / "drop").string() + "' --test drop --format csv >/dev/null && " + cli + "'" +
        (dir / "pull").string() + "' --test isometric --format csv >/dev/null)";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the command failed");
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
BENCHMARK(BM_MetricsCommand1000MixedFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

} // namespace
