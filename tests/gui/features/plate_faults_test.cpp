// Faults of the plate during each procedure, driven through the main window: the plate pulled
// out (the program keeps answering, STOP, Cancel and Esc end the procedure and close the link,
// what was recorded stays), and a stream with stray bytes and flipped bits (the test completes).

#include "core/sim/plate_model.h"
#include "gui/dialogs/calibration_dialog.h"
#include "gui/dialogs/check_dialog.h"
#include "plate_bench.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <pty.h>
#include <random>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Pulls the plate out once count() has reached n, and waits until the link has noticed.
void unplugAfter(Bench& b, PlateSimulator& sim, const std::function<int32_t()>& count, int32_t n)
{
    // count() is read again on each round, because the samples arrive on other threads while
    // waitFor keeps the window's events going. A failed ASSERT leaves only this helper, so the
    // caller goes on and its own expectations must still hold the result.
    ASSERT_TRUE(waitFor([&] { return count() >= n; })) << count();
    sim.unplug();
    ASSERT_TRUE(waitFor([&] { return b.link.deviceLost(); }));
}

// The simulated plate's stream on a pseudo-terminal of its own, with stray bytes put in and
// bits flipped at the given rates (per byte the plate sends). Written by its own thread.
class NoisyLine
{
  public:
    // The rates are probabilities from 0 to 1 and pace is in byte pairs per millisecond. If no
    // pseudo-terminal can be opened, path_ stays empty and no thread starts, so a user of the
    // class has to check path() first.
    NoisyLine(double strayRate, double flipRate, double kg, double pace)
        : strayRate_(strayRate), flipRate_(flipRate), pace_(pace)
    {
        char name[256] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
            return;
        termios raw{};
        // Raw mode keeps the terminal layer from echoing bytes or translating them, such as
        // carriage returns into newlines. Without it the stream would carry damage beyond the
        // strays and flips counted here.
        tcgetattr(slave_, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        path_ = name;
        // The weight goes on before the thread starts, since from then on the model belongs to
        // that thread and has no lock.
        model_.replace(Activity::weight(kg));
        thread_ = std::thread([this] { run(); });
    }
    ~NoisyLine()
    {
        // The thread is stopped and joined before the descriptors are closed, so run() cannot
        // write to a closed or reused descriptor. The slave end stays open until here, which keeps
        // the line alive while the link closes and opens it between the test and the check.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
    }
    NoisyLine(const NoisyLine&) = delete;
    NoisyLine& operator=(const NoisyLine&) = delete;

    const std::string& path() const { return path_; }
    int64_t strays() const { return strays_.load(); }
    int64_t flips() const { return flips_.load(); }

  private:
    void run()
    {
        using Clock = std::chrono::steady_clock;
        const auto begin = Clock::now();
        // With a fixed seed the damage falls on the same bytes of the stream in each run; only how
        // far the stream gets depends on timing.
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        int64_t written = 0;
        std::vector<uint8_t> bytes;
        uint8_t discard[256];
        while (!stop_) {
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
            // Pairs owed since the start, less those already made. At pace 4, 10 ms after the
            // start 40 are owed, so with 32 written 8 are due. After a stall that leaves 2000
            // owed, 400 go out per round until the line has caught up.
            const auto due = std::min<int64_t>(static_cast<int64_t>(ms * pace_) - written, 400);
            bytes.clear();
            for (int64_t i = 0; i < due; ++i) {
                uint8_t pair[2];
                (void)model_.nextBytes(pair);
                for (uint8_t byte : pair) {
                    // A stray byte goes in front of the real one and shifts the pairing of what
                    // follows, so the reader has to find the pair boundary again. A flip leaves
                    // the length alone and inverts exactly one bit, so the byte always differs
                    // from the one sent.
                    if (unit(rng) < strayRate_) {
                        bytes.push_back(static_cast<uint8_t>(rng()));
                        ++strays_;
                    }
                    if (unit(rng) < flipRate_) {
                        byte ^= static_cast<uint8_t>(1u << (rng() % 8));
                        ++flips_;
                    }
                    bytes.push_back(byte);
                }
            }
            // This counts the pairs generated, not the bytes the terminal took. The master does
            // not block, so what a full buffer refuses is dropped and not sent again, as on a line
            // nobody reads.
            written += std::max<int64_t>(due, 0);
            if (!bytes.empty())
                (void)!::write(master_, bytes.data(), bytes.size());
            // What the program sends to the plate is thrown away so that it cannot pile up. The
            // read fails as soon as nothing is waiting, which ends the loop.
            while (::read(master_, discard, sizeof discard) > 0) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    double strayRate_, flipRate_, pace_;
    PlateModel model_; // used by the line's thread only
    int master_ = -1, slave_ = -1;
    std::string path_;
    std::atomic<bool> stop_{false};
    // Atomic because the test's thread reads the totals while the line's thread is still counting.
    std::atomic<int64_t> strays_{0}, flips_{0};
    std::thread thread_;
};

} // namespace

TEST(PlateFault, UnpluggedDuringTheCalibrationTheDialogReportsAnErrorAndKeepsTheCalibration)
{
    Bench b;
    // Slow enough that the plate is pulled out long before the 39 readings are in.
    SimulatedPlate plate(b, 0.02);
    const Calibration before = b.state->calibration;
    int32_t kept = -1;
    // The handler is set up before the command runs, because the dialog is worked from inside
    // runCommand.
    whenModal([&](QWidget* w) {
        button(w, ctl::calib::OffsetGo)->click();
        unplugAfter(
            b, plate.sim, [&]() -> int32_t { return b.state->calibrationRun.count; }, 3);
        EXPECT_TRUE(waitFor([&] { return dialog(w)->itemText(ctl::calib::Offset) == "Error"; }));
        EXPECT_FALSE(b.link.isOpen());
        kept = b.state->calibrationRun.count;
        EXPECT_TRUE(button(w, ctl::calib::OffsetGo)->isEnabled());
        EXPECT_FALSE(button(w, kIdOk)->isEnabled());
        button(w, kIdCancel)->click();
    });
    b.frame.runCommand(cmd::Calibration);
    EXPECT_FALSE(b.link.isOpen());
    // kept starts at -1, so the lower bound also shows that the handler got this far; the upper
    // one shows that the plate went before the offset was complete.
    EXPECT_GE(kept, 3);
    EXPECT_LT(kept, 39);
    EXPECT_EQ(b.state->calibrationRun.count, kept);
    EXPECT_EQ(b.state->calibration, before);
}

TEST(PlateFault, UnpluggedDuringTheBodyWeightTheDialogWaitsAndEscapeClosesTheLink)
{
    Bench b;
    SimulatedPlate plate(b, 0.5);
    plate.sim.stand(80.0);
    settle();
    int32_t kept = -1;
    whenModal([&](QWidget* w) {
        button(w, ctl::weight::Go)->click();
        unplugAfter(
            b, plate.sim, [&]() -> int32_t { return b.state->bodyWeightRun.count; }, 300);
        kept = b.state->bodyWeightRun.count;
        settle(300);
        // Still waiting, and answering: the time can be typed and the dialog left.
        EXPECT_EQ(dialog(w)->itemText(ctl::weight::BodyMass), "In progress");
        EXPECT_FALSE(button(w, kIdOk)->isEnabled());
        type(w, ctl::weight::Time, "7");
        // The count is the same after the pause and the typing, so no reading came in late and the
        // new time did not restart the measurement.
        EXPECT_EQ(b.state->bodyWeightRun.count, kept);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    b.frame.runCommand(cmd::PowerExer);
    EXPECT_FALSE(b.link.isOpen());
    EXPECT_EQ(b.shown(), ReportKind::None);
    EXPECT_GE(kept, 300);
    EXPECT_LT(kept, 2020);
    EXPECT_EQ(b.state->bodyWeightRun.count, kept);
}

TEST(PlateFault, UnpluggedDuringAForceTestWaitsForStopWhichClosesTheLinkAndKeepsTheSamples)
{
    Bench b;
    SimulatedPlate plate(b, 2.0);
    plate.sim.placeWeight(30.0);
    settle();
    answerPerform(false, "10");
    b.frame.runCommand(cmd::Perform);
    unplugAfter(
        b, plate.sim, [&]() -> int32_t { return b.state->test.sampleCount; }, 200);
    // Taken from the run once the loss is noticed; after STOP the test record must hold exactly as
    // many samples.
    const int32_t kept = b.run().count;
    settle(300);
    EXPECT_EQ(b.shown(), ReportKind::ForceRunning);
    EXPECT_TRUE(b.enabled(cmd::PrintPreview)); // the menus still answer
    b.clickStop();
    EXPECT_FALSE(b.link.isOpen());
    EXPECT_TRUE(b.state->test.idle);
    EXPECT_TRUE(b.state->test.dataPresent);
    EXPECT_EQ(b.state->test.sampleCount, kept);
    // 30 kg weigh 30 x 9.81 = 294.3 N. Sample 100 exists because the plate stayed in until 200
    // were recorded.
    EXPECT_NEAR(b.state->test.samples[100] * b.state->test.calibration.gain, 294.3, 5.0);

    // Plugged in again, the next test runs (what STOP kept is not saved: not now).
    ASSERT_TRUE(plate.sim.start());
    // COM1 is mapped again, to the device path the restarted simulator reports.
    b.pointCom1At(plate.sim.devicePath());
    plate.sim.placeWeight(30.0);
    MessageBoxAnswerer no(QMessageBox::No);
    answerPerform(false, "1");
    b.frame.runCommand(cmd::Perform);
    ASSERT_TRUE(b.waitForReport(ReportKind::CurveGraph));
    EXPECT_EQ(b.state->test.sampleCount, 1000);
}

TEST(PlateFault, UnpluggedDuringAPowerTestStopShowsTheCurveOfWhatWasRecorded)
{
    Bench b;
    SimulatedPlate plate(b, 3.0);
    plate.sim.stand(70.0);
    settle();
    answerPower("20");
    b.frame.runCommand(cmd::PowerExer);
    ASSERT_EQ(b.shown(), ReportKind::PowerRunning);
    unplugAfter(
        b, plate.sim, [&]() -> int32_t { return b.state->test.sampleCount; }, 500);
    const int32_t kept = b.run().count;
    settle(300);
    EXPECT_EQ(b.shown(), ReportKind::PowerRunning);
    b.clickStop();
    ASSERT_TRUE(b.waitForReport(ReportKind::CurveGraph, 5000));
    EXPECT_FALSE(b.link.isOpen());
    const TestRecord& t = b.state->test;
    EXPECT_TRUE(t.idle);
    EXPECT_TRUE(t.dataPresent);
    EXPECT_EQ(t.kind, TestKind::Power);
    EXPECT_EQ(t.sampleCount, kept);
    EXPECT_NEAR(t.series.analysisMass, 70.0, 0.5);
}

TEST(PlateFault, UnpluggedDuringTheCheckTheLastForceStaysAndEscapeClosesTheLink)
{
    Bench b;
    SimulatedPlate plate(b, 2.0);
    plate.sim.placeWeight(20.0);
    settle();
    QString shown;
    whenModal([&](QWidget* w) {
        EXPECT_TRUE(waitFor([&] {
            return std::abs(dialog(w)->itemText(ctl::check::Force).toDouble() - 20.0) < 0.3;
        }));
        plate.sim.unplug();
        EXPECT_TRUE(waitFor([&] { return b.link.deviceLost(); }));
        settle(300);
        EXPECT_TRUE(b.link.isOpen()); // until the operator leaves
        // Read while the dialog is still open. Text that is no number converts to 0, so a cleared
        // or error display would fail the comparison below.
        shown = dialog(w)->itemText(ctl::check::Force);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    b.frame.runCommand(cmd::Check);
    EXPECT_FALSE(b.link.isOpen());
    EXPECT_NEAR(shown.toDouble(), 20.0, 0.3);
}

TEST(PlateFault, StrayBytesAndFlippedBitsInTheStreamStillCompleteTheTests)
{
    const struct
    {
        const char* name;
        double strayRate, flipRate, corruptRate;
    } cases[] = {
        {"stray bytes", 0.01, 0.0, 0.0},
        {"flipped bits", 0.0, 0.01, 0.0},
        {"bytes no pair can hold", 0.0, 0.0, 0.02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        std::unique_ptr<NoisyLine> line;
        std::unique_ptr<SimulatedPlate> plate;
        // Each case has one source: the simulator corrupts its own bytes, while NoisyLine damages
        // a good stream from outside.
        if (c.corruptRate > 0.0) {
            SimulatorOptions options = atPace(4.0);
            options.corruptRate = c.corruptRate;
            plate = std::make_unique<SimulatedPlate>(b, options);
            plate->sim.placeWeight(30.0);
        } else {
            line = std::make_unique<NoisyLine>(c.strayRate, c.flipRate, 30.0, 4.0);
            ASSERT_FALSE(line->path().empty());
            b.pointCom1At(line->path());
        }
        settle();
        answerPerform(false, "2");
        b.frame.runCommand(cmd::Perform);
        ASSERT_TRUE(b.waitForReport(ReportKind::CurveGraph));
        const TestRecord& t = b.state->test;
        EXPECT_EQ(t.sampleCount, 2000);
        EXPECT_FALSE(b.link.isOpen());
        if (line) {
            // 2000 samples take 4000 bytes, so a rate of 0.01 gives about 40 faults. The bound
            // proves that the stream really was damaged, whichever of the two counters is in use.
            EXPECT_GT(line->strays() + line->flips(), 20);
        }
        // A damaged reading may be wrong, but nearly all of them are the weight.
        int near = 0;
        for (int32_t i = 0; i < t.sampleCount; ++i)
            near += std::abs(t.samples[static_cast<size_t>(i)] * t.calibration.gain - 294.3) < 10.0;
        // Up to 99 of the 2000 samples may be off by 10 N or more.
        EXPECT_GT(near, 1900);

        // The check still shows the weight.
        QString shown;
        whenModal([&](QWidget* w) {
            // Polls until a reading fits, as a damaged one may show for a moment. On a timeout
            // shown keeps the last text, and the expectation after the command fails with it.
            waitFor([&] {
                shown = dialog(w)->itemText(ctl::check::Force);
                return std::abs(shown.toDouble() - 30.0) < 0.5;
            });
            QTest::keyClick(w, Qt::Key_Escape);
        });
        b.frame.runCommand(cmd::Check);
        EXPECT_NEAR(shown.toDouble(), 30.0, 0.5);
        EXPECT_FALSE(b.link.isOpen());
    }
}
