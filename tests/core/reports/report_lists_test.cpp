/*
 * Checks the lists filled from a test record: means per interval, means per group of repetitions,
 * the take-off and touch-down summary, and jump heights from impulse and flight time. Helpers
 * build records with forces, velocities and displacements chosen by hand, so the expected cells
 * can be worked out on paper. A record goes to a fill function and the cells are compared as text,
 * padding included. A point is passed as the separator except in the test that sets a locale.
 * Storage reaches beyond the recorded samples, and two tests put loads there to catch reads past
 * the sample count.
 */
#include "core/reports/report_lists.h"

#include "locale_support.h"
#include "core/reports/clipboard_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Copies the whole report into strings so that one comparison covers the number of rows, the
// number of columns and each cell; unset cells arrive as empty strings.
std::vector<std::vector<std::string>> rowsOf(const ReportTable& report)
{
    std::vector<std::vector<std::string>> rows;
    for (int32_t r = 0; r < report.rowCount(); ++r) {
        rows.emplace_back();
        for (int32_t c = 0; c < report.columnCount(); ++c)
            rows.back().emplace_back(report.cell(r, c));
    }
    return rows;
}

// Builds a force record from raw counts. Force is count times gain, so with the default gain of 1
// the samples read directly as newtons. The record's storage has to be at least as long as the
// given samples, because the copy does not check it.
std::unique_ptr<TestRecord> forceTest(const std::vector<int32_t>& samples, float gain = 1.0f)
{
    auto test = std::make_unique<TestRecord>();
    test->kind = TestKind::Force;
    test->calibration.gain = gain;
    test->sampleCount = static_cast<int32_t>(samples.size());
    std::copy(samples.begin(), samples.end(), test->samples.begin());
    return test;
}

const NumberStyle point{"."};

TEST(DigitalReport, TwentyFiveSamplesAtIntervalTen)
{
    std::vector<int32_t> samples;
    for (int32_t i = 0; i < 25; ++i)
        samples.push_back(10 * i); // means 45, 145 and 220
    const auto test = forceTest(samples);
    ReportTable report;
    // The last interval has five samples left and is divided by five: 200 to 240 average 220. Its
    // label ends at 25, not at 30.
    fillIntervalReport(report, *test, 10, false, point);
    // Compares addresses: the report must refer to the shared force columns, not merely to equal
    // ones.
    EXPECT_EQ(report.columnTable().columns.data(), ForceDigitalColumns.columns.data());
    EXPECT_EQ(copyAllText(report), "Time interval  Force  \r\n"
                                   "(ms)  (N)  \r\n"
                                   "       1 -      10    45\r\n"
                                   "      11 -      20   145\r\n"
                                   "      21 -      25   220\r\n");
}

TEST(DigitalReport, RowsAndLabelsByInterval)
{
    const auto test = forceTest({5, 6, 7});
    struct Case
    {
        int32_t interval;
        std::vector<std::vector<std::string>> rows;
    };
    // Labels count samples from 1 and stop at the last one recorded. With interval 3 the row is (5
    // + 6 + 7) / 3 = 6, and interval 100 gives the same row.
    for (const Case& c : {
             Case{1,
                  {{"       1 -       1", "     5"},
                   {"       2 -       2", "     6"},
                   {"       3 -       3", "     7"}}},
             Case{3, {{"       1 -       3", "     6"}}},   // interval = item count
             Case{100, {{"       1 -       3", "     6"}}}, // longer than the recording
             Case{0,
                  {{"       1 -       1", "     5"}, // taken as 1
                   {"       2 -       2", "     6"},
                   {"       3 -       3", "     7"}}},
         }) {
        ReportTable report;
        fillIntervalReport(report, *test, c.interval, false, point);
        EXPECT_EQ(rowsOf(report), c.rows) << "interval " << c.interval;
    }
}

TEST(DigitalReport, MeansAreTruncatedTowardZero)
{
    // One count at a gain of -3.7 N per count reads -3.7 N.
    const auto test = forceTest({1, 1}, -3.7f);
    ReportTable report;
    fillIntervalReport(report, *test, 2, false, point);
    ASSERT_EQ(report.rowCount(), 1);
    // The mean is -3.7; rounding would give -4 and rounding down too, so -3 shows that the
    // fraction is cut off.
    EXPECT_EQ(report.cell(0, 1), "    -3");
}

TEST(DigitalReport, NothingRecordedGivesColumnsWithoutRows)
{
    const auto test = forceTest({});
    test->sampleCount = -5; // whatever a record says, nothing outside it is read
    ReportTable report;
    fillIntervalReport(report, *test, 1, false, point);
    // A negative count behaves like an empty recording: the columns are set but no row follows.
    EXPECT_EQ(report.columnCount(), 2);
    EXPECT_EQ(report.rowCount(), 0);
}

// Four samples of a power test whose series are set by hand: F = 2 × sample, mass 50 kg.
std::unique_ptr<TestRecord> powerTest()
{
    // The gain of 2 turns the counts into 200, 400, 600 and 800 N.
    auto test = forceTest({100, 200, 300, 400}, 2.0f);
    test->kind = TestKind::Power;
    test->bodyMass = 50.0f;
    test->series.analysisMass = 50.0f;
    // Velocity and displacement are written straight into the series, so the expected values do
    // not depend on any integration of the force.
    const float velocity[] = {0.0f, 0.5f, 1.0f, 1.5f};
    const float displacement[] = {0.0f, 5.0f, 15.0f, 30.0f};
    for (size_t i = 0; i < 4; ++i) {
        test->series.velocity[i] = velocity[i];
        test->series.displacement[i] = displacement[i];
    }
    return test;
}

TEST(DigitalReport, PowerTestShowsFiveQuantities)
{
    const auto test = powerTest();
    ReportTable report;
    // First row: 200 and 400 N average 300, so a = 300 / 50 - 9.81 = -3.81. Power is averaged
    // sample by sample: 200 × 0 and 400 × 0.5 average 100, whereas mean force times mean velocity
    // would give 75. In the second row 600 × 1 and 800 × 1.5 average 900.
    fillIntervalReport(report, *test, 2, false, point);
    EXPECT_EQ(report.columnCount(), 6);
    // a = F / 50 - 9.81; h = displacement / 10; P = F × v.
    EXPECT_EQ(rowsOf(report),
              (std::vector<std::vector<std::string>>{
                  {"       1 -       2", "   300", " -3.81", "0.2500", "  0.25", "   100"},
                  {"       3 -       4", "   700", "  4.19", "1.2500", "  2.25", "   900"}}));
}

TEST(DigitalReport, NumbersFollowTheUsersDecimalSeparator)
{
    const char* name = decimalCommaLocale();
    if (name == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma (run scripts/setup.sh)";
    // Must be in force before the report is filled, because the default style is taken from the
    // current locale.
    NumericLocale locale(name);
    ASSERT_TRUE(locale.ok());
    const auto test = powerTest();
    ReportTable report;
    fillIntervalReport(report, *test, 2, false); // the locale's separator by default
    EXPECT_EQ(report.cell(0, 2), " -3,81");
    EXPECT_EQ(report.cell(0, 3), "0,2500");
    EXPECT_EQ(report.cell(1, 4), "  2,25");
    EXPECT_EQ(report.cell(1, 5), "   900");
}

TEST(DigitalRepetitionReport, PeakAndMeanPerGroupOfRepetitions)
{
    for (TestKind kind : {TestKind::Force, TestKind::Power}) { // a power-test file may carry repetitions too
        const auto test = forceTest({});
        test->kind = kind;
        // The record has no samples, so the rows can come from the repetitions alone.
        test->repetitions.count = 3;
        const int32_t peaks[] = {800, 900, 1000};
        const int32_t means[] = {500, 601, 700};
        for (size_t i = 0; i < 3; ++i) {
            test->repetitions.peak[i] = peaks[i];
            test->repetitions.mean[i] = means[i];
        }
        ReportTable report;
        // The flag true selects repetitions instead of samples. The first group averages 800 and
        // 900 to 850, and 500 and 601 to 550.5, cut to 550. The third repetition forms a group of
        // its own and keeps its values.
        fillIntervalReport(report, *test, 2, true, point);
        EXPECT_EQ(copyAllText(report), "Repetition  Max Force  Mean Force  \r\n"
                                       "(#)  (N)  (N)  \r\n"
                                       "       1 -       2   850   550\r\n"
                                       "       3 -       3  1000   700\r\n")
            << "kind " << static_cast<int>(kind);
    }
}

TEST(DigitalRepetitionReport, CountBeyondTheTableStopsAtItsCapacity)
{
    const auto test = forceTest({});
    // More than the table can hold; the count must be limited before it is used as an index.
    test->repetitions.count = 60;
    for (auto& p : test->repetitions.peak)
        p = 1;
    ReportTable report;
    fillIntervalReport(report, *test, 1, true, point);
    EXPECT_EQ(report.rowCount(), kMaxRepetitions);
    // With interval 1 a repetition has its own row, and index 24 is labelled 25 because labels
    // count from 1.
    EXPECT_EQ(report.cell(24, 0), "      25 -      25");
}

// A jump by hand: F = sample, mass 50 kg, take-off at index 2.
std::unique_ptr<TestRecord> summaryTest(const std::vector<float>& velocity,
                                        const std::vector<float>& displacement)
{
    auto test = forceTest({500, 800, 1000, 0, 0, 900});
    test->kind = TestKind::Power;
    test->bodyMass = 50.0f;
    test->series.analysisMass = 50.0f;
    // The index of peak velocity serves as the take-off: samples 0 to 2 belong to the take-off
    // phase and samples 3 to 5 to the touch-down phase.
    test->series.peakVelocityIndex = 2;
    // The loop runs over the velocities, so the displacements must be at least as many.
    for (size_t i = 0; i < velocity.size(); ++i) {
        test->series.velocity[i] = velocity[i];
        test->series.displacement[i] = displacement[i];
    }
    return test;
}

TEST(SummaryReport, ExtremesBeforeAndAfterTakeoff)
{
    const auto test =
        summaryTest({0.0f, 0.5f, 2.0f, 1.5f, -1.0f, -2.5f}, {0, -20, -10, 50, 80, 60});
    ReportTable report;
    // Take-off: 1000 N, and 1000 × 2 = 2000 W, or 20 N and 40 W per kg. Touch-down looks for the
    // lowest power and velocity: 900 × -2.5 = -2250 W, or -45 W per kg. The displacements -20 and
    // 80 are divided by ten and give -2.0 and 8.0 cm.
    fillSummaryReport(report, *test, point);
    EXPECT_EQ(rowsOf(report),
              (std::vector<std::vector<std::string>>{
                  {" Fmax:", "  1000   (N)", " 20.00(N/kg)", "", "   900   (N)", " 18.00(N/kg)"},
                  {" Pmax:", "  2000   (W)", " 40.00(W/kg)", "", " -2250   (W)", "-45.00(W/kg)"},
                  {" vmax:", "  2.00 (m/s)", "", "", " -2.50 (m/s)", ""},
                  {" ", "", "", "", "", ""},
                  {"Center of gravity dip before take off:", " -2.0 (cm)", "", "", "", ""},
                  {"Center of gravity lift after take off:", "  8.0 (cm)", "", "", "", ""}}));
}

TEST(SummaryReport, ExtremesStartAtZero)
{
    // The height never drops below its start and every touch-down velocity is positive.
    const auto test = summaryTest({0.0f, 0.5f, 2.0f, 1.5f, 1.0f, 0.5f}, {0, 1, 2, 3, 4, 5});
    ReportTable report;
    fillSummaryReport(report, *test, point);
    // The lowest touch-down velocity is 0.5, but the search starts from 0 and takes lower values
    // only, so 0.00 stays.
    EXPECT_EQ(report.cell(2, 4), "  0.00 (m/s)");
    EXPECT_EQ(report.cell(4, 1), "  0.0 (cm)");
}

TEST(SummaryReport, TakeoffFromAnotherRecordingReadsNothingBeyondThisOne)
{
    auto test = summaryTest({0.0f, 0.5f, 2.0f, 1.5f, -1.0f, -2.5f}, {0, -20, -10, 50, 80, 60});
    // Far beyond the six recorded samples, so the phase limits must be cut to the sample count.
    test->series.peakVelocityIndex = 50000;
    // Loads of 5000 N behind the recording would appear as Fmax if the search ran past the last
    // sample.
    for (size_t i = 7; i < 100; ++i)
        test->samples[i] = 5000;
    ReportTable report;
    fillSummaryReport(report, *test, point);
    EXPECT_EQ(report.cell(0, 1), "  1000   (N)");
    // With the take-off past the end, no sample is left for the touch-down phase and its maximum
    // keeps the starting value 0.
    EXPECT_EQ(report.cell(0, 4), "     0   (N)");
}

// A jump for h-calcul, F = sample: standing at 590.5 N on average, 50 kg, then flight and
// landing at the given indices (take-off velocity 2 m/s over the 1000 samples before it).
std::unique_ptr<TestRecord> jump(int32_t takeoff, int32_t landing, int32_t n)
{
    std::vector<int32_t> samples(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // Whole-number samples can't hold 590.5, so 590 and 591 alternate. The average is 100 N
        // above the 490.5 N weight of 50 kg, which is 2 m/s² and, over 1000 samples of 1 ms, 2
        // m/s. An index at or beyond n means that the event does not occur: the plate stays
        // loaded, or stays empty until the end.
        if (i < takeoff)
            samples[static_cast<size_t>(i)] = i % 2 == 0 ? 590 : 591;
        else if (i < landing)
            samples[static_cast<size_t>(i)] = 0;
        else
            samples[static_cast<size_t>(i)] = 600;
    }
    auto test = forceTest(samples);
    test->kind = TestKind::Power;
    test->bodyMass = 50.0f;
    return test;
}

TEST(HCalculReport, HeightsFromImpulseAndFlightTime)
{
    struct Case
    {
        const char* what;
        int32_t takeoff, landing, n;
        float bodyMass;
        const char* impulse;
        const char* flight;
    };
    // Impulse height is v² / (2 × 9.81). Flight height is 9.81 × t² / 8, so 400 ms gives 19.62 cm
    // and 300 ms gives 11.04 cm; the 299 ms from sample 1 to 300 also print as 11.0. A take-off at
    // sample 0 or 1 leaves no push-off to integrate, but the flight time can still be measured.
    for (const Case& c : {
             // v = 2 m/s: 0.2039 m; 400 ms of flight: 19.62 cm.
             Case{"whole window", 1000, 1400, 2000, 50.0f, "  20.4", "  19.6"},
             // The window starts at sample 1: 499 samples, 0.998 m/s; 300 ms of flight.
             Case{"take-off before 1000", 500, 800, 1000, 50.0f, "   5.1", "  11.0"},
             Case{"no take-off", 5000, 5000, 2000, 50.0f, kNoTakeoffText, kNoTakeoffText},
             Case{"no landing", 1000, 5000, 2000, 50.0f, "  20.4", kNoLandingText},
             Case{"take-off at sample 1", 1, 300, 1000, 50.0f, kNoPushOffText, "  11.0"},
             Case{"take-off at sample 0", 0, 300, 1000, 50.0f, kNoPushOffText, "  11.0"},
             Case{"no body mass", 1000, 1400, 2000, 0.0f, kNoBodyMassText, "  19.6"},
             Case{"nothing recorded", 0, 0, 0, 50.0f, kNoTakeoffText, kNoTakeoffText},
         }) {
        auto test = jump(c.takeoff, c.landing, c.n);
        // Replaces the 50 kg set by jump. Without a mass the impulse height can't be computed,
        // while the flight time needs none and still gives 19.6.
        test->bodyMass = c.bodyMass;
        // Past the recording the plate seems loaded: reading there would find a landing.
        for (size_t i = static_cast<size_t>(c.n); i < static_cast<size_t>(c.n) + 100; ++i)
            test->samples[i] = 700;
        ReportTable report;
        fillHCalculReport(report, *test, AppSettings{}, point);
        // Expected numbers are padded and begin with a space, while the messages do not, so the
        // first character decides whether a unit is expected.
        const auto unit = [](const char* text) { return text[0] == ' ' ? " cm" : ""; };
        // The row between the two heights is blank but has its three cells, so the flight time is
        // in row 2.
        EXPECT_EQ(rowsOf(report), (std::vector<std::vector<std::string>>{
                                      {"h - TAKE OFF IMPULSE:", c.impulse, unit(c.impulse)},
                                      {"", "", ""},
                                      {"h - FLIGHT TIME:", c.flight, unit(c.flight)}}))
            << c.what;
    }
}

TEST(HCalculReport, UnloadingStartsTheSearchForTakeoff)
{
    // A short dip to 10 N before the jump is no take-off: the search begins where more than
    // ten samples in a row are below 95 % of the weight, so a dip of ten is skipped...
    auto test = jump(1000, 1400, 2000);
    // Samples 100 to 109, exactly ten. The standing load of about 590 N is above 95 % of the
    // weight, roughly 466 N, so nothing else before the jump counts as unloading.
    for (size_t i = 100; i < 110; ++i)
        test->samples[i] = 10;
    ReportTable report;
    fillHCalculReport(report, *test, AppSettings{}, point);
    // Still the 400 ms between samples 1000 and 1400, so the dip was passed over.
    EXPECT_EQ(report.cell(2, 1), "  19.6");
    // ...while a dip of eleven is where the search begins, and its first sample is the take-off.
    test->samples[110] = 10;
    // The same report is filled again, so the rows of the first run are removed beforehand and row
    // 2 belongs to the new result.
    report.clearReport();
    fillHCalculReport(report, *test, AppSettings{}, point);
    // The load returns at sample 111, so t is 0.011 s and 9.81 × t² / 8 is about 0.015 cm, which
    // prints as 0.0.
    EXPECT_EQ(report.cell(2, 1), "   0.0"); // 11 ms of "flight"
}

} // namespace
