#include "core/sim/plate_model.h"
#include "core/sim/plate_simulator.h"

#include "core/acquisition/device_link.h"
#include "core/acquisition/sample_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr double kG = 9.81;

PlateElectronics quiet()
{
    PlateElectronics e;
    e.noise = 0.0;
    return e;
}

std::vector<double> forces(PlateModel& model, int64_t n)
{
    std::vector<double> out;
    for (int64_t i = 0; i < n; ++i)
        out.push_back(model.nextForce());
    return out;
}

double meanReading(PlateModel& model, int n)
{
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += model.nextReading();
    return sum / n;
}

TEST(PlateModel, ElectronicsTurnForceIntoCounts)
{
    const PlateElectronics e;
    EXPECT_GT(std::abs(e.offset - 100.0), 1.0);
    EXPECT_GT(std::abs(e.newtonsPerCount - 1.0), 0.05);

    PlateModel model(e, 7);
    model.enqueue(Activity::empty(1.0));
    model.enqueue(Activity::weight(25.0, 2.0));
    model.enqueue(Activity::weight(1000.0, 1.0));
    EXPECT_NEAR(meanReading(model, 1000), e.offset, 0.2);
    forces(model, 500); // the weight is put down
    EXPECT_NEAR(meanReading(model, 1500), e.offset + 25.0 * kG / e.newtonsPerCount, 0.2);
    forces(model, 500);
    EXPECT_EQ(model.nextReading(), 4095); // 1000 kg is beyond the 12-bit range
}

TEST(PlateModel, BytesAreThePlatesStream)
{
    PlateModel a(PlateElectronics{}, 3), b(PlateElectronics{}, 3);
    a.enqueue(Activity::stand(80.0, 1.0));
    b.enqueue(Activity::stand(80.0, 1.0));
    auto test = std::make_unique<TestRecord>();
    Calibration calibration;
    SampleDecoder decoder(*test, calibration);
    AcqRun run;
    run.mode = AcqMode::Fill;
    run.limit = 1000;
    run.buffer = test->samples.data();
    run.bufferCells = kSampleCells;
    decoder.attachRun(run);
    for (int i = 0; i < 1000; ++i) {
        uint8_t pair[2];
        ASSERT_EQ(a.nextBytes(pair), 2);
        decoder.feedBytes(pair, 2);
    }
    // The same seed gives the same stream.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(test->samples[static_cast<size_t>(i)], b.nextReading()) << i;
}

TEST(PlateModel, CorruptedBytesAreDroppedByTheDecoder)
{
    PlateModel model(PlateElectronics{}, 5);
    model.setCorruptRate(0.1);
    auto test = std::make_unique<TestRecord>();
    Calibration calibration;
    SampleDecoder decoder(*test, calibration);
    AcqRun run;
    run.mode = AcqMode::Fill;
    run.limit = 60000;
    run.buffer = test->samples.data();
    run.bufferCells = kSampleCells;
    decoder.attachRun(run);
    for (int i = 0; i < 5000; ++i) {
        uint8_t pair[2];
        model.nextBytes(pair);
        decoder.feedBytes(pair, 2);
    }
    EXPECT_LT(run.received.load(), 4800);
    EXPECT_GT(run.received.load(), 4000);
}

struct JumpCase
{
    const char* what;
    Activity jump;
    double mass;
};

TEST(PlateModel, JumpsAreConsistentWithTheirTruth)
{
    const JumpCase cases[] = {
        {"countermovement 0.30 m", Activity::countermovementJump(0.30), 75.0},
        {"countermovement 0.08 m", Activity::countermovementJump(0.08), 60.0},
        {"squat 0.25 m", Activity::squatJump(0.25), 90.0},
        {"squat 0.45 m", Activity::squatJump(0.45), 70.0},
    };
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(c.what);
        PlateModel model(quiet(), 1);
        std::vector<JumpTruth> truths;
        model.setJumpListener([&](const JumpTruth& t) { truths.push_back(t); });
        model.enqueue(Activity::stand(c.mass, 2.0));
        model.enqueue(c.jump);
        model.enqueue(Activity::stand(0.0, 1.0));
        std::vector<double> f;
        while (!model.finished())
            f.push_back(model.nextForce());
        ASSERT_EQ(truths.size(), 1u);
        const JumpTruth& t = truths[0];
        EXPECT_EQ(t.bodyMass, c.mass);
        EXPECT_NEAR(t.height, c.jump.height, 1e-9);
        EXPECT_NEAR(t.takeoffVelocity, std::sqrt(2 * kG * c.jump.height), 1e-9);

        // Integrating the force from rest gives the take-off velocity and a zero landing.
        double v = 0, vMin = 0;
        for (int64_t k = t.startSample; k < t.takeoffSample; ++k) {
            v += (f[static_cast<size_t>(k)] / c.mass - kG) / 1000.0;
            vMin = std::min(vMin, v);
        }
        // From the onset the centre of gravity sinks by the depth until the lowest point, where
        // the velocity is back at zero; a squat jump pushes straight up from its held squat.
        ASSERT_LE(t.startSample, t.onsetSample);
        ASSERT_LE(t.onsetSample, t.lowestSample);
        ASSERT_LT(t.lowestSample, t.takeoffSample);
        double vo = 0, x = 0, xMin = 0;
        for (int64_t k = t.onsetSample; k < t.lowestSample; ++k) {
            const double before = vo;
            vo += (f[static_cast<size_t>(k)] / c.mass - kG) / 1000.0;
            x += (before + vo) / 2000.0;
            xMin = std::min(xMin, x);
        }
        EXPECT_NEAR(vo, 0.0, 0.01);
        EXPECT_NEAR(t.depth, -xMin, 1e-4);
        if (c.jump.kind == ActivityKind::CountermovementJump) {
            EXPECT_EQ(t.onsetSample, t.startSample);
            EXPECT_GT(t.depth, 0.3);
        } else {
            EXPECT_EQ(t.onsetSample - t.startSample, 1700); // 1.2 s down, 0.5 s held
            EXPECT_EQ(t.lowestSample, t.onsetSample);
            EXPECT_EQ(t.depth, 0.0);
            EXPECT_GT(f[static_cast<size_t>(t.onsetSample + 20)], c.mass * kG);
        }
        EXPECT_NEAR(v, t.takeoffVelocity, 0.005);
        for (int64_t k = t.takeoffSample; k < t.landingSample; ++k)
            ASSERT_EQ(f[static_cast<size_t>(k)], 0.0) << k;
        EXPECT_GT(f[static_cast<size_t>(t.takeoffSample - 1)], 0.0);
        EXPECT_GT(f[static_cast<size_t>(t.landingSample)], 0.0);
        EXPECT_NEAR(t.flightTime, 2 * t.takeoffVelocity / kG, 0.0006);
        EXPECT_EQ(t.flightTime, (t.landingSample - t.takeoffSample) / 1000.0);
        for (int64_t k = t.takeoffSample; k < static_cast<int64_t>(f.size()); ++k)
            v += (f[static_cast<size_t>(k)] / c.mass - kG) / 1000.0;
        EXPECT_NEAR(v, 0.0, 0.05);
        // A countermovement first moves down; nothing pulls on the plate.
        if (c.jump.kind == ActivityKind::CountermovementJump) {
            EXPECT_LT(vMin, -0.5);
        }
        for (double x : f)
            ASSERT_GE(x, 0.0);
        EXPECT_NEAR(f.back(), c.mass * kG, 0.01 * c.mass * kG);
    }
}

TEST(PlateModel, RepetitionsReachTheirPeaks)
{
    PlateModel model(quiet(), 1);
    model.enqueue(Activity::empty(0.5));
    model.enqueue(Activity::repetitions({800, 1200, 600}));
    std::vector<double> peaks;
    double current = 0;
    bool inPress = false;
    while (!model.finished()) {
        const double f = model.nextForce();
        if (f > 50) {
            inPress = true;
            current = std::max(current, f);
        } else if (inPress) {
            peaks.push_back(current);
            inPress = false;
            current = 0;
        }
    }
    ASSERT_EQ(peaks.size(), 3u);
    EXPECT_NEAR(peaks[0], 800, 1);
    EXPECT_NEAR(peaks[1], 1200, 1);
    EXPECT_NEAR(peaks[2], 600, 1);
}

TEST(PlateModel, StepOffEmptiesThePlateAndUnplugEndsTheStream)
{
    PlateModel model(quiet(), 1);
    model.enqueue(Activity::stand(70.0, 1.0));
    model.enqueue(Activity::stepOff());
    model.enqueue(Activity::unplug());
    uint8_t pair[2];
    int readings = 0;
    int last = 0;
    while (model.nextBytes(pair) == 2) {
        last = pair[0] * 64 + (pair[1] & 0x3F);
        ++readings;
    }
    EXPECT_EQ(readings, 2000);
    EXPECT_EQ(last, 103);
    EXPECT_TRUE(model.finished());
}

// The simulator behind a pseudo-terminal, read through the real serial transport.
TEST(PlateSimulator, StreamsIntoTheSerialLinkInRealTime)
{
    PlateSimulator sim;
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    sim.placeWeight(20.0);

    auto test = std::make_unique<TestRecord>();
    Calibration calibration;
    SampleDecoder decoder(*test, calibration);
    DeviceLink link(decoder);
    PortMap ports;
    ASSERT_TRUE(ports.assign("COM1=" + sim.devicePath()));
    link.setPortMap(ports);
    AcqRun run;
    run.serialOnly = true;
    run.mode = AcqMode::Fill;
    run.limit = 300;
    run.offset = 103;
    run.buffer = test->samples.data();
    run.bufferCells = kSampleCells;
    // Let the weight settle first.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(link.open(run));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (run.done == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    link.close();
    ASSERT_EQ(run.count.load(), 300);
    double sum = 0;
    for (int i = 0; i < 300; ++i)
        sum += test->samples[static_cast<size_t>(i)];
    EXPECT_NEAR(sum / 300, 20.0 * kG / 1.25, 1.0);

    // Pulled out mid-stream: the link notices and closes.
    ASSERT_TRUE(link.open(run));
    sim.unplug();
    const auto limit2 = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!link.deviceLost() && std::chrono::steady_clock::now() < limit2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(link.deviceLost());
    link.close();
    const auto limit4 = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sim.running() && std::chrono::steady_clock::now() < limit4)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(sim.running());

    // Plugged in again: a new port, an empty plate.
    ASSERT_TRUE(sim.start(&error)) << error;
    EXPECT_TRUE(sim.running());
    ASSERT_TRUE(ports.assign("COM1=" + sim.devicePath()));
    link.setPortMap(ports);
    run.limit = 50;
    ASSERT_TRUE(link.open(run));
    const auto limit3 = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (run.done == 0 && std::chrono::steady_clock::now() < limit3)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    link.close();
    EXPECT_EQ(run.count.load(), 50);
    EXPECT_LT(test->samples[49], 5);
    sim.stop();
    EXPECT_FALSE(sim.running());
}

} // namespace
