// The simulator's traces at other plates' rates, written as exports of several shapes and read
// back: the analysis finds the truth, and every shape of one trace gives the same figures.

#include "core/analysis/test_analysis.h"
#include "core/datafiles/force_export.h"
#include "core/sim/simulated_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string number(double value, int decimals, char mark)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    for (char& c : s)
        if (c == '.')
            c = mark;
    return s;
}

std::string lines(const ForceTrace& t, const std::string& header,
                  const std::function<std::string(int32_t)>& row)
{
    std::string s = header;
    for (int32_t i = 0; i < t.size(); ++i)
        s += row(i) + "\n";
    return s;
}

double timeS(const ForceTrace& t, int32_t i)
{
    return (t.firstSampleMs + t.timebase.ms(i)) / 1000.0;
}

struct ExportShape
{
    const char* what;
    std::string text;
    ExportOptions options;
};

// Three decimals, as the exports below are written.
double written(double n)
{
    return std::round(n * 1000.0) / 1000.0;
}

// The trace of two plates as the shapes other plates' software writes, each with the same
// forces: the total is the sum of the plates as written. A second trial (another jump) stands
// beside it where trials stand side by side.
std::vector<ExportShape> shapesOf(const ForceTrace& t, const ForceTrace& other)
{
    ForceTrace onePlate;
    onePlate.timebase = t.timebase;
    onePlate.firstSampleMs = t.firstSampleMs;
    for (int32_t i = 0; i < t.size(); ++i)
        onePlate.total.push_back(written(t.left[static_cast<size_t>(i)]) +
                                 written(t.right[static_cast<size_t>(i)]));
    std::vector<ExportShape> shapes;
    ExportOptions rate;
    rate.rateHz = t.rateHz();
    shapes.push_back({"the simulator's one column", traceText(onePlate, false), rate});
    shapes.push_back({"the simulator's time and force", traceText(onePlate, true), {}});
    shapes.push_back({"the simulator's two plates", traceText(t, true), {}});
    shapes.push_back({"two plates with a decimal comma",
                      lines(t, "Time (s);Left (N);Right (N)\n",
                            [&](int32_t i) {
                                return number(timeS(t, i), 6, ',') + ";" +
                                       number(t.left[static_cast<size_t>(i)], 3, ',') + ";" +
                                       number(t.right[static_cast<size_t>(i)], 3, ',');
                            }),
                      {}});
    ExportOptions second;
    second.trial = 2;
    shapes.push_back(
        {"side by side, the second trial",
         lines(t, "Run #1,,Run #2,\nTime (s),Normal Force (N),Time (s),Normal Force (N)\n",
               [&](int32_t i) {
                   const std::string first = i < other.size() ? number(timeS(other, i), 6, '.') +
                                                                    "," + number(other(i), 3, '.')
                                                              : ",";
                   return first + "," + number(timeS(t, i), 6, '.') + "," +
                          number(onePlate(i), 3, '.');
               }),
         second});
    return shapes;
}

const MetricRow& metric(const AnalysisResult& a, const std::string& key)
{
    for (const MetricRow& m : a.values)
        if (key == m.key)
            return m;
    ADD_FAILURE() << "no " << key;
    static const MetricRow none{"", "", kNotAvailable, "", 0};
    return none;
}

TEST(SimulatedExports, EveryShapeGivesTheTruthAndTheSameFigures)
{
    for (double rate : {1200.0, 2000.0}) {
        for (bool countermovement : {true, false}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(rate)) + " Hz, " +
                         (countermovement ? "cmj" : "sj"));
            TraceSimOptions o;
            o.rateHz = rate;
            o.twoPlates = true;
            o.leftShare = 0.46;
            const Activity jump =
                countermovement ? Activity::countermovementJump(0.32) : Activity::squatJump(0.28);
            const SimulatedTrace sim =
                simulateTrace({Activity::stand(72.0, 2.0), jump, Activity::stand(72.0, 1.5)}, o);
            const SimulatedTrace other =
                simulateTrace({Activity::stand(65.0, 2.0), Activity::countermovementJump(0.2),
                               Activity::stand(65.0, 1.0)},
                              o);
            ASSERT_EQ(sim.jumps.size(), 1u);
            const JumpTruth& truth = sim.jumps[0];
            const TestType type = countermovement ? TestType::Countermovement : TestType::Squat;

            std::vector<AnalysisResult> results;
            for (const ExportShape& shape : shapesOf(sim.trace, other.trace)) {
                SCOPED_TRACE(shape.what);
                const ExportReading r = readForceExport(shape.text, shape.options);
                ASSERT_TRUE(r.ok) << r.message;
                ASSERT_EQ(r.trials.size(), 1u);
                const ForceTrace& t = r.trials[0].trace;
                EXPECT_EQ(t.rateHz(), rate);
                ASSERT_EQ(t.size(), sim.trace.size());
                results.push_back(analyzeTest(t, type, AnalysisOptions{}));
                const AnalysisResult& a = results.back();
                EXPECT_NEAR(metric(a, "height_takeoff_velocity_cm").value, truth.height * 100.0,
                            0.5);
                EXPECT_NEAR(metric(a, "height_flight_time_cm").value, truth.height * 100.0, 0.5);
                EXPECT_NEAR(metric(a, "flight_time_ms").value, truth.flightTime * 1000.0, 2.0);
            }
            // The shapes carry the same forces: the same figures.
            for (size_t k = 1; k < results.size(); ++k) {
                for (size_t v = 0; v < results[0].values.size(); ++v) {
                    const double a = results[0].values[v].value, b = results[k].values[v].value;
                    EXPECT_TRUE((std::isnan(a) && std::isnan(b)) ||
                                std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a)))
                        << results[0].values[v].key << ": " << a << " and " << b << " (shape " << k
                        << ")";
                }
            }
        }
    }
}

} // namespace
