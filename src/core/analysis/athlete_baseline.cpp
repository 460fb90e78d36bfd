#include "core/analysis/athlete_baseline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

int64_t localDay(int64_t time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr)
        return time / 86400;
    // Days from the civil date, so the day does not depend on the offset's sign.
    const int y = local.tm_year + 1900 - (local.tm_mon < 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int m = local.tm_mon + 1;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + local.tm_mday - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<int64_t>(era) * 146097 + doe - 719468;
}

Baseline baselineOf(const std::vector<double>& sessionValues, const BaselineOptions& options)
{
    Baseline b;
    b.sessions = static_cast<int>(sessionValues.size());
    if (sessionValues.empty())
        return b;
    double sum = 0.0;
    for (double v : sessionValues)
        sum += v;
    b.mean = sum / static_cast<double>(sessionValues.size());
    if (sessionValues.size() >= 2) {
        double squares = 0.0;
        for (double v : sessionValues)
            squares += (v - b.mean) * (v - b.mean);
        b.sd = std::sqrt(squares / static_cast<double>(sessionValues.size() - 1));
    }
    if (options.fixedSwc) {
        b.swc = std::fabs(*options.fixedSwc);
        b.hasBand = true;
    } else if (sessionValues.size() >= 2) {
        b.swc = options.swcFactor * b.sd;
        b.hasBand = true;
    }
    return b;
}

namespace {

// As printf rounds it: 0.005 at two decimals reads 0.01, 0.5 at none reads 0.
bool readsZero(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 6), std::fabs(value));
    return std::strspn(text, "0.,") == std::strlen(text);
}

} // namespace

Change changeAgainst(double value, const Baseline& baseline, const BaselineOptions& options,
                     int shownDecimals)
{
    Change c;
    if (baseline.sessions == 0)
        return c;
    c.known = true;
    c.change = value - baseline.mean;
    c.percent = baseline.mean != 0.0 ? c.change / std::fabs(baseline.mean) * 100.0 : 0.0;
    if (baseline.hasBand && std::fabs(c.change) > baseline.swc && !options.neutral &&
        !readsZero(c.change, shownDecimals)) {
        const bool up = c.change > 0.0;
        c.mark = up != options.lowerIsBetter ? ChangeMark::Better : ChangeMark::Worse;
    }
    return c;
}

HistorySummary summariseHistory(const std::vector<HistoryValue>& values,
                                const BaselineOptions& options)
{
    HistorySummary out;
    std::map<int64_t, SessionSummary> days;
    for (const HistoryValue& v : values) {
        if (!v.usable() || !std::isfinite(v.value))
            continue;
        const int64_t day = localDay(v.time);
        auto [it, fresh] = days.try_emplace(day);
        SessionSummary& s = it->second;
        const bool better = options.lowerIsBetter ? v.value < s.best : v.value > s.best;
        // Equal values: the earlier trial stays the best.
        if (fresh || better || (v.value == s.best && v.time < s.time)) {
            s.day = day;
            s.best = v.value;
            s.time = v.time;
            s.bestTrialId = v.trialId;
        }
        ++s.trials;
    }
    std::vector<double> previous;
    for (auto& [day, s] : days) {
        s.baseline = baselineOf(previous, options);
        previous.push_back(s.best);
        out.sessions.push_back(s);
        out.bestTrialIds.push_back(s.bestTrialId);
    }
    if (!previous.empty())
        previous.pop_back();
    out.current = baselineOf(previous, options);
    return out;
}
