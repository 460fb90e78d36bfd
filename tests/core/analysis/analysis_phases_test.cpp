// The phases an analysis result carries for the drawings: the curve graph's marks and the
// overlay's alignment point, the same samples the analysis of the test type found.

#include "core/analysis/force_analysis.h"
#include "core/analysis/isometric_analysis.h"
#include "core/analysis/reactive_analysis.h"
#include "core/analysis/test_analysis.h"

#include "simulated_jumps.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Marks = std::vector<std::pair<int32_t, std::string>>;

// The fixed seed gives the same recording on each run. What limit has to be depends on the mode:
// the timed cases pass 6000 or keep 8000, the repetition case passes 3.
SimulatedTest forceTest(const std::vector<Activity>& activities, AcqMode mode = AcqMode::Timed,
                        int32_t limit = 8000)
{
    SimulatedTestOptions options;
    options.kind = TestKind::Force;
    options.mode = mode;
    options.settle = 100;
    options.limit = limit;
    options.seed = 5;
    return simulateTest(activities, options);
}

// Turns the marks into plain pairs that can be compared as a whole, keeping their order, so a mark
// out of order fails as well as a wrong index or label.
Marks marksOf(const AnalysisResult& r)
{
    Marks marks;
    for (const PhaseMark& m : r.phases)
        marks.emplace_back(m.index, m.label);
    return marks;
}

// One test type: record makes the recording, and expected runs that type's own analysis on it.
// analyzeTest() is thus compared with the analysis it should pass on, not with fixed sample
// numbers.
struct Case
{
    const char* name;
    TestType type;
    std::function<SimulatedTest()> record;
    // The marks and the alignment point, from the analysis of the type itself.
    std::function<std::pair<Marks, int32_t>(const TestRecord&, const AnalysisOptions&)> expected;
};

// Serves both countermovement and squat jumps, which share analyzeJump() and differ here only in
// the type set on a copy of the options. The drawings align on the take-off.
std::pair<Marks, int32_t> jumpMarks(const TestRecord& test, const AnalysisOptions& options,
                                    JumpType type)
{
    AnalysisOptions o = options;
    o.type = type;
    const JumpPhases p = analyzeJump(test, o).phases;
    return {
        {{p.onset, "onset"}, {p.lowest, "lowest"}, {p.takeoff, "take-off"}, {p.landing, "landing"}},
        p.takeoff};
}

const Case kCases[] = {
    {"countermovement jump", TestType::Countermovement, [] { return simulateJump(JumpTrial{}); },
     [](const TestRecord& t, const AnalysisOptions& o) {
         return jumpMarks(t, o, JumpType::Countermovement);
     }},
    {"squat jump", TestType::Squat,
     [] {
         JumpTrial trial;
         trial.countermovement = false;
         return simulateJump(trial);
     },
     [](const TestRecord& t, const AnalysisOptions& o) {
         return jumpMarks(t, o, JumpType::Squat);
     }},
    {"drop jump", TestType::Drop,
     [] {
         Activity drop = Activity::dropJump(0.4, 200, 0.3);
         // The drop opens the recording, so the mass is set on the drop itself; in the hop and
         // pull cases the first stand carries it.
         drop.kg = 70;
         return forceTest({drop, Activity::stand(0.0, 2.5)}, AcqMode::Timed, 6000);
     },
     [](const TestRecord& t, const AnalysisOptions& o) {
         const DropJumpAnalysis a = analyzeDropJump(t, o);
         return std::pair<Marks, int32_t>{
             {{a.contact, "contact"}, {a.takeoff, "take-off"}, {a.landing, "landing"}}, a.takeoff};
     }},
    {"hops", TestType::Hops,
     [] {
         return forceTest(
             {Activity::stand(70.0, 2.5), Activity::hops(4, 180, 350), Activity::stand(0.0, 1.5)});
     },
     [](const TestRecord& t, const AnalysisOptions& o) {
         // Each hop gives a contact and a take-off, and only the last one adds its landing: four
         // hops make 4 × 2 + 1 = 9 marks. The alignment point is the first hop's take-off. back()
         // and front() need at least one hop to have been found.
         const HopsAnalysis a = analyzeHops(t, o);
         Marks marks;
         for (const Hop& h : a.hops) {
             marks.emplace_back(h.contact, "contact");
             marks.emplace_back(h.takeoff, "take-off");
         }
         marks.emplace_back(a.hops.back().landing, "landing");
         return std::pair<Marks, int32_t>{marks, a.hops.front().takeoff};
     }},
    {"isometric pull", TestType::Isometric,
     [] {
         return forceTest({Activity::stand(80.0, 3.0), Activity::isometricPull(2500, 9000, 3.0),
                           Activity::stand(80.0, 1.0)});
     },
     [](const TestRecord& t, const AnalysisOptions& o) {
         const IsometricAnalysis a = analyzeIsometric(t, o);
         Marks marks{{a.onset, "onset"}};
         // The labels run parallel to kIsometricForceTimesMs, in the same order. A time added to
         // that constant needs a label here too, or times[k] reads past the end.
         const char* const times[] = {"50 ms", "90 ms", "100 ms", "150 ms", "200 ms", "250 ms"};
         // The times are added to the onset directly, since one sample is one millisecond: an
         // onset at sample 3000 puts the "150 ms" mark at 3150.
         for (size_t k = 0; k < kIsometricForceTimesMs.size(); ++k)
             marks.emplace_back(a.onset + kIsometricForceTimesMs[k], times[k]);
         marks.emplace_back(a.peak, "peak");
         return std::pair<Marks, int32_t>{marks, a.onset};
     }},
    {"force test of repetitions", TestType::Force,
     [] {
         return forceTest(
             {Activity::empty(0.5), Activity::repetitions({800, 950, 1100}), Activity::empty(1.0)},
             AcqMode::Repetitions, 3);
     },
     [](const TestRecord& t, const AnalysisOptions&) {
         // The marks come from the effort over the whole recording, not from each repetition.
         // Should that effort have no onset, its mark is dropped in the test and the expected
         // alignment point is kNoIndex as well.
         const ForceEffort e = analyzeForceTest(t).whole;
         return std::pair<Marks, int32_t>{{{e.onset, "onset"}, {e.peak, "peak"}}, e.onset};
     }},
};

TEST(AnalysisPhases, TheResultCarriesThePhasesItsAnalysisFound)
{
    const AnalysisOptions options;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const SimulatedTest sim = c.record();
        ASSERT_TRUE(sim.recorded);
        const AnalysisResult r = analyzeTest(*sim.test, c.type, options);
        auto [marks, align] = c.expected(*sim.test, options);
        // Only the phases found are marked.
        std::erase_if(marks, [](const auto& m) { return m.first == kNoIndex; });
        // With every phase missing, two empty lists would compare equal and the case would prove
        // nothing.
        ASSERT_FALSE(marks.empty());
        EXPECT_EQ(marksOf(r), marks);
        EXPECT_EQ(r.alignIndex, align);
        // Every mark lies in the recording.
        for (const PhaseMark& m : r.phases) {
            EXPECT_GE(m.index, 0) << m.label;
            // The bound is inclusive because sampleCount can be the last index itself, as
            // PowerRecord sets it: five values give a sampleCount of 4.
            EXPECT_LE(m.index, sim.test->sampleCount) << m.label;
        }
    }
}

TEST(AnalysisPhases, NothingFoundMarksNothing)
{
    // An empty plate: no jump, no effort, no pull.
    auto empty = std::make_unique<TestRecord>();
    empty->kind = TestKind::Power;
    // The record has a real length, so there is a stretch to search and the lack of marks comes
    // from its content.
    empty->sampleCount = 3000;
    for (TestType type : {TestType::Countermovement, TestType::Squat, TestType::Drop,
                          TestType::Hops, TestType::Isometric}) {
        SCOPED_TRACE(testTypeName(type));
        const AnalysisResult r = analyzeTest(*empty, type, AnalysisOptions{});
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(r.phases.empty()) << r.phases.front().label;
        EXPECT_EQ(r.alignIndex, kNoIndex);
    }
}

} // namespace
