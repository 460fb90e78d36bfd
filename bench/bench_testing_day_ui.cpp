// The result at once: from the moment a protocol's trial is over to its result on the panel.
// For each test type, a trial of the plate model is recorded as the panel records it; then, as
// the panel does at the end, the recording is finished (a power test smoothed and computed),
// analysed by its protocol's test type, its card made against an athlete's history of twelve
// earlier sessions, and shown and painted on the panel's result card. The program aims at less
// than 100 ms.

#include "core/analysis/test_analysis.h"
#include "core/measurement/recording.h"
#include "core/reports/trial_card.h"
#include "core/sim/simulated_trial.h"
#include "gui/features/testing_panel.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

struct Case
{
    const char* protocol;
    std::vector<Activity> before;
    std::vector<Activity> during;
};

const Case kCases[] = {
    {"cmj",
     {Activity::stand(75.0, 2.0)},
     {Activity::stand(75.0, 1.5), Activity::countermovementJump(0.30)}},
    {"drop-40", {Activity::empty(1.0)}, {Activity::dropJump(0.40, 200.0, 0.30)}},
    {"hops",
     {Activity::stand(75.0, 2.0)},
     {Activity::stand(75.0, 1.5), Activity::hops(10, 180.0, 400.0)}},
    {"pull",
     {Activity::stand(75.0, 2.0)},
     {Activity::stand(75.0, 1.5), Activity::isometricPull(2500.0, 8000.0, 3.0)}},
};

AthleteHistory twelveSessions(TestType type, const AnalysisResult& like)
{
    AthleteHistory h;
    for (int s = 0; s < 12; ++s) {
        HistoryTrial t;
        t.id = s + 1;
        t.time = 1700000000 + s * 7 * 86400;
        t.testType = type;
        for (const MetricRow& row : like.values)
            t.metrics.push_back({row.key, row.value * (1.0 + 0.01 * (s % 5)), row.unit, 2});
        h.trials.push_back(t);
    }
    return h;
}

void BM_ResultAtOnce(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    const ProtocolLibrary library = builtInLibrary();
    const Protocol& p = *library.protocol(c.protocol);
    SimulatedTrialOptions options;
    options.finish = false;
    const SimulatedTrial trial = simulateTrial(p, c.before, c.during, options);
    if (!trial.recorded) {
        state.SkipWithError("nothing recorded");
        return;
    }
    // The record as it stands when the monitor says the movement is over: raw samples, before
    // the end smooths a power test.
    auto raw = std::make_unique<TestRecord>(*trial.test);
    const AnalysisResult like = analyzeTest(*raw, p.test, AnalysisOptions{});
    const AthleteHistory history = twelveSessions(p.test, like);
    ResultCard card;
    card.resize(420, 260);
    card.show();
    QApplication::processEvents();
    AcqRun run;
    auto test = std::make_unique<TestRecord>();
    double worst = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        *test = *raw;
        run.count = raw->sampleCount;
        run.done = 0;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        stopTestRun(run, *test);
        const AnalysisResult result = analyzeTest(*test, p.test, AnalysisOptions{});
        const TrialCard made = trialCard(result, &history, {}, localDay(1800000000));
        card.showCard(made,
                      QStringLiteral("Mia Roth \u00b7 %1").arg(QString::fromStdString(p.name)));
        card.repaint();
        worst = std::max(
            worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                       .count());
    }
    state.counters["samples"] = raw->sampleCount;
    state.counters["worst_ms"] = worst;
    state.SetLabel(c.protocol);
}
BENCHMARK(BM_ResultAtOnce)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
