#include "core/reports/trial_card.h"

#include <algorithm>
#include <cmath>
#include <map>

const std::vector<HeadlineMetric>& headlineMetricsOf(TestType type)
{
    // The main metrics with a better direction, so that the card, the board, the trial table
    // and the reports name the same metrics of a test.
    static const std::map<TestType, std::vector<HeadlineMetric>> lists = [] {
        std::map<TestType, std::vector<HeadlineMetric>> out;
        for (const TestType t : allTestTypes())
            for (const MainMetric& m : mainMetricsOf(t))
                if (!m.neutral)
                    out[t].push_back({m.key, m.label, m.lowerIsBetter});
        return out;
    }();
    return lists.at(type);
}

namespace {

// The best usable value of each session before today, oldest first.
std::vector<double> earlierSessionBests(const AthleteHistory& history, TestType type,
                                        const std::string& metric, const BaselineOptions& options,
                                        int64_t today)
{
    std::vector<HistoryValue> values = metricValues(history, type, metric);
    std::erase_if(values, [&](const HistoryValue& v) { return localDay(v.time) >= today; });
    std::vector<double> bests;
    for (const SessionSummary& s : summariseHistory(values, options).sessions)
        bests.push_back(s.best);
    return bests;
}

} // namespace

TrialCard trialCard(const AnalysisResult& result, const AthleteHistory* history,
                    const SwcSettings& swc, int64_t today)
{
    TrialCard card;
    card.type = result.type;
    for (const HeadlineMetric& h : headlineMetricsOf(result.type)) {
        const auto row =
            std::find_if(result.values.begin(), result.values.end(),
                         [&](const MetricRow& r) { return h.key == std::string(r.key); });
        if (row == result.values.end())
            continue;
        CardValue v;
        v.key = h.key;
        v.label = h.label;
        v.unit = row->unit;
        v.decimals = row->decimals;
        v.value = row->value;
        v.lowerIsBetter = h.lowerIsBetter;
        if (history != nullptr) {
            BaselineOptions options = baselineOptionsFor(v.key, swc);
            options.lowerIsBetter = h.lowerIsBetter;
            options.neutral = false;
            v.baseline = baselineOf(
                earlierSessionBests(*history, result.type, v.key, options, today), options);
            if (std::isfinite(v.value))
                v.change = changeAgainst(v.value, v.baseline, options, v.decimals);
        }
        card.values.push_back(std::move(v));
    }
    for (const QualityFlag& f : result.flags)
        card.flags.push_back(f.reason);
    return card;
}

TrialCard untrustedCard(TrialCard card, const std::string& instruction)
{
    for (CardValue& v : card.values) {
        v.value = kNotAvailable;
        v.change = {};
    }
    card.flags.clear();
    card.instruction = instruction;
    return card;
}

std::string cardValueText(const CardValue& v)
{
    if (!std::isfinite(v.value))
        return "-";
    return historyNumber(v.value, v.decimals) + (v.unit.empty() ? "" : " " + v.unit);
}

std::string cardChangeText(const CardValue& v)
{
    if (v.baseline.sessions == 0)
        return "no baseline yet";
    if (!v.change.known)
        return "baseline " + historyNumber(v.baseline.mean, v.decimals);
    const std::string unit = v.unit.empty() ? "" : " " + v.unit;
    std::string text = signedHistoryNumber(v.change.change, v.decimals) + unit + " against " +
                       historyNumber(v.baseline.mean, v.decimals);
    if (!v.baseline.hasBand)
        return text + " (no smallest worthwhile change yet)";
    switch (v.change.mark) {
    case ChangeMark::Better:
        return text + " (better by more than " + historyNumber(v.baseline.swc, v.decimals) + ")";
    case ChangeMark::Worse:
        return text + " (worse by more than " + historyNumber(v.baseline.swc, v.decimals) + ")";
    case ChangeMark::None:
        break;
    }
    return text + " (within " + historyNumber(v.baseline.swc, v.decimals) + ")";
}
