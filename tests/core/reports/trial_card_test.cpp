// The result the testing panel shows at once: the headline metrics of the test type, the flags
// in words and each metric against the athlete's baseline of the days before.

#include "core/reports/trial_card.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kDay = 86400;
// Noon of some day, so that local days do not depend on the time zone's offset.
constexpr int64_t kNoon = 1773489600;

HistoryTrial jumpTrial(int64_t id, int64_t time, double height, double contact = 0.0)
{
    HistoryTrial t;
    t.id = id;
    t.time = time;
    t.testType = contact > 0.0 ? TestType::Drop : TestType::Countermovement;
    if (contact > 0.0) {
        t.metrics.push_back({"rsi_m_s", height / 100.0 / (contact / 1000.0), "m/s", 3});
        t.metrics.push_back({"contact_time_ms", contact, "ms", 0});
    } else {
        t.metrics.push_back({"height_takeoff_velocity_cm", height, "cm", 2});
    }
    return t;
}

AnalysisResult cmjResult(double height)
{
    AnalysisResult r;
    r.type = TestType::Countermovement;
    r.values = trialColumns(TestType::Countermovement);
    for (MetricRow& row : r.values)
        if (std::string(row.key) == "height_takeoff_velocity_cm")
            row.value = height;
    return r;
}

} // namespace

TEST(TrialCard, ShowsTheHeadlineMetricsOfEachTestType)
{
    const std::vector<std::pair<TestType, std::vector<std::string>>> cases = {
        {TestType::Countermovement,
         {"height_takeoff_velocity_cm", "rsi_modified_m_s", "peak_power_w_kg"}},
        {TestType::Squat, {"height_takeoff_velocity_cm", "rsi_modified_m_s", "peak_power_w_kg"}},
        {TestType::Drop, {"rsi_m_s", "contact_time_ms", "height_flight_time_cm"}},
        {TestType::Hops, {"rsi_best5_mean_m_s", "mean_contact_time_ms", "mean_flight_time_ms"}},
        {TestType::Isometric,
         {"peak_force_n", "rfd_0_100_n_s", "rfd_0_200_n_s", "force_100ms_n", "force_200ms_n"}},
        {TestType::Force, {"peak_force_n", "rfd_0_100_n_s", "impulse_0_200_n_s"}},
    };
    for (const auto& [type, keys] : cases) {
        AnalysisResult r;
        r.type = type;
        r.values = trialColumns(type);
        const TrialCard card = trialCard(r, nullptr, {}, 0);
        ASSERT_EQ(card.values.size(), keys.size()) << testTypeName(type);
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(card.values[i].key, keys[i]);
            // Every one is a value the analysis gives, with its unit.
            EXPECT_FALSE(card.values[i].unit.empty()) << keys[i];
        }
    }
}

TEST(TrialCard, ComparesWithTheBestOfEachEarlierDayNeverWithToday)
{
    AthleteHistory h;
    // Two earlier days (best 30 and 32: mean 31, SD 1.41, SWC 0.28) and today's first trial.
    h.trials = {jumpTrial(1, kNoon - 2 * kDay, 29.0), jumpTrial(2, kNoon - 2 * kDay + 60, 30.0),
                jumpTrial(3, kNoon - kDay, 32.0), jumpTrial(4, kNoon, 40.0)};
    const int64_t today = localDay(kNoon);
    const TrialCard better = trialCard(cmjResult(31.5), &h, {}, today);
    const CardValue& v = better.values.front();
    EXPECT_EQ(v.baseline.sessions, 2);
    EXPECT_DOUBLE_EQ(v.baseline.mean, 31.0);
    EXPECT_TRUE(v.baseline.hasBand);
    EXPECT_NEAR(v.baseline.swc, 0.2 * 1.41421356, 1e-6);
    EXPECT_EQ(v.change.mark, ChangeMark::Better);
    EXPECT_EQ(cardValueText(v), "31.50 cm");
    EXPECT_EQ(cardChangeText(v), "+0.50 cm against 31.00 (better by more than 0.28)");

    const TrialCard within = trialCard(cmjResult(31.1), &h, {}, today);
    EXPECT_EQ(within.values.front().change.mark, ChangeMark::None);
    EXPECT_EQ(cardChangeText(within.values.front()), "+0.10 cm against 31.00 (within 0.28)");

    SwcSettings fixed;
    fixed.band = 2.0;
    const TrialCard worse = trialCard(cmjResult(28.0), &h, fixed, today);
    EXPECT_EQ(worse.values.front().change.mark, ChangeMark::Worse);
}

// Two earlier days a hair apart give an SWC far below what the card shows: a change that reads
// 0.00 is within it, without a sign.
TEST(TrialCard, AChangeThatReadsZeroIsNeitherBetterNorWorse)
{
    AthleteHistory h;
    h.trials = {jumpTrial(1, kNoon - 2 * kDay, 31.000), jumpTrial(2, kNoon - kDay, 31.002)};
    const int64_t today = localDay(kNoon);
    const struct
    {
        double height;
        ChangeMark mark;
        const char* text;
    } cases[] = {
        {31.004, ChangeMark::None, "0.00 cm against 31.00 (within 0.00)"},
        {30.998, ChangeMark::None, "0.00 cm against 31.00 (within 0.00)"},
        {31.0065, ChangeMark::Better, "+0.01 cm against 31.00 (better by more than 0.00)"},
    };
    for (const auto& c : cases) {
        const CardValue v = trialCard(cmjResult(c.height), &h, {}, today).values.front();
        EXPECT_EQ(v.change.mark, c.mark) << c.height;
        EXPECT_EQ(cardChangeText(v), c.text);
    }
}

TEST(TrialCard, AShorterContactIsBetterAndAFirstDayHasNoBaseline)
{
    AthleteHistory h;
    h.trials = {jumpTrial(1, kNoon - 3 * kDay, 30.0, 220.0),
                jumpTrial(2, kNoon - kDay, 30.0, 200.0)};
    AnalysisResult r;
    r.type = TestType::Drop;
    r.values = trialColumns(TestType::Drop);
    for (MetricRow& row : r.values)
        if (std::string(row.key) == "contact_time_ms")
            row.value = 180.0;
    r.flags.push_back({QualityFlagKind::LongContact, "contact of 300 ms is too long"});
    const TrialCard card = trialCard(r, &h, {}, localDay(kNoon));
    const CardValue& contact = card.values[1];
    EXPECT_EQ(contact.key, "contact_time_ms");
    EXPECT_TRUE(contact.lowerIsBetter);
    EXPECT_EQ(contact.change.mark, ChangeMark::Better);
    ASSERT_EQ(card.flags.size(), 1u);
    EXPECT_EQ(card.flags[0], "contact of 300 ms is too long");
    // A value the trial does not give reads "-".
    EXPECT_EQ(cardValueText(card.values[0]), "-");

    const TrialCard first = trialCard(cmjResult(30.0), &h, {}, localDay(kNoon));
    EXPECT_EQ(cardChangeText(first.values.front()), "no baseline yet");
}

// Drop jumps from different boxes are never compared: a drop jump's history keeps to one box,
// the latest one's unless another is asked for; other tests keep theirs whole.
TEST(SameBox, ADropJumpsHistoryKeepsToOneBox)
{
    AthleteHistory h;
    auto drop = [&](int64_t id, int64_t day, std::optional<double> box) {
        HistoryTrial t = jumpTrial(id, kNoon + day * kDay, 30.0, 200.0);
        t.boxHeightM = box;
        h.trials.push_back(t);
    };
    drop(1, 0, 0.30);
    drop(2, 1, 0.40);
    drop(3, 2, 0.30);
    drop(4, 3, 0.4000001); // the latest: 40 cm
    drop(5, 4, std::nullopt);
    h.trials.back().excluded = true; // no box known, and excluded: never the latest
    h.trials.push_back(jumpTrial(6, kNoon, 31.0));
    struct Case
    {
        std::optional<TestType> type;
        std::optional<double> box;
        std::vector<int64_t> kept;
        std::optional<double> used;
    };
    const Case cases[] = {
        {TestType::Drop, std::nullopt, {2, 4, 6}, 0.40},
        {TestType::Drop, 0.30, {1, 3, 6}, 0.30},
        {TestType::Countermovement, std::nullopt, {1, 2, 3, 4, 5, 6}, std::nullopt},
        {std::nullopt, std::nullopt, {1, 2, 3, 4, 5, 6}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<double> used;
        const AthleteHistory same = sameBoxHistory(h, c.type, "rsi_m_s", c.box, &used);
        std::vector<int64_t> kept;
        for (const HistoryTrial& t : same.trials)
            kept.push_back(t.id);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(used.has_value(), c.used.has_value());
        if (used && c.used) {
            EXPECT_NEAR(*used, *c.used, 1e-6);
        }
    }
}
