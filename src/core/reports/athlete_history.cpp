#include "core/reports/athlete_history.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

const HistoryMetric* HistoryTrial::metric(const std::string& name) const
{
    for (const HistoryMetric& m : metrics)
        if (m.name == name)
            return &m;
    return nullptr;
}

bool isJumpTest(TestType testType)
{
    switch (testType) {
    case TestType::Countermovement:
    case TestType::Squat:
    case TestType::Drop:
    case TestType::Hops:
        return true;
    case TestType::Isometric:
    case TestType::Force:
        return false;
    }
    return false;
}

namespace {

const std::vector<MainMetric> kJumpMetrics = {
    {"height_takeoff_velocity_cm", "Jump height", "cm", 1, false, false},
    {"rsi_modified_m_s", "RSI modified", "m/s", 2, false, false},
    {"peak_power_w_kg", "Peak power/kg", "W/kg", 1, false, false},
    {"depth_cm", "Depth", "cm", 1, false, true},
};

const std::vector<MainMetric> kDropMetrics = {
    {"rsi_m_s", "RSI", "m/s", 2, false, false},
    {"contact_time_ms", "Contact time", "ms", 0, true, false},
    {"height_flight_time_cm", "Jump height", "cm", 1, false, false},
};

const std::vector<MainMetric> kHopsMetrics = {
    {"rsi_best5_mean_m_s", "RSI, best five", "m/s", 2, false, false},
    {"mean_contact_time_ms", "Contact time", "ms", 0, true, false},
    {"mean_flight_time_ms", "Flight time", "ms", 0, false, false},
};

const std::vector<MainMetric> kPullMetrics = {
    {"peak_force_n", "Peak force", "N", 0, false, false},
    {"rfd_0_100_n_s", "RFD 0-100 ms", "N/s", 0, false, false},
    {"rfd_0_200_n_s", "RFD 0-200 ms", "N/s", 0, false, false},
    {"force_100ms_n", "Force at 100 ms", "N", 0, false, false},
    {"force_200ms_n", "Force at 200 ms", "N", 0, false, false},
};

const std::vector<MainMetric> kForceMetrics = {
    {"peak_force_n", "Peak force", "N", 0, false, false},
    {"rfd_0_100_n_s", "RFD 0-100 ms", "N/s", 0, false, false},
    {"impulse_0_200_n_s", "Impulse 0-200 ms", "N s", 1, false, false},
};

} // namespace

const std::vector<MainMetric>& mainMetricsOf(TestType testType)
{
    switch (testType) {
    case TestType::Countermovement:
    case TestType::Squat:
        return kJumpMetrics;
    case TestType::Drop:
        return kDropMetrics;
    case TestType::Hops:
        return kHopsMetrics;
    case TestType::Isometric:
        return kPullMetrics;
    case TestType::Force:
        return kForceMetrics;
    }
    return kForceMetrics;
}

const MainMetric* mainMetric(TestType testType, const std::string& key)
{
    for (const MainMetric& m : mainMetricsOf(testType))
        if (key == m.key)
            return &m;
    return nullptr;
}

const MainMetric* mainMetric(const std::string& key)
{
    for (const TestType type : allTestTypes())
        if (const MainMetric* m = mainMetric(type, key))
            return m;
    return nullptr;
}

const std::vector<TestType>& allTestTypes()
{
    static const std::vector<TestType> types = {
        TestType::Countermovement, TestType::Squat, TestType::Drop, TestType::Hops,
        TestType::Isometric,       TestType::Force};
    return types;
}

std::string testTypeLabel(TestType testType)
{
    switch (testType) {
    case TestType::Countermovement:
        return "Countermovement jump";
    case TestType::Squat:
        return "Squat jump";
    case TestType::Drop:
        return "Drop jump";
    case TestType::Hops:
        return "Hops";
    case TestType::Isometric:
        return "Isometric pull";
    case TestType::Force:
        return "Force test";
    }
    return testTypeName(testType);
}

std::string testMetricLabel(TestType testType, const std::string& metric)
{
    const MainMetric* m = mainMetric(testType, metric);
    return testTypeLabel(testType) + ": " + (m != nullptr ? std::string(m->label) : metric);
}

std::vector<TestType> testTypesOf(const AthleteHistory& history)
{
    // The enum's order: jumps first.
    std::vector<TestType> types;
    for (const HistoryTrial& t : history.trials)
        if (std::find(types.begin(), types.end(), t.testType) == types.end())
            types.push_back(t.testType);
    std::sort(types.begin(), types.end());
    return types;
}

std::optional<double> SwcSettings::bandOf(const std::string& metric) const
{
    if (band)
        return band;
    const auto found = bands.find(metric);
    if (found != bands.end())
        return found->second;
    return std::nullopt;
}

BaselineOptions baselineOptionsFor(const std::string& metric, const SwcSettings& swc)
{
    BaselineOptions o;
    o.swcFactor = swc.factor;
    o.fixedSwc = swc.bandOf(metric);
    if (const MainMetric* m = mainMetric(metric)) {
        o.lowerIsBetter = m->lowerIsBetter;
        o.neutral = m->neutral;
    } else
        o.lowerIsBetter = metric.rfind("time_to_", 0) == 0;
    return o;
}

std::string swcText(const SwcSettings& swc, const std::string& metric, const std::string& unit)
{
    auto shortest = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        std::string s = text;
        std::replace(s.begin(), s.end(), ',', '.');
        return s;
    };
    if (const auto band = swc.bandOf(metric))
        return shortest(*band) + (unit.empty() ? std::string() : " " + unit);
    return shortest(swc.factor) + " \u00d7 SD";
}

namespace {

} // namespace

AthleteHistory sameBoxHistory(const AthleteHistory& history, std::optional<TestType> testType,
                              const std::string& metric, std::optional<double> box,
                              std::optional<double>* boxUsed)
{
    if (boxUsed != nullptr)
        *boxUsed = std::nullopt;
    if (testType != TestType::Drop)
        return history;
    if (!box) {
        const HistoryTrial* latest = nullptr;
        for (const HistoryTrial& t : history.trials) {
            const HistoryMetric* m = t.testType == TestType::Drop ? t.metric(metric) : nullptr;
            if (m != nullptr && std::isfinite(m->value) && !t.excluded && t.flags.empty() &&
                (latest == nullptr || t.time >= latest->time))
                latest = &t;
        }
        if (latest == nullptr)
            return history;
        box = latest->boxHeightM;
    }
    AthleteHistory same = history;
    std::erase_if(same.trials, [&](const HistoryTrial& t) {
        return t.testType == TestType::Drop && boxCentimetres(t.boxHeightM) != boxCentimetres(box);
    });
    if (boxUsed != nullptr)
        *boxUsed = box;
    return same;
}

std::vector<HistoryValue> metricValues(const AthleteHistory& history,
                                       std::optional<TestType> testType, const std::string& metric)
{
    std::vector<HistoryValue> values;
    for (const HistoryTrial& t : history.trials) {
        if (testType && t.testType != *testType)
            continue;
        const HistoryMetric* m = t.metric(metric);
        if (m == nullptr || !std::isfinite(m->value))
            continue;
        values.push_back({t.id, t.time, m->value, !t.flags.empty(), t.excluded});
    }
    return values;
}

std::string historyNumber(double value, int decimals)
{
    if (!std::isfinite(value))
        return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 6), value);
    std::string s = text;
    std::replace(s.begin(), s.end(), ',', '.');
    if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos)
        s.erase(0, 1);
    return s;
}

std::string signedHistoryNumber(double value, int decimals)
{
    const std::string s = historyNumber(value, decimals);
    return s[0] == '-' || s.find_first_not_of("0.") == std::string::npos ? s : "+" + s;
}

namespace {

std::string formatLocal(int64_t time, const char* format)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr)
        return {};
    char text[64];
    const size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

} // namespace

std::string historyDate(int64_t time)
{
    return formatLocal(time, "%Y-%m-%d");
}

std::string historyDateTime(int64_t time)
{
    return formatLocal(time, "%Y-%m-%d %H:%M");
}

TeamRow teamRowOf(const AthleteHistory& history, TestType testType, const std::string& metric,
                  const SwcSettings& swc, int decimals)
{
    TeamRow row;
    row.athlete = history.shownName();
    std::optional<double> box;
    const AthleteHistory same = sameBoxHistory(history, testType, metric, std::nullopt, &box);
    const BaselineOptions options = baselineOptionsFor(metric, swc);
    const HistorySummary s = summariseHistory(metricValues(same, testType, metric), options);
    if (s.sessions.empty())
        return row;
    const SessionSummary& last = s.sessions.back();
    row.hasValue = true;
    row.latestTime = last.time;
    row.latest = last.best;
    row.baseline = last.baseline;
    row.change = changeAgainst(last.best, last.baseline, options, decimals);
    row.boxHeightM = box;
    return row;
}

std::string boxHeightText(double boxHeightM)
{
    return historyNumber(boxHeightM, 2) + " m";
}

std::optional<long> boxCentimetres(const std::optional<double>& boxHeightM)
{
    if (!boxHeightM || !std::isfinite(*boxHeightM))
        return std::nullopt;
    return std::lround(*boxHeightM * 100.0);
}
