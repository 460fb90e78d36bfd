// Sessions, baselines and the smallest worthwhile change on a small known history.

#include "core/analysis/athlete_baseline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Days are local days: the tests fix the zone and put it back.
class UtcZone
{
  public:
    // Saves the old zone as a string, since the pointer from getenv() may no longer hold after
    // setenv(). tzset() makes the C library take up the new value.
    UtcZone()
    {
        if (const char* tz = std::getenv("TZ"))
            saved_ = tz, had_ = true;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    // Runs also when an ASSERT leaves the test early, so the zone does not leak into later tests.
    // A variable that was not set is removed again, because an empty TZ is not the same as none.
    ~UtcZone()
    {
        if (had_)
            ::setenv("TZ", saved_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

  private:
    std::string saved_;
    // Tells a TZ that was set but empty from one that was not set; saved_ is an empty string in
    // both cases.
    bool had_ = false;
};

constexpr int64_t kDay = 86400;
constexpr int64_t kStart = 1767225600; // 2026-01-01 00:00 UTC

// Four sessions a week apart: 38 and 40; 42; 44 with a flagged 50; 41 with an excluded 60.
std::vector<HistoryValue> knownHistory()
{
    // The fields are id, time and value, then the flagged and the excluded mark. The 50 and the 60
    // would be the best of their days, so counting either one by mistake changes the result.
    return {
        {1, kStart + 9 * 3600, 38.0},
        {2, kStart + 10 * 3600, 40.0},
        {3, kStart + 7 * kDay + 9 * 3600, 42.0},
        {4, kStart + 14 * kDay + 9 * 3600, 44.0},
        {5, kStart + 14 * kDay + 10 * 3600, 50.0, true, false},
        {6, kStart + 21 * kDay + 9 * 3600, 41.0},
        {7, kStart + 21 * kDay + 11 * 3600, 60.0, false, true},
    };
}

TEST(AthleteBaseline, SessionsTakeTheBestUsableTrialOfEachDay)
{
    UtcZone zone;
    const HistorySummary s = summariseHistory(knownHistory());
    ASSERT_EQ(s.sessions.size(), 4u);
    const double best[] = {40.0, 42.0, 44.0, 41.0};
    const int64_t ids[] = {2, 3, 4, 6};
    // Only usable trials are counted: the first day has two, while the third and fourth days have
    // two trials each but count one.
    const int counts[] = {2, 1, 1, 1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.sessions[i].best, best[i]) << i;
        EXPECT_EQ(s.sessions[i].bestTrialId, ids[i]) << i;
        EXPECT_EQ(s.sessions[i].trials, counts[i]) << i;
    }
    EXPECT_EQ(s.bestTrialIds, (std::vector<int64_t>{2, 3, 4, 6}));
}

TEST(AthleteBaseline, EachSessionIsMeasuredAgainstTheSessionsBeforeIt)
{
    UtcZone zone;
    const HistorySummary s = summariseHistory(knownHistory());
    ASSERT_EQ(s.sessions.size(), 4u);
    EXPECT_EQ(s.sessions[0].baseline.sessions, 0);
    // One previous session: a mean, but no SD and so no band.
    EXPECT_EQ(s.sessions[1].baseline.mean, 40.0);
    EXPECT_FALSE(s.sessions[1].baseline.hasBand);
    // 40 and 42: SD √2, SWC 0.2 √2.
    EXPECT_DOUBLE_EQ(s.sessions[2].baseline.mean, 41.0);
    // The SD divides by n − 1: 40 and 42 lie 1 either side of 41, so (1 + 1) / 1 = 2 and the root
    // is 1.414. Dividing by n would give 1.
    EXPECT_NEAR(s.sessions[2].baseline.sd, 1.41421356, 1e-8);
    EXPECT_NEAR(s.sessions[2].baseline.swc, 0.28284271, 1e-8);
    // Today's reference: 40, 42, 44 → mean 42, SD 2, SWC 0.4.
    EXPECT_DOUBLE_EQ(s.current.mean, 42.0);
    EXPECT_DOUBLE_EQ(s.current.sd, 2.0);
    EXPECT_DOUBLE_EQ(s.current.swc, 0.4);
    // The latest session, 41, is not part of the reference it is measured against; with it the
    // mean would be 41.75. For the other three, (4 + 0 + 4) / 2 = 4 gives the SD of 2.
    EXPECT_EQ(s.current.sessions, 3);
}

TEST(AthleteBaseline, ChangesCountOnlyBeyondTheSmallestWorthwhileChange)
{
    Baseline b;
    b.sessions = 3;
    b.mean = 42.0;
    b.sd = 2.0;
    b.swc = 0.4;
    b.hasBand = true;
    BaselineOptions lowerBetter;
    lowerBetter.lowerIsBetter = true;
    BaselineOptions neutral;
    neutral.neutral = true; // depth: a change is shown, never coloured
    struct Case
    {
        double value;
        BaselineOptions options;
        ChangeMark mark;
    } const cases[] = {
        {41.0, {}, ChangeMark::Worse},     {42.3, {}, ChangeMark::None},
        {42.5, {}, ChangeMark::Better},    {41.0, lowerBetter, ChangeMark::Better},
        {42.4, {}, ChangeMark::None}, // exactly the SWC is not beyond it
        {41.0, neutral, ChangeMark::None},
    };
    for (const Case& c : cases) {
        const Change change = changeAgainst(c.value, b, c.options, 1);
        EXPECT_TRUE(change.known);
        EXPECT_EQ(change.mark, c.mark) << c.value;
        EXPECT_NEAR(change.change, c.value - 42.0, 1e-12);
        EXPECT_NEAR(change.percent, (c.value - 42.0) / 42.0 * 100.0, 1e-9);
    }
    EXPECT_FALSE(changeAgainst(41.0, Baseline{}, {}, 1).known);
}

// A page never colours a change it shows as 0: however small the SWC, a change that reads 0 at
// the decimals it is shown with is within it.
TEST(AthleteBaseline, AChangeThatReadsZeroIsMarkedNeitherWay)
{
    Baseline b;
    b.sessions = 3;
    b.mean = 42.0;
    b.sd = 0.001;
    b.swc = 0.0002;
    b.hasBand = true;
    BaselineOptions lowerBetter;
    lowerBetter.lowerIsBetter = true;
    const struct
    {
        double value;
        int decimals;
        BaselineOptions options;
        ChangeMark mark;
    } cases[] = {
        {42.003, 2, {}, ChangeMark::None},            // "0.00"
        {41.997, 2, {}, ChangeMark::None},            // "-0.00" reads 0 as well
        {42.003, 3, {}, ChangeMark::Better},          // "0.003"
        {42.006, 2, {}, ChangeMark::Better},          // "0.01"
        {42.5, 0, {}, ChangeMark::None},              // printf's "0" of one half
        {41.997, 2, lowerBetter, ChangeMark::None},   // a shorter time that reads 0
        {41.993, 2, lowerBetter, ChangeMark::Better}, // "-0.01"
    };
    for (const auto& c : cases) {
        const Change change = changeAgainst(c.value, b, c.options, c.decimals);
        EXPECT_TRUE(change.known);
        EXPECT_EQ(change.mark, c.mark) << c.value << " at " << c.decimals << " decimals";
    }
}

TEST(AthleteBaseline, AFixedBandReplacesTheShareOfTheSd)
{
    UtcZone zone;
    BaselineOptions fixed;
    fixed.fixedSwc = 1.5;
    const HistorySummary s = summariseHistory(knownHistory(), fixed);
    EXPECT_DOUBLE_EQ(s.current.swc, 1.5);
    EXPECT_EQ(changeAgainst(41.0, s.current, fixed, 1).mark, ChangeMark::None);
    // A fixed band holds from the second session on.
    EXPECT_TRUE(s.sessions[1].baseline.hasBand);
}

TEST(AthleteBaseline, TimesTakeTheShortestOfADay)
{
    UtcZone zone;
    BaselineOptions options;
    options.lowerIsBetter = true;
    const HistorySummary s = summariseHistory(knownHistory(), options);
    ASSERT_FALSE(s.sessions.empty());
    // The first day holds 38 and 40, so the shorter time and its trial 1 win where the default
    // picks 40 and trial 2.
    EXPECT_EQ(s.sessions[0].best, 38.0);
    EXPECT_EQ(s.sessions[0].bestTrialId, 1);
}

TEST(AthleteBaseline, DaysFollowTheLocalCalendar)
{
    UtcZone zone;
    EXPECT_EQ(localDay(kStart), localDay(kStart + kDay - 1));
    EXPECT_EQ(localDay(kStart) + 1, localDay(kStart + kDay));
    EXPECT_EQ(localDay(0), 0);
    // One second before the epoch belongs to the day before. Plain integer division would cut −1 /
    // 86400 to 0 and join the two days.
    EXPECT_EQ(localDay(-1), -1);
}

} // namespace
