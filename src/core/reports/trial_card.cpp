#include "core/reports/trial_card.h"

#include <algorithm>
#include <cmath>

const std::vector<HeadlineMetric>& headlineMetricsOf(TestType type)
{
    static const std::vector<HeadlineMetric> jump = {
        {"height_takeoff_velocity_cm", "Jump height", false},
        {"rsi_modified_m_s", "RSI modified", false},
        {"peak_power_w_kg", "Peak power/kg", false},
    };
    static const std::vector<HeadlineMetric> drop = {
        {"rsi_m_s", "RSI", false},
        {"contact_time_ms", "Contact time", true},
        {"height_flight_time_cm", "Jump height", false},
    };
    static const std::vector<HeadlineMetric> hops = {
        {"rsi_best5_mean_m_s", "RSI, best five", false},
        {"mean_contact_time_ms", "Contact time", true},
        {"mean_flight_time_ms", "Flight time", false},
    };
    static const std::vector<HeadlineMetric> pull = {
        {"peak_force_n", "Peak force", false},       {"rfd_0_100_n_s", "RFD 0-100 ms", false},
        {"rfd_0_200_n_s", "RFD 0-200 ms", false},    {"force_100ms_n", "Force at 100 ms", false},
        {"force_200ms_n", "Force at 200 ms", false},
    };
    static const std::vector<HeadlineMetric> force = {
        {"peak_force_n", "Peak force", false},
        {"rfd_0_100_n_s", "RFD 0-100 ms", false},
        {"impulse_0_200_n_s", "Impulse 0-200 ms", false},
    };
    switch (type) {
    case TestType::Countermovement:
    case TestType::Squat:
        return jump;
    case TestType::Drop:
        return drop;
    case TestType::Hops:
        return hops;
    case TestType::Isometric:
        return pull;
    case TestType::Force:
        return force;
    }
    return force;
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
                v.change = changeAgainst(v.value, v.baseline, options);
        }
        card.values.push_back(std::move(v));
    }
    for (const QualityFlag& f : result.flags)
        card.flags.push_back(f.reason);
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
    std::string text = (v.change.change > 0 ? "+" : "") +
                       historyNumber(v.change.change, v.decimals) + unit + " against " +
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
