// The force test, the power test and the live check driven through the main window, against the
// simulated plate on the real serial path (most of them faster than the plate's pace), a silent
// port and no port at all.

#include "core/acquisition/device_link.h"
#include "core/acquisition/port_map.h"
#include "core/acquisition/sample_decoder.h"
#include "core/datafiles/data_file.h"
#include "core/reports/report_lists.h"
#include "core/sim/plate_simulator.h"
#include "gui/app/main_view.h"
#include "gui/app/main_window.h"
#include "gui/dialogs/check_dialog.h"
#include "gui/dialogs/weight_dialog.h"
#include "gui/features/measurement_commands.h"
#include "gui/features/view_recording.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/command_table.h"
#include "gui/toolkit/dialog.h"
#include "gui/toolkit/dialog_bar.h"
#include "plate_bench.h"
#include "temp_dir.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <pty.h>
#include <unistd.h>

namespace {

double cellNumber(const ReportTable& table, int32_t row)
{
    return std::atof(std::string(table.cell(row, 1)).c_str());
}

} // namespace

TEST(ForceTest, TwoSecondsAtThePlatesPaceRecordTwoThousandSamplesAndOpenTheCurveGraph)
{
    Bench b;
    SimulatedPlate plate(b); // real time
    plate.sim.placeWeight(30.0);
    settle();
    answerPerform(false, "2");
    b.frame.runCommand(cmd::Perform);

    EXPECT_EQ(b.shown(), ReportKind::ForceRunning);
    EXPECT_EQ(b.frame.shownDialogBar(), bar::Stop);
    EXPECT_EQ(b.view().testTimer, 1);
    EXPECT_EQ(b.view().visibleEnd, 2000);
    EXPECT_TRUE(b.link.isOpen());
    EXPECT_FALSE(b.state->test.idle);
    EXPECT_FALSE(b.enabled(cmd::Perform));
    EXPECT_FALSE(b.enabled(cmd::Check));
    EXPECT_TRUE(b.enabled(cmd::PrintPreview));
    EXPECT_EQ(b.state->settings.forceTestLimit, 2);
    EXPECT_EQ(b.state->settings.repetitionMode, RepetitionMode::Time);

    ASSERT_TRUE(b.waitForReport(ReportKind::CurveGraph));
    const TestRecord& t = b.state->test;
    EXPECT_EQ(t.sampleCount, 2000);
    EXPECT_EQ(t.kind, TestKind::Force);
    EXPECT_TRUE(t.idle);
    EXPECT_TRUE(t.dataPresent);
    EXPECT_FALSE(t.saved);
    EXPECT_FALSE(b.link.isOpen());
    EXPECT_EQ(b.view().testTimer, 0);
    EXPECT_EQ(b.frame.shownDialogBar(), bar::Curve);
    // 30 kg on the plate: 294.3 N, 235 counts above the offset.
    EXPECT_NEAR(t.samples[1000] * t.calibration.gain, 294.3, 5.0);
    EXPECT_TRUE(b.enabled(cmd::Perform));
}

TEST(ForceTest, ThreeRepetitionsEndAfterTheThirdWithTheSimulatorsPeaksInTheBarGraph)
{
    Bench b;
    SimulatedPlate plate(b, 4.0);
    answerPerform(true, "3");
    b.frame.runCommand(cmd::Perform);
    ASSERT_EQ(b.shown(), ReportKind::ForceRunning);
    EXPECT_EQ(b.view().testTimer, 3);
    EXPECT_EQ(b.state->testRun.mode, AcqMode::Repetitions);
    plate.sim.repetitions({800.0, 1000.0, 1200.0, 900.0});

    // The bars appear one by one while the test runs.
    EXPECT_TRUE(waitFor([&] { return b.view().shownRepetitions == 1; }));
    ASSERT_TRUE(b.waitForReport(ReportKind::BarGraph));
    const TestRecord& t = b.state->test;
    ASSERT_EQ(t.repetitions.count, 3);
    EXPECT_NEAR(t.repetitions.peak[0], 800, 6);
    EXPECT_NEAR(t.repetitions.peak[1], 1000, 6);
    EXPECT_NEAR(t.repetitions.peak[2], 1200, 6);
    EXPECT_GT(t.repetitions.mean[0], 300);
    EXPECT_LT(t.repetitions.mean[0], t.repetitions.peak[0]);
    EXPECT_EQ(b.frame.shownDialogBar(), bar::BarGraph);
    EXPECT_FALSE(b.link.isOpen());
    EXPECT_TRUE(t.idle);
    EXPECT_TRUE(t.dataPresent);
    EXPECT_EQ(t.sampleCount, b.run().count);
    EXPECT_TRUE(b.enabled(cmd::DigitalRepetition));
}

TEST(PowerTest, MeasuresTheBodyMassAndACountermovementJumpOfTheTrueHeight)
{
    Bench b;
    SimulatedPlate plate(b, 3.0);
    std::mutex mutex;
    JumpTruth truth;
    std::atomic<bool> jumped{false};
    plate.sim.setJumpListener([&](const JumpTruth& t) {
        std::lock_guard lock(mutex);
        truth = t;
        jumped = true;
    });
    plate.sim.stand(80.0);
    settle();
    bool measured = false;
    answerPower("4", &measured);
    b.frame.runCommand(cmd::PowerExer);
    ASSERT_TRUE(measured);
    ASSERT_EQ(b.shown(), ReportKind::PowerRunning);
    EXPECT_EQ(b.frame.shownDialogBar(), bar::Stop);
    EXPECT_EQ(b.state->settings.powerTestTime, 4);
    EXPECT_EQ(b.view().visibleEnd, 4000);
    EXPECT_NEAR(b.state->test.bodyMass, 80.0, 0.5);

    ASSERT_TRUE(waitFor([&] { return b.run().count > 300; }));
    plate.sim.countermovementJump(0.30);
    ASSERT_TRUE(b.waitForReport(ReportKind::CurveGraph));
    ASSERT_TRUE(jumped.load());
    const TestRecord& t = b.state->test;
    EXPECT_EQ(t.sampleCount, 4000);
    EXPECT_EQ(t.kind, TestKind::Power);
    EXPECT_TRUE(t.idle);
    EXPECT_FALSE(b.link.isOpen());
    EXPECT_EQ(b.frame.shownDialogBar(), bar::Curve);
    EXPECT_TRUE(b.enabled(cmd::HCalcul));

    ReportTable hcalcul;
    fillHCalculReport(hcalcul, t, b.state->settings, NumberStyle{});
    std::lock_guard lock(mutex);
    const double trueCm = truth.height * 100.0;
    EXPECT_NEAR(cellNumber(hcalcul, 0), trueCm, 1.0) << "take-off impulse";
    EXPECT_NEAR(cellNumber(hcalcul, 2), trueCm, 1.0) << "flight time";
}

TEST(Stop, AForceTestKeepsItsSamplesAndLeavesAnEmptyView)
{
    Bench b;
    SimulatedPlate plate(b, 2.0);
    plate.sim.placeWeight(30.0);
    settle();
    b.state->test.saved = true;
    answerPerform(false, "10");
    b.frame.runCommand(cmd::Perform);
    ASSERT_TRUE(waitFor([&] { return b.state->test.sampleCount > 500; }));
    b.clickStop();

    const TestRecord& t = b.state->test;
    EXPECT_EQ(b.shown(), ReportKind::None);
    EXPECT_EQ(b.frame.shownDialogBar(), 0);
    EXPECT_FALSE(b.link.isOpen());
    EXPECT_TRUE(t.idle);
    EXPECT_TRUE(t.dataPresent);
    EXPECT_FALSE(t.saved);                   // what STOP kept was never saved
    EXPECT_EQ(t.sampleCount, b.run().count); // every sample stored before STOP
    EXPECT_GT(t.sampleCount, 500);
    EXPECT_NEAR(t.samples[200] * t.calibration.gain, 294.3, 5.0);
    // A tick that was already on its way changes nothing.
    const int32_t kept = t.sampleCount;
    settle(300);
    EXPECT_EQ(b.shown(), ReportKind::None);
    EXPECT_EQ(t.sampleCount, kept);
    EXPECT_TRUE(b.enabled(cmd::Digital));
}

// One recording lifecycle: every recording says once how it ended, and the view shows what its
// owner decides (the curve graph, the bars, or nothing after a stopped force test).
TEST(Measurement, EveryRecordingSaysOnceHowItEndedAndTheViewFollows)
{
    Bench b;
    SimulatedPlate plate(b, 4.0);
    plate.sim.placeWeight(30.0);
    settle();
    std::vector<RecordingEnd> ends;
    QObject::connect(&b.frame.view()->recording(), &ViewRecording::finished,
                     [&](RecordingOwner owner, RecordingEnd how) {
                         EXPECT_EQ(owner, RecordingOwner::Measurement);
                         ends.push_back(how);
                     });
    struct Case
    {
        bool repetitions;
        const char* value;
        bool stop;
        RecordingEnd end;
        ReportKind shown;
    };
    const Case cases[] = {
        {false, "1", false, RecordingEnd::Completed, ReportKind::CurveGraph},
        {true, "2", false, RecordingEnd::Completed, ReportKind::BarGraph},
        {false, "10", true, RecordingEnd::Stopped, ReportKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ends.clear();
        b.state->test.saved = true;
        if (c.repetitions)
            plate.sim.setEmpty();
        else
            plate.sim.placeWeight(30.0);
        settle(100);
        answerPerform(c.repetitions, c.value);
        b.frame.runCommand(cmd::Perform);
        ASSERT_TRUE(b.frame.view()->recording().active());
        if (c.repetitions)
            plate.sim.repetitions({800.0, 900.0, 1000.0});
        if (c.stop) {
            ASSERT_TRUE(waitFor([&] { return b.state->test.sampleCount > 300; }));
            b.clickStop();
        }
        ASSERT_TRUE(waitFor([&] { return !ends.empty() && b.shown() == c.shown; }));
        settle(300); // a tick on its way changes nothing
        EXPECT_EQ(ends, std::vector<RecordingEnd>{c.end});
        EXPECT_EQ(b.shown(), c.shown);
        EXPECT_FALSE(b.link.isOpen());
        EXPECT_EQ(b.view().testTimer, 0);
        b.frame.view()->resetView();
    }
}

// The data file holds the cell after the last sample too. Each recording, however long the one
// before it was, ends there with 0, as the first one after the start does.
TEST(ForceTest, TheCellAfterTheLastSampleIsZeroInEveryRecordingNotAReadingOfAnEarlierOne)
{
    Bench b;
    SimulatedPlate plate(b, 4.0);
    plate.sim.placeWeight(30.0);
    settle();
    struct Case
    {
        const char* seconds;
        bool stop; // ended by STOP after half a second
    };
    const Case cases[] = {{"2", false}, {"1", false}, {"10", true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.seconds) + (c.stop ? " s, stopped" : " s"));
        b.state->test.saved = true;
        answerPerform(false, c.seconds);
        b.frame.runCommand(cmd::Perform);
        if (c.stop) {
            ASSERT_TRUE(waitFor([&] { return b.state->test.sampleCount > 500; }));
            b.clickStop();
        } else {
            ASSERT_TRUE(b.waitForReport(ReportKind::CurveGraph));
        }
        TestRecord& t = b.state->test;
        ASSERT_TRUE(t.idle);
        const std::string path =
            (b.home.path() / ("trial" + std::to_string(++n) + ".t42")).string();
        ASSERT_TRUE(saveTestFile(path, b.state->subject, t).ok);
        SubjectInfo subject;
        auto loaded = std::make_unique<TestRecord>();
        ASSERT_TRUE(loadTestFile(path, TestKind::Force, subject, *loaded).ok);
        const int32_t last = loaded->sampleCount;
        ASSERT_GT(last, 500);
        EXPECT_NEAR(loaded->samples[static_cast<size_t>(last) - 1] * t.calibration.gain, 294.3,
                    5.0);
        EXPECT_EQ(loaded->samples[static_cast<size_t>(last)], 0);
        b.frame.view()->resetView();
    }
}

TEST(Stop, APowerTestOpensTheCurveGraph)
{
    Bench b;
    SimulatedPlate plate(b, 3.0);
    plate.sim.stand(70.0);
    settle();
    answerPower("20");
    b.frame.runCommand(cmd::PowerExer);
    ASSERT_EQ(b.shown(), ReportKind::PowerRunning);
    ASSERT_TRUE(waitFor([&] { return b.state->test.sampleCount > 500; }));
    b.clickStop();
    ASSERT_TRUE(b.waitForReport(ReportKind::CurveGraph, 5000));
    const TestRecord& t = b.state->test;
    EXPECT_EQ(b.frame.shownDialogBar(), bar::Curve);
    EXPECT_FALSE(b.link.isOpen());
    EXPECT_TRUE(t.idle);
    EXPECT_TRUE(t.dataPresent);
    EXPECT_EQ(t.kind, TestKind::Power);
    EXPECT_GT(t.sampleCount, 500);
    EXPECT_LT(t.sampleCount, 20000);
    EXPECT_NEAR(t.series.analysisMass, 70.0, 0.5);
}

TEST(ForceTest, APlateThatIsSilentOrBelowTheStartForceWaitsUntilStop)
{
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent port" : "empty plate");
        Bench b;
        int master = -1, slave = -1;
        std::unique_ptr<SimulatedPlate> plate;
        if (silent) {
            char name[256] = {};
            ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
            b.pointCom1At(name);
        } else {
            plate = std::make_unique<SimulatedPlate>(b, 4.0);
        }
        answerPerform(false, "2", "50");
        b.frame.runCommand(cmd::Perform);
        ASSERT_EQ(b.shown(), ReportKind::ForceRunning);
        settle(800);
        EXPECT_EQ(b.shown(), ReportKind::ForceRunning);
        EXPECT_EQ(b.run().count, 0);
        EXPECT_TRUE(b.link.isOpen());
        EXPECT_EQ(silent, b.run().received == 0);
        b.clickStop();
        EXPECT_EQ(b.shown(), ReportKind::None);
        EXPECT_FALSE(b.link.isOpen());
        EXPECT_EQ(b.state->test.sampleCount, 0);
        EXPECT_TRUE(b.state->test.idle);
        if (silent) {
            close(slave);
            close(master);
        }
    }
}

TEST(PowerTest, CancelAfterTheBodyWeightLeavesTheTestInMemoryUntouched)
{
    Bench b;
    TestRecord& t = b.state->test;
    t.kind = TestKind::Power;
    t.sampleCount = 3000;
    for (int32_t i = 0; i <= 3000; ++i)
        t.samples[static_cast<size_t>(i)] = 500 + i % 97;
    t.bodyMass = 71.5f;
    t.dataPresent = true;
    t.saved = true;
    const auto before = std::make_unique<TestRecord>(t);
    const AppSettings settings = b.state->settings;

    SimulatedPlate plate(b, 4.0);
    plate.sim.stand(90.0);
    settle();
    whenModal([&](QWidget* w) {
        type(w, ctl::weight::Time, "9");
        button(w, ctl::weight::Go)->click();
        EXPECT_TRUE(waitFor([&] { return dialog(w)->itemText(ctl::weight::BodyMass) == "Done"; }));
        EXPECT_TRUE(button(w, kIdOk)->isEnabled());
        button(w, kIdCancel)->click();
    });
    b.frame.runCommand(cmd::PowerExer);
    EXPECT_EQ(b.shown(), ReportKind::None);
    EXPECT_FALSE(b.link.isOpen());
    EXPECT_EQ(t.samples, before->samples);
    EXPECT_EQ(t.bodyMass, before->bodyMass);
    EXPECT_EQ(t.sampleCount, before->sampleCount);
    EXPECT_TRUE(t.dataPresent);
    EXPECT_EQ(b.state->settings, settings);
}

TEST(PowerTest, CancelWhileMeasuringClosesTheLink)
{
    Bench b;
    SimulatedPlate plate(b);
    whenModal([&](QWidget* w) {
        button(w, ctl::weight::Go)->click();
        EXPECT_TRUE(b.link.isOpen());
        QTest::keyClick(w, Qt::Key_Escape);
    });
    b.frame.runCommand(cmd::PowerExer);
    EXPECT_FALSE(b.link.isOpen());
    EXPECT_EQ(b.shown(), ReportKind::None);
}

TEST(PowerDialog, RecordingTimeIsOneToSixtyOneSeconds)
{
    const struct
    {
        const char* typed;
        const char* warning; // nullptr: accepted
    } cases[] = {
        {"0", "Please enter an integer between 1 and 61."},
        {"-5", "Please enter an integer between 1 and 61."},
        {"five", "Please enter an integer."},
        // The buffer holds 61 s: a longer time would end there without a word.
        {"62", "Please enter an integer between 1 and 61."},
        {"90", "Please enter an integer between 1 and 61."},
        {"61", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Bench b;
        SimulatedPlate plate(b, 4.0);
        plate.sim.stand(70.0);
        MessageBoxAnswerer answerer;
        int result = -1;
        WeightDialog dlg(*b.state, b.link, &b.frame);
        whenModal([&](QWidget* w) {
            button(w, ctl::weight::Go)->click();
            EXPECT_TRUE(
                waitFor([&] { return dialog(w)->itemText(ctl::weight::BodyMass) == "Done"; }));
            type(w, ctl::weight::Time, c.typed);
            button(w, kIdOk)->click();
            if (w->isVisible())
                button(w, kIdCancel)->click();
        });
        result = dlg.runModal();
        if (c.warning) {
            EXPECT_EQ(result, kIdCancel);
            EXPECT_EQ(answerer.texts, QStringList{c.warning});
            EXPECT_EQ(b.state->settings.powerTestTime, 5);
        } else {
            EXPECT_EQ(result, kIdOk);
            EXPECT_TRUE(answerer.texts.isEmpty());
            EXPECT_EQ(b.state->settings.powerTestTime, 61);
        }
    }
    // A time from an older configuration file still cannot run past the buffer.
    EXPECT_EQ(samplesOfSeconds(90), 90000);
    EXPECT_EQ(samplesOfSeconds(INT32_MAX), INT32_MAX);
}

TEST(Measurement, EveryFailedOpenIsAnErrorInCommunication)
{
    Bench b;
    b.pointCom1At("/nonexistent/tty");
    const auto before = std::make_unique<TestRecord>(b.state->test);
    MessageBoxAnswerer answerer;

    answerPerform(false, "2");
    b.frame.runCommand(cmd::Perform);
    EXPECT_EQ(b.shown(), ReportKind::None);
    EXPECT_EQ(b.frame.shownDialogBar(), 0);
    EXPECT_EQ(b.view().testTimer, 0);
    EXPECT_TRUE(b.state->test.idle);
    EXPECT_EQ(b.state->test.samples, before->samples);

    whenModal([&](QWidget* w) {
        button(w, ctl::weight::Go)->click();
        EXPECT_TRUE(button(w, ctl::weight::Go)->isEnabled()); // another attempt is allowed
        EXPECT_FALSE(button(w, kIdOk)->isEnabled());
        EXPECT_EQ(dialog(w)->itemText(ctl::weight::BodyMass), "Not done");
        button(w, kIdCancel)->click();
    });
    b.frame.runCommand(cmd::PowerExer);

    // The check dialog opens anyway and shows what its buffer holds.
    QString shownForce;
    whenModal([&](QWidget* w) {
        waitFor([&] { return !dialog(w)->itemText(ctl::check::Force).isEmpty(); });
        shownForce = dialog(w)->itemText(ctl::check::Force);
        button(w, kIdOk)->click();
    });
    b.frame.runCommand(cmd::Check);
    EXPECT_EQ(shownForce, "   0.0");
    EXPECT_EQ(answerer.texts, (QStringList{"Error in communication", "Error in communication",
                                           "Error in communication"}));
    EXPECT_FALSE(b.link.isOpen());
}

TEST(Check, ShowsTheSimulatedForceInKilopondsAndClosesTheLinkOnEscape)
{
    Bench b;
    SimulatedPlate plate(b, 2.0);
    plate.sim.placeWeight(20.0);
    settle();
    double shown = 0.0;
    whenModal([&](QWidget* w) {
        EXPECT_TRUE(b.link.isOpen());
        EXPECT_TRUE(waitFor([&] {
            const QString text = dialog(w)->itemText(ctl::check::Force);
            shown = text.toDouble();
            return text.size() == 6 && std::abs(shown - 20.0) < 0.3;
        })) << shown;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    b.frame.runCommand(cmd::Check);
    EXPECT_NEAR(shown, 20.0, 0.3);
    EXPECT_FALSE(b.link.isOpen());
    // The plate is free for a test right after.
    answerPerform(false, "1");
    b.frame.runCommand(cmd::Perform);
    EXPECT_EQ(b.shown(), ReportKind::ForceRunning);
    b.clickStop();
}

TEST(Check, TextIsTheForceInKilopondsInSixCharacters)
{
    EXPECT_EQ(checkForceText(200, 0.4905f), "  10.0");
    EXPECT_EQ(checkForceText(-10, 0.4905f), "  -0.5"); // below the offset
    EXPECT_EQ(checkForceText(0, 1.25f), "   0.0");
}

TEST(Stop, ClosingTheProgramDuringATestClosesTheLinkAndKeepsTheSamples)
{
    Bench b;
    SimulatedPlate plate(b, 2.0);
    plate.sim.placeWeight(30.0);
    settle();
    answerPerform(false, "10");
    b.frame.runCommand(cmd::Perform);
    ASSERT_TRUE(waitFor([&] { return b.state->test.sampleCount > 200; }));
    MessageBoxAnswerer no(QMessageBox::No);
    b.frame.close();
    EXPECT_EQ(no.texts, QStringList{QStringLiteral("Data not saved. Save?")});
    EXPECT_FALSE(b.link.isOpen());
    EXPECT_TRUE(b.state->test.idle);
    EXPECT_TRUE(b.state->test.dataPresent);
    EXPECT_EQ(b.state->test.sampleCount, b.run().count);
}

// A new test replaces the one in memory: Perform and Power exer over a test that was never
// saved ask first, as Open does; the answer No goes on.
TEST(Measurement, PerformAndPowerExerOverAnUnsavedTestAskFirst)
{
    Bench b;
    SimulatedPlate plate(b, 4.0);
    plate.sim.placeWeight(30.0);
    settle();
    TestRecord& t = b.state->test;
    t.kind = TestKind::Force;
    t.sampleCount = 1000;
    t.dataPresent = true;
    t.saved = false;
    MessageBoxAnswerer no(QMessageBox::No);
    answerPerform(false, "1");
    b.frame.runCommand(cmd::Perform);
    EXPECT_EQ(no.texts, QStringList{QStringLiteral("Data not saved. Save?")});
    ASSERT_TRUE(b.waitForReport(ReportKind::CurveGraph));
    EXPECT_EQ(t.sampleCount, 1000); // the new test's

    // The new one was never saved either.
    whenModal([&](QWidget* w) { button(w, kIdCancel)->click(); });
    b.frame.runCommand(cmd::PowerExer);
    EXPECT_EQ(no.texts, (QStringList{QStringLiteral("Data not saved. Save?"),
                                     QStringLiteral("Data not saved. Save?")}));
}

// A weighing of an empty plate is refused with a message saying so; Go weighs again.
TEST(PowerTest, AWeighingOfAnEmptyPlateIsRefused)
{
    Bench b;
    SimulatedPlate plate(b, 4.0);
    plate.sim.setEmpty();
    settle();
    MessageBoxAnswerer told;
    whenModal([&](QWidget* w) {
        button(w, ctl::weight::Go)->click();
        EXPECT_TRUE(waitFor([&] { return !told.texts.isEmpty(); }));
        EXPECT_EQ(dialog(w)->itemText(ctl::weight::BodyMass), "Not done");
        EXPECT_TRUE(dialog(w)->itemText(ctl::weight::Prompt).startsWith("The plate is empty ("));
        EXPECT_FALSE(button(w, kIdOk)->isEnabled());
        EXPECT_TRUE(button(w, ctl::weight::Go)->isEnabled());
        // Someone steps on: the next weighing is taken.
        plate.sim.stand(70.0);
        settle();
        button(w, ctl::weight::Go)->click();
        EXPECT_TRUE(waitFor([&] { return dialog(w)->itemText(ctl::weight::BodyMass) == "Done"; }));
        EXPECT_TRUE(button(w, kIdOk)->isEnabled());
        button(w, kIdCancel)->click();
    });
    b.frame.runCommand(cmd::PowerExer);
    ASSERT_EQ(told.texts.size(), 1);
    EXPECT_TRUE(told.texts[0].startsWith(QStringLiteral("The plate is empty (")));
    EXPECT_TRUE(told.texts[0].endsWith(
        QStringLiteral("kg): nobody was weighed. Stand on the plate, then click Go again.")))
        << told.texts[0].toStdString();
    EXPECT_EQ(b.shown(), ReportKind::None);
}
