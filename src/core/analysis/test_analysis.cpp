#include "core/analysis/test_analysis.h"

#include "core/analysis/force_analysis.h"
#include "core/analysis/isometric_analysis.h"
#include "core/analysis/reactive_analysis.h"
#include "core/version.h"

#include <charconv>
#include <cstdio>
#include <iterator>

namespace {

// Shortest text that reads back as the same number.
std::string numberText(double value)
{
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("nan");
}

std::string jumpDescription(const AnalysisOptions& o)
{
    const std::string sd = numberText(o.onsetSds);
    const std::string leave = "where the force leaves body weight by " + sd + " SD (at least 1 %)";
    std::string onset;
    switch (o.jumpOnset) {
    case JumpOnsetRule::Fitted:
        onset = "onset " + leave +
                ", followed back to where it left the quiet band and to the start of the "
                "departure that best fits the samples";
        break;
    case JumpOnsetRule::Threshold:
        onset = "onset at the first sample " + leave;
        break;
    case JumpOnsetRule::Before30:
        onset = "onset 30 ms before the first sample " + leave + " (Owen et al. 2014)";
        break;
    }
    return onset +
           "; body weight the quiet standing's mean, steady when its quietest second "
           "varies by 1 % at most; take-off below " +
           numberText(o.takeoffThreshold) +
           " N, refined from the empty plate's noise; landing 20 ms above it; take-off velocity "
           "from the fitted onset to the empty plate's level, never into the flight; height "
           "from flight time g t^2 / 8; of several jumps the highest; none beyond 5 m/s or "
           "150 cm";
}

} // namespace

const char* jumpOnsetRuleName(JumpOnsetRule rule)
{
    switch (rule) {
    case JumpOnsetRule::Fitted:
        return "fitted";
    case JumpOnsetRule::Threshold:
        return "threshold";
    case JumpOnsetRule::Before30:
        return "threshold-30ms";
    }
    return "fitted";
}

std::optional<JumpOnsetRule> jumpOnsetRuleFromName(std::string_view name)
{
    for (JumpOnsetRule rule :
         {JumpOnsetRule::Fitted, JumpOnsetRule::Threshold, JumpOnsetRule::Before30})
        if (name == jumpOnsetRuleName(rule))
            return rule;
    return std::nullopt;
}

const char* onsetRuleName(OnsetRule rule)
{
    switch (rule) {
    case OnsetRule::Sds:
        return "sd";
    case OnsetRule::Force:
        return "force";
    case OnsetRule::Percent:
        return "percent";
    }
    return "sd";
}

const char* testTypeName(TestType type)
{
    switch (type) {
    case TestType::Countermovement:
        return "cmj";
    case TestType::Squat:
        return "sj";
    case TestType::Drop:
        return "drop";
    case TestType::Hops:
        return "hops";
    case TestType::Isometric:
        return "isometric";
    case TestType::Force:
        return "force";
    }
    return "force";
}

std::optional<TestType> testTypeFromName(std::string_view name)
{
    if (name == "cmj" || name == "countermovement")
        return TestType::Countermovement;
    if (name == "sj" || name == "squat")
        return TestType::Squat;
    if (name == "drop")
        return TestType::Drop;
    if (name == "hops")
        return TestType::Hops;
    if (name == "isometric")
        return TestType::Isometric;
    if (name == "force")
        return TestType::Force;
    return std::nullopt;
}

bool testTypeFitsKind(TestType type, TestKind kind)
{
    const bool jump = type == TestType::Countermovement || type == TestType::Squat;
    return jump == (kind == TestKind::Power);
}

TestType trialTestType(const ForceTrace& trace, std::optional<TestKind> kind,
                       const AnalysisOptions& options, std::optional<TestType> chosen)
{
    if (chosen && (!kind || testTypeFitsKind(*chosen, *kind)))
        return *chosen;
    if (kind == TestKind::Force)
        return startsWithWeighing(trace) ? TestType::Isometric : TestType::Force;
    return options.type == JumpType::Squat ? TestType::Squat : TestType::Countermovement;
}

TestType trialTestType(const TestRecord& test, const AnalysisOptions& options,
                       std::optional<TestType> chosen)
{
    // The weighing is looked for only where the answer depends on it.
    if ((chosen && testTypeFitsKind(*chosen, test.kind)) || test.kind == TestKind::Power)
        return trialTestType(ForceTrace{}, test.kind, options, chosen);
    return trialTestType(forceTraceOf(test), test.kind, options, chosen);
}

namespace {

bool forceAnalysis(TestType type)
{
    return type == TestType::Isometric || type == TestType::Force;
}

} // namespace

TestType jumpReportTestType(const ForceTrace& trace, std::optional<TestKind> kind,
                            const AnalysisOptions& options, std::optional<TestType> chosen)
{
    if (kind == TestKind::Force && !(chosen && !forceAnalysis(*chosen)))
        return TestType::Countermovement; // no need to look for the weighing
    const TestType type = trialTestType(trace, kind, options, chosen);
    return forceAnalysis(type) ? TestType::Countermovement : type;
}

TestType forceReportTestType(const ForceTrace& trace, std::optional<TestType> chosen)
{
    if (chosen && forceAnalysis(*chosen))
        return *chosen;
    return startsWithWeighing(trace) ? TestType::Isometric : TestType::Force;
}

TestType jumpReportTestType(const TestRecord& test, const AnalysisOptions& options,
                            std::optional<TestType> chosen)
{
    return jumpReportTestType(forceTraceOf(test, 0), test.kind, options, chosen);
}

TestType forceReportTestType(const TestRecord& test, const AnalysisOptions& options,
                             std::optional<TestType> chosen)
{
    (void)options; // the force analyses do not depend on the jump type
    if (chosen && forceAnalysis(*chosen))
        return *chosen;
    return forceReportTestType(forceTraceOf(test), chosen);
}

TestType defaultReportTestType(const TestRecord& test)
{
    return trialTestType(test, AnalysisOptions{});
}

std::string AnalysisMethod::settingsText() const
{
    std::string text;
    for (const MethodSetting& s : settings)
        text += (text.empty() ? "" : ";") + std::string(s.key) + "=" + s.value;
    return text;
}

AnalysisMethod analysisMethod(TestType type, const AnalysisOptions& o)
{
    AnalysisMethod m;
    m.version = kAnalysisVersion;
    auto add = [&](const char* key, double value, const char* unit) {
        m.settings.push_back({key, numberText(value), unit});
    };
    switch (type) {
    case TestType::Countermovement:
    case TestType::Squat:
        add("takeoff_threshold_n", o.takeoffThreshold, "N");
        add("onset_sd", o.onsetSds, "SD");
        m.settings.push_back({"jump_onset", jumpOnsetRuleName(o.jumpOnset), ""});
        add("min_quiet_standing_ms", kMinQuietStandingMs, "ms");
        add("min_landing_ms", kMinLandingMs, "ms");
        if (type == TestType::Squat)
            add("squat_dip_percent", o.squatDipPercent, "%");
        m.description = jumpDescription(o);
        if (type == TestType::Squat)
            m.description += o.squatDipPercent > 0.0
                                 ? "; countermovement: a dip below body weight by more than " +
                                       numberText(o.squatDipPercent) + " % before the push"
                                 : "; countermovement: a dip below body weight by the onset's SD "
                                   "limit before the push";
        break;
    case TestType::Drop:
        add("takeoff_threshold_n", o.takeoffThreshold, "N");
        add("contact_limit_ms", o.contactLimitMs, "ms");
        add("min_final_standing_ms", kMinFinalStandingMs, "ms");
        m.description = "contact from the first loaded sample to the take-off below " +
                        numberText(o.takeoffThreshold) +
                        " N (refined from the empty plate's noise); a landing stays above it for "
                        "20 ms; RSI = flight-time height / contact time; velocities integrated "
                        "backwards from the quiet standing after the final landing (before a "
                        "step-off); no velocity beyond 5 m/s or height beyond 150 cm";
        break;
    case TestType::Hops:
        add("takeoff_threshold_n", o.takeoffThreshold, "N");
        add("hop_contact_limit_ms", o.hopContactLimitMs, "ms");
        add("best_hops", kBestHops, "");
        m.description = "a hop is a contact between two flights (below " +
                        numberText(o.takeoffThreshold) +
                        " N) and the flight after it, which ends where the force stays above it "
                        "for 20 ms; contacts over " +
                        numberText(o.hopContactLimitMs) +
                        " ms are not hops; RSI = flight-time height / contact time, mean of the "
                        "best five";
        break;
    case TestType::Isometric:
        m.settings.push_back({"onset_rule", onsetRuleName(o.onsetRule), ""});
        if (o.onsetRule == OnsetRule::Sds)
            add("onset_sd", o.onsetSds, "SD");
        else if (o.onsetRule == OnsetRule::Force)
            add("onset_force_n", o.onsetForce, "N");
        else
            add("onset_percent", o.onsetPercent, "%");
        add("min_quiet_standing_ms", kMinQuietStandingMs, "ms");
        add("plateau_percent", kPlateauFraction * 100.0, "%");
        add("min_plateau_ms", kMinPlateauMs, "ms");
        m.description =
            o.onsetRule == OnsetRule::Sds
                ? "onset where the force rises above body weight by " + numberText(o.onsetSds) +
                      " SD of the weighing, followed back to where it left the quiet band"
            : o.onsetRule == OnsetRule::Force
                ? "onset where the force rises " + numberText(o.onsetForce) + " N above body weight"
                : "onset where the force rises " + numberText(o.onsetPercent) +
                      " % of body weight above it";
        m.description += "; forces gross, RFD from the onset's force, impulse net of body weight";
        break;
    case TestType::Force:
        add("repetition_threshold_counts", kRepetitionCounts, "counts");
        m.description = "onset where the force leaves the still start (5 SD, at least 1 %); a "
                        "recording that starts on the rise has none; RFD and impulse from the "
                        "onset";
        break;
    }
    return m;
}

AnalysisResult analyzeTest(const TestRecord& test, TestType type, const AnalysisOptions& options)
{
    return analyzeTest(forceTraceOf(test), type, options);
}

AnalysisResult analyzeTest(const ForceTrace& trace, TestType type, const AnalysisOptions& options)
{
    AnalysisResult r;
    r.type = type;
    r.method = analysisMethod(type, options);
    const auto mark = [&r](int32_t index, const char* label) {
        if (index != kNoIndex)
            r.phases.push_back({index, label});
    };
    switch (type) {
    case TestType::Countermovement:
    case TestType::Squat: {
        AnalysisOptions o = options;
        o.type = type == TestType::Squat ? JumpType::Squat : JumpType::Countermovement;
        const JumpAnalysis a = analyzeJump(trace, o);
        r.values = a.rows();
        r.flags = a.flags;
        if (!a.jumps.empty()) {
            r.partName = "attempt";
            r.parts = a.jumps;
        }
        mark(a.phases.onset, "onset");
        mark(a.phases.lowest, "lowest");
        mark(a.phases.takeoff, "take-off");
        mark(a.phases.landing, "landing");
        r.alignIndex = a.phases.takeoff;
        break;
    }
    case TestType::Drop: {
        const DropJumpAnalysis a = analyzeDropJump(trace, options);
        r.values = a.rows();
        r.flags = a.flags;
        mark(a.contact, "contact");
        mark(a.takeoff, "take-off");
        mark(a.landing, "landing");
        r.alignIndex = a.takeoff;
        break;
    }
    case TestType::Hops: {
        const HopsAnalysis a = analyzeHops(trace, options);
        r.values = a.rows();
        std::string best;
        for (int hop : a.best)
            best += (best.empty() ? "" : " ") + std::to_string(hop);
        r.texts.push_back({"rsi_best5_hops", best});
        r.partName = "hop";
        for (const Hop& h : a.hops) {
            r.parts.push_back(h.rows());
            mark(h.contact, "contact");
            mark(h.takeoff, "take-off");
        }
        if (!a.hops.empty()) {
            // Each hop's landing is the next one's contact: only the last is a landing.
            mark(a.hops.back().landing, "landing");
            r.alignIndex = a.hops.front().takeoff;
        }
        r.flags = a.flags;
        break;
    }
    case TestType::Isometric: {
        const IsometricAnalysis a = analyzeIsometric(trace, options);
        r.values = a.rows();
        r.flags = a.flags;
        mark(a.onset, "onset");
        static const char* const kTimes[] = {"50 ms",  "90 ms",  "100 ms",
                                             "150 ms", "200 ms", "250 ms"};
        static_assert(std::size(kTimes) == kIsometricForceTimesMs.size());
        for (size_t k = 0; k < kIsometricForceTimesMs.size(); ++k)
            mark(a.forceAtIndex[k], kTimes[k]);
        mark(a.peak, "peak");
        r.alignIndex = a.onset;
        break;
    }
    case TestType::Force: {
        const ForceAnalysis a = analyzeForceTest(trace);
        r.values = a.whole.rows();
        r.partName = "repetition";
        for (const ForceEffort& e : a.repetitions)
            r.parts.push_back(e.rows());
        r.flags = a.flags;
        mark(a.whole.onset, "onset");
        mark(a.whole.peak, "peak");
        r.alignIndex = a.whole.onset;
        break;
    }
    }
    return r;
}

std::vector<MetricRow> trialColumns(TestType type)
{
    switch (type) {
    case TestType::Countermovement:
        return JumpAnalysis{}.rows();
    case TestType::Squat: {
        JumpAnalysis a;
        a.type = JumpType::Squat;
        return a.rows();
    }
    case TestType::Drop:
        return DropJumpAnalysis{}.rows();
    case TestType::Hops:
        return HopsAnalysis{}.rows();
    case TestType::Isometric:
        return IsometricAnalysis{}.rows();
    case TestType::Force:
        return ForceEffort{}.rows();
    }
    return {};
}

std::vector<MetricRow> partColumns(TestType type)
{
    if (type == TestType::Countermovement || type == TestType::Squat)
        return trialColumns(type);
    if (type == TestType::Hops)
        return Hop{}.rows();
    if (type == TestType::Force)
        return ForceEffort{}.rows();
    return {};
}

std::vector<const char*> textColumns(TestType type)
{
    if (type == TestType::Hops)
        return {"rsi_best5_hops"};
    return {};
}
