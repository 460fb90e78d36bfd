// One recording from start to end through the real serial path to the simulated plate.

#include "core/acquisition/device_link.h"
#include "core/acquisition/port_map.h"
#include "core/acquisition/sample_decoder.h"
#include "core/analysis/kinematics.h"
#include "core/measurement/recording.h"
#include "core/model/app_state.h"
#include "core/sim/plate_simulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

struct Bench
{
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    SampleDecoder decoder{state->test, state->calibration};
    DeviceLink link{decoder};
    TestRecording recording{link, state->testRun, state->test};

    void pointCom1At(const std::string& device)
    {
        PortMap ports;
        ASSERT_TRUE(ports.assign("COM1=" + device));
        link.setPortMap(ports);
    }
};

TestStart timed(TestKind kind, int32_t samples)
{
    TestStart start;
    start.kind = kind;
    start.limit = samples;
    start.waitForStart = false;
    return start;
}

void waitForSamples(const AcqRun& run, int32_t n)
{
    for (int i = 0; i < 500 && run.count < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

TEST(TestRecording, AStartWithoutAPlateLeavesTheTestInMemoryAsItWas)
{
    Bench b;
    b.pointCom1At("/nonexistent/tty");
    TestRecord& t = b.state->test;
    t.kind = TestKind::Power;
    t.sampleCount = 1234;
    t.repetitions.count = 3;
    t.repetitions.peak[2] = 900;
    t.peakCount = 5;
    t.dataPresent = true;
    t.startTime = 42;
    EXPECT_FALSE(b.recording.start(b.state->calibration, timed(TestKind::Force, 2000)));
    EXPECT_FALSE(b.recording.active());
    EXPECT_EQ(t.kind, TestKind::Power);
    EXPECT_EQ(t.sampleCount, 1234);
    EXPECT_EQ(t.repetitions.count, 3);
    EXPECT_EQ(t.repetitions.peak[2], 900);
    EXPECT_EQ(t.peakCount, 5);
    EXPECT_TRUE(t.dataPresent);
    EXPECT_TRUE(t.idle);
    EXPECT_EQ(t.startTime, 42);
}

TEST(TestRecording, StopKeepsEverySampleTheRunStoredAndFinishesAPowerTestOnce)
{
    Bench b;
    PlateSimulator sim;
    ASSERT_TRUE(sim.start());
    b.pointCom1At(sim.devicePath());
    sim.stand(75.0);
    TestRecord& t = b.state->test;
    t.saved = true;
    ASSERT_TRUE(b.recording.start(b.state->calibration, timed(TestKind::Power, 60000)));
    EXPECT_FALSE(t.idle);
    waitForSamples(b.state->testRun, 300);
    b.recording.stop();
    EXPECT_FALSE(b.link.isOpen());
    EXPECT_FALSE(b.recording.active());
    // Every stored sample, not the count of the last display tick.
    EXPECT_EQ(t.sampleCount, b.state->testRun.count);
    EXPECT_GE(t.sampleCount, 300);
    EXPECT_TRUE(t.idle);
    EXPECT_TRUE(t.dataPresent);
    EXPECT_FALSE(t.saved); // what STOP kept was never saved, whatever the test before

    // The power recording was smoothed once: a second end changes nothing.
    const auto once = std::make_unique<TestRecord>(t);
    b.recording.stop();
    b.recording.finish();
    EXPECT_EQ(t.samples, once->samples);
    EXPECT_EQ(t.series.velocity, once->series.velocity);
}

TEST(TestRecording, TheNormalEndClosesTheLinkAndLeavesTheTestUnsaved)
{
    Bench b;
    PlateSimulator sim;
    ASSERT_TRUE(sim.start());
    b.pointCom1At(sim.devicePath());
    b.state->test.repetitions.peak[0] = 1234; // of an earlier test
    // The reader says once that the run is done: nobody has to poll for it.
    std::atomic<int> told{0};
    ASSERT_TRUE(b.recording.start(b.state->calibration, timed(TestKind::Force, 200), [&] {
        EXPECT_NE(b.state->testRun.done, 0);
        ++told;
    }));
    // A new test starts with an empty repetition table, so no old peak shows as its own.
    EXPECT_EQ(b.state->test.repetitions.peak[0], 0);
    for (int i = 0; i < 500 && told == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(b.recording.runDone());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(told, 1);
    b.recording.finish();
    EXPECT_FALSE(b.link.isOpen());
    EXPECT_EQ(b.state->test.sampleCount, 200);
    EXPECT_FALSE(b.state->test.saved);
    EXPECT_EQ(b.state->test.kind, TestKind::Force);
}
