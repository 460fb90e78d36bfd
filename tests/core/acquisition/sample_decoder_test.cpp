#include "core/acquisition/sample_decoder.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

// A test record, a calibration and a decoder with one attached run, as the link prepares it.
struct Bench
{
    std::unique_ptr<TestRecord> test = std::make_unique<TestRecord>();
    Calibration calibration;
    SampleDecoder decoder{*test, calibration};
    AcqRun run;

    void attach(AcqMode mode, int32_t limit, int32_t offset = 0, int32_t startMode = 0,
                int32_t threshold = 0)
    {
        run.mode = mode;
        run.limit = limit;
        run.offset = offset;
        run.startMode = startMode;
        run.startThreshold = threshold;
        run.clampNegative = true;
        run.buffer = test->samples.data();
        run.bufferCells = kSampleCells;
        decoder.attachRun(run);
    }
    void feed(const std::vector<int32_t>& readings)
    {
        for (int32_t r : readings)
            decoder.processReading(r);
    }
    std::vector<int32_t> stored() const
    {
        return {test->samples.begin(), test->samples.begin() + run.count.load()};
    }
};

TEST(SampleDecoder, DecodesPairsAndDropsMalformedBytes)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<int32_t> readings;
    };
    const Case cases[] = {
        {"pair 0x01 0x42 gives 66", {0x01, 0x42}, {66}},
        {"highest reading", {0x3F, 0x7F}, {4095}},
        {"first, first, second gives nothing", {0x01, 0x02, 0x42}, {}},
        {"back in step at the next first byte", {0x01, 0x02, 0x42, 0x00, 0x45}, {5}},
        {"tag 10 restarts the pair", {0x01, 0x80, 0x42, 0x02, 0x41}, {129}},
        {"tag 11 at position 0 is dropped", {0xC1, 0x00, 0x41}, {1}},
        {"second byte alone is dropped", {0x41, 0x00, 0x7F}, {63}},
    };
    for (const Case& c : cases) {
        Bench b;
        b.attach(AcqMode::Fill, 100);
        b.decoder.feedBytes(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(b.stored(), c.readings) << c.what;
        EXPECT_EQ(b.run.received.load(), static_cast<int32_t>(c.readings.size())) << c.what;
    }
}

TEST(SampleDecoder, PairPositionSurvivesAttachingTheNextRun)
{
    Bench b;
    b.attach(AcqMode::Fill, 100);
    b.decoder.feedByte(0x01); // the stream stopped after a first byte
    b.attach(AcqMode::Fill, 100);
    const uint8_t next[] = {0x02, 0x42, 0x03, 0x43};
    b.decoder.feedBytes(next, sizeof next);
    EXPECT_EQ(b.stored(), (std::vector<int32_t>{3 * 64 + 3}));
}

TEST(AcquisitionRun, OffsetAndClamping)
{
    Bench b;
    b.attach(AcqMode::Fill, 10, 100);
    b.feed({90, 100, 101, 4095});
    EXPECT_EQ(b.stored(), (std::vector<int32_t>{0, 0, 1, 3995}));

    Bench check;
    check.attach(AcqMode::Fill, 10, 100);
    check.run.clampNegative = false;
    check.feed({90});
    EXPECT_EQ(check.stored(), (std::vector<int32_t>{-10}));
}

TEST(AcquisitionRun, StartThresholdStartsWithTheNextReading)
{
    Bench b;
    b.attach(AcqMode::Fill, 10, 100, 2, 20);
    b.test->peakCount = 7;
    b.feed({119, 105, 119});
    EXPECT_EQ(b.run.waitingForStart.load(), 1);
    EXPECT_EQ(b.run.count.load(), 0);
    b.feed({120});
    EXPECT_EQ(b.run.waitingForStart.load(), 0);
    EXPECT_EQ(b.run.count.load(), 0);
    EXPECT_EQ(b.test->peakCount.load(), 0);
    b.feed({150});
    EXPECT_EQ(b.stored(), (std::vector<int32_t>{50}));
    EXPECT_EQ(b.run.received.load(), 5);
}

// A run with a pre-trigger buffer keeps the readings just before the start and the start
// reading itself at the head of the recording, oldest first; peaks count from the first kept.
TEST(AcquisitionRun, APreTriggerBufferKeepsTheReadingsBeforeTheStart)
{
    const struct
    {
        const char* what;
        int32_t preTrigger;
        std::vector<int32_t> readings; // offset 100, start at 20 N
        std::vector<int32_t> stored;
    } cases[] = {
        {"more readings before the start than kept",
         3,
         {101, 102, 103, 104, 105, 125, 140},
         {3, 4, 5, 25, 40}},
        {"fewer readings before the start than kept", 3, {104, 125, 140}, {4, 25, 40}},
        {"the start at the first reading", 3, {125, 140}, {25, 40}},
        {"the ring wrapping more than once",
         2,
         {101, 102, 103, 104, 105, 106, 107, 130},
         {6, 7, 30}},
        {"no buffer: storing begins after the start", 0, {101, 102, 125, 140}, {40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        b.run.preTrigger = c.preTrigger;
        b.attach(AcqMode::Timed, 100, 100, 2, 20);
        b.feed(c.readings);
        EXPECT_EQ(b.stored(), c.stored);
    }
    // The limit counts the kept readings too.
    Bench b;
    b.run.preTrigger = 2;
    b.attach(AcqMode::Timed, 3, 100, 2, 20);
    b.feed({101, 102, 103, 130, 131, 132});
    EXPECT_EQ(b.stored(), (std::vector<int32_t>{2, 3, 30}));
    EXPECT_EQ(b.run.done.load(), 1);
}

TEST(AcquisitionRun, StartThresholdTruncatesTheUnroundedProduct)
{
    // 41 counts × 0.4878 N = 19.99 N: below a 20 N threshold although float rounding of
    // a nearby product could reach 20.
    Bench b;
    b.calibration.gain = 0.4878f;
    b.attach(AcqMode::Fill, 10, 0, 2, 20);
    b.feed({41});
    EXPECT_EQ(b.run.waitingForStart.load(), 1);
    b.feed({42});
    EXPECT_EQ(b.run.waitingForStart.load(), 0);
}

TEST(AcquisitionRun, FillStopsAtItsLimit)
{
    Bench b;
    b.attach(AcqMode::Fill, 40);
    b.feed(std::vector<int32_t>(40, 7));
    EXPECT_EQ(b.run.count.load(), 40);
    EXPECT_EQ(b.run.done.load(), 0);
    b.feed({7});
    EXPECT_EQ(b.run.done.load(), 1);
    EXPECT_EQ(b.run.count.load(), 40);
    b.feed({7});
    EXPECT_EQ(b.run.received.load(), 42);
}

TEST(AcquisitionRun, TimedNotesPeaks)
{
    Bench b;
    b.attach(AcqMode::Timed, 100);
    b.feed({0, 5, 12, 20, 15, 3});
    EXPECT_EQ(b.test->peakIndex[0].load(), 3);
    EXPECT_EQ(b.test->peakCount.load(), 1);
    b.feed({30, 30, 2});
    EXPECT_EQ(b.test->peakIndex[1].load(), 6) << "the first of equal maxima";
    EXPECT_EQ(b.test->peakCount.load(), 2);
}

TEST(AcquisitionRun, TimedKeepsThePeakTableInBounds)
{
    Bench b;
    b.attach(AcqMode::Timed, 1000);
    for (int i = 0; i < 45; ++i)
        b.feed({50 + i, 0});
    b.feed({200});
    EXPECT_EQ(b.test->peakCount.load(), 39);
    EXPECT_EQ(b.test->peakIndex[39].load(), 90);
}

TEST(AcquisitionRun, RepetitionPeakAndMean)
{
    Bench b;
    b.calibration.gain = 0.5f;
    b.attach(AcqMode::Repetitions, 3);
    b.feed({80, 100, 90, 10});
    EXPECT_EQ(b.test->repetitions.count.load(), 1);
    EXPECT_EQ(b.test->repetitions.peak[0].load(), 50);
    EXPECT_EQ(b.test->repetitions.mean[0].load(), 45);
    EXPECT_EQ(b.run.count.load(), 4);
}

TEST(AcquisitionRun, RepetitionRunEndsAtItsLimit)
{
    Bench b;
    b.attach(AcqMode::Repetitions, 2);
    b.feed({100, 0, 100, 0, 5});
    EXPECT_EQ(b.run.done.load(), 1);
    EXPECT_EQ(b.test->repetitions.count.load(), 2);
    EXPECT_EQ(b.run.count.load(), 4);
}

TEST(AcquisitionRun, RepetitionsBeyondTheTableEndTheRunAtTheLastSlot)
{
    Bench b;
    b.attach(AcqMode::Repetitions, 60);
    for (int i = 0; i < 30; ++i)
        b.feed({100 + i, 0});
    EXPECT_EQ(b.test->repetitions.count.load(), kMaxRepetitions);
    EXPECT_EQ(b.run.done.load(), 1);
    EXPECT_EQ(b.test->repetitions.peak[24].load(), 124);
}

TEST(AcquisitionRun, EveryRunStopsAtFullCapacity)
{
    for (AcqMode mode : {AcqMode::Fill, AcqMode::Timed, AcqMode::Repetitions}) {
        Bench b;
        b.test->samples[kMaxSamples] = -77; // the spare cell is not the run's to write
        b.attach(mode, 100000);
        b.feed(std::vector<int32_t>(kMaxSamples + 5, 200));
        EXPECT_EQ(b.run.count.load(), kMaxSamples);
        EXPECT_EQ(b.run.done.load(), 1);
        EXPECT_EQ(b.test->samples[kMaxSamples], -77);
        EXPECT_EQ(b.test->samples[kMaxSamples - 1], 200);
    }
}

TEST(AcquisitionRun, LiveKeepsOnlyTheLatestSample)
{
    Bench b;
    b.attach(AcqMode::Live, 0, 100);
    b.run.clampNegative = false;
    b.feed({150, 90});
    EXPECT_EQ(b.test->samples[0], -10);
    EXPECT_EQ(b.run.count.load(), 0);
    EXPECT_EQ(b.run.done.load(), 0);
}

TEST(AcquisitionRun, ASmallBufferIsNeverOverrun)
{
    std::array<int32_t, 4> small{};
    Bench b;
    b.attach(AcqMode::Fill, 40);
    b.run.buffer = small.data();
    b.run.bufferCells = static_cast<int32_t>(small.size());
    b.feed(std::vector<int32_t>(10, 5));
    EXPECT_EQ(b.run.count.load(), 4);
    EXPECT_EQ(b.run.done.load(), 1);
}

// Values no plate produces, from a damaged configuration or an option: every conversion holds
// to the int32 range instead of overflowing.
TEST(AcquisitionRun, HostileGainsAndOffsetsSaturate)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case
    {
        const char* what;
        float gain;
        int32_t offset;
        bool clamp;
        int32_t firstSample, reps, peak, mean;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"huge gain", 1e30f, 0, true, 200, 1, kMax, kMax},
        {"huge negative gain", -3.9e25f, 0, true, 200, 1, kMin, kMin},
        {"infinite gain", inf, 0, true, 200, 1, kMax, kMax},
        {"gain not a number", nan, 0, true, 200, 1, 0, 0},
        {"lowest offset: every sample is the highest", 1.0f, kMin, false, kMax, 0, kMax, 0},
        {"highest offset, unclamped", 1.0f, kMax, false, 200 - kMax, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Bench b;
        b.calibration.gain = c.gain;
        b.attach(AcqMode::Repetitions, 3, c.offset);
        b.run.clampNegative = c.clamp;
        b.feed({200, 300, 0});
        EXPECT_EQ(b.run.count.load(), 3) << c.what;
        EXPECT_EQ(b.test->samples[0], c.firstSample) << c.what;
        EXPECT_EQ(b.test->repetitions.count.load(), c.reps) << c.what;
        EXPECT_EQ(b.test->repetitions.peak[0].load(), c.peak) << c.what;
        EXPECT_EQ(b.test->repetitions.mean[0].load(), c.mean) << c.what;
    }
}

TEST(AcquisitionRun, HostileGainsStillDecideTheStart)
{
    for (float gain : {1e30f, std::numeric_limits<float>::infinity()}) {
        Bench b;
        b.calibration.gain = gain;
        b.attach(AcqMode::Fill, 10, 0, 2, 20);
        b.feed({0, 1, 7});
        EXPECT_EQ(b.stored(), (std::vector<int32_t>{7})) << gain;
    }
    Bench b;
    b.calibration.gain = -3.9e25f;
    b.attach(AcqMode::Fill, 10, 0, 2, 20);
    b.feed({1, 4095});
    EXPECT_EQ(b.run.waitingForStart.load(), 1);
}

TEST(AcquisitionRun, RepetitionSumOfAFarNegativeOffsetDoesNotOverflow)
{
    // 61000 samples of 4095 + 40000 counts sum to more than 2^31.
    Bench b;
    b.attach(AcqMode::Repetitions, 1, -40000);
    b.feed(std::vector<int32_t>(kMaxSamples - 1, 4095));
    b.feed({-40000});
    EXPECT_EQ(b.test->repetitions.count.load(), 1);
    EXPECT_EQ(b.test->repetitions.mean[0].load(), 44095);
}

} // namespace
