// The calibration dialog against the simulated plate, and against a plate that sends nothing.

#include "../app/modal_helpers.h"
#include "core/acquisition/device_link.h"
#include "core/acquisition/port_map.h"
#include "core/acquisition/sample_decoder.h"
#include "gui/app/main_window.h"
#include "core/measurement/configuration.h"
#include "gui/dialogs/calibration_dialog.h"
#include "gui/resources/resource_ids.h"
#include "core/sim/plate_simulator.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <pty.h>
#include <unistd.h>

namespace {

struct Bench
{
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    SampleDecoder decoder{state->test, state->calibration};
    DeviceLink link{decoder};

    void pointCom1At(const std::string& device)
    {
        PortMap ports;
        ASSERT_TRUE(ports.assign("COM1=" + device));
        link.setPortMap(ports);
    }
};

QAbstractButton* button(QWidget* dlg, int id)
{
    return static_cast<TemplateDialog*>(dlg)->itemAs<QAbstractButton>(id);
}

QString text(QWidget* dlg, int id)
{
    return static_cast<TemplateDialog*>(dlg)->itemText(id);
}

bool waitForStatus(QWidget* dlg, int id, const QString& status)
{
    return waitUntil([&] { return text(dlg, id) == status; });
}

// Lets the simulated load settle before a measurement starts.
void settle()
{
    waitUntil([] { return false; }, 300);
}

} // namespace

TEST(CalibDlg, ResultTextsSayTheValueAndTheChange)
{
    EXPECT_EQ(offsetChangeText(101.34f, 100.0f), "Offset: 101.3 counts (was 100.0, change +1.3)");
    EXPECT_EQ(offsetChangeText(98.0f, 100.0f), "Offset: 98.0 counts (was 100.0, change -2.0)");
    EXPECT_EQ(gainChangeText(1.0021f, 1.0f), "Gain: 1.0021 N/count (was 1.0000, change +0.21 %)");
    EXPECT_EQ(gainChangeText(0.5f, 0.0f), "Gain: 0.5000 N/count (was 0.0000, change new)");
}

TEST(CalibDlg, MeasuresTheSimulatedPlatesOffsetAndGain)
{
    Bench b;
    PlateSimulator sim;
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    b.pointCom1At(sim.devicePath());
    const PlateElectronics truth;

    CalibrationDialog dlg(*b.state, b.link);
    bool okAtStart = true;
    QString offsetStatus, weightStatus, offsetResult, gainResult;
    whenModal([&](QWidget* w) {
        okAtStart = button(w, kIdOk)->isEnabled();
        EXPECT_EQ(text(w, ctl::calib::OffsetResult), "");
        EXPECT_EQ(text(w, ctl::calib::Offset), "Not done");
        EXPECT_EQ(text(w, ctl::calib::Weight), "25");
        button(w, ctl::calib::OffsetGo)->click();
        EXPECT_EQ(text(w, ctl::calib::Offset), "In progress");
        EXPECT_TRUE(waitForStatus(w, ctl::calib::Offset, "Done"));
        // The measured offset and its change, before OK puts it in force.
        offsetResult = text(w, ctl::calib::OffsetResult);
        EXPECT_FALSE(button(w, ctl::calib::OffsetGo)->isEnabled());
        EXPECT_TRUE(button(w, kIdOk)->isEnabled());
        EXPECT_FALSE(b.link.isOpen());

        sim.placeWeight(20.0);
        settle();
        static_cast<TemplateDialog*>(w)->itemAs<QLineEdit>(ctl::calib::Weight)->setText("20");
        button(w, ctl::calib::WeightGo)->click();
        EXPECT_FALSE(button(w, ctl::calib::WeightGo)->isEnabled());
        EXPECT_TRUE(waitForStatus(w, ctl::calib::Gain, "Done"));
        gainResult = text(w, ctl::calib::GainResult);
        offsetStatus = text(w, ctl::calib::Offset);
        weightStatus = text(w, ctl::calib::Gain);
        button(w, kIdOk)->click();
    });
    EXPECT_EQ(dlg.runModal(), kIdOk);
    EXPECT_FALSE(okAtStart);
    EXPECT_EQ(dlg.measureState(), 1);
    EXPECT_NEAR(b.state->calibration.offset, truth.offset, 1.0);
    EXPECT_NEAR(b.state->calibration.gain, truth.newtonsPerCount, 0.02);
    EXPECT_EQ(offsetResult, offsetChangeText(b.state->calibration.offset, 100.0f));
    EXPECT_EQ(gainResult, gainChangeText(b.state->calibration.gain, 1.0f));
    EXPECT_FALSE(b.link.isOpen());
}

TEST(CalibDlg, CancelAfterTheOffsetKeepsTheOffsetAndTheGain)
{
    Bench b;
    PlateSimulator sim;
    ASSERT_TRUE(sim.start());
    b.pointCom1At(sim.devicePath());
    b.state->calibration.gain = 0.5f;

    CalibrationDialog dlg(*b.state, b.link);
    whenModal([&](QWidget* w) {
        button(w, ctl::calib::OffsetGo)->click();
        EXPECT_TRUE(waitForStatus(w, ctl::calib::Offset, "Done"));
        sim.placeWeight(25.0);
        settle();
        button(w, ctl::calib::WeightGo)->click();
        // Cancel while the weight is being measured: the link closes, the gain stays.
        button(w, kIdCancel)->click();
    });
    EXPECT_EQ(dlg.runModal(), kIdCancel);
    EXPECT_NEAR(b.state->calibration.offset, PlateElectronics{}.offset, 1.0);
    EXPECT_FLOAT_EQ(b.state->calibration.gain, 0.5f);
    EXPECT_FALSE(b.link.isOpen());
}

TEST(CalibDlg, ASilentPlateTimesOutAndAnInvalidWeightStartsNothing)
{
    // A port that stays silent: a pseudo-terminal nobody writes to.
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    Bench b;
    b.pointCom1At(name);
    const Calibration before = b.state->calibration;

    CalibrationDialog dlg(*b.state, b.link);
    MessageBoxAnswerer answerer;
    whenModal([&](QWidget* w) {
        static_cast<TemplateDialog*>(w)->itemAs<QLineEdit>(ctl::calib::Weight)->setText("250");
        button(w, ctl::calib::WeightGo)->click();
        EXPECT_EQ(text(w, ctl::calib::Gain), "Not done");
        EXPECT_FALSE(b.link.isOpen());

        button(w, ctl::calib::OffsetGo)->click();
        EXPECT_TRUE(b.link.isOpen());
        EXPECT_TRUE(waitForStatus(w, ctl::calib::Offset, "Error"));
        EXPECT_FALSE(b.link.isOpen());
        EXPECT_TRUE(button(w, ctl::calib::OffsetGo)->isEnabled()); // another attempt is allowed
        EXPECT_FALSE(button(w, kIdOk)->isEnabled());
        button(w, kIdCancel)->click();
    });
    EXPECT_EQ(dlg.runModal(), kIdCancel);
    EXPECT_EQ(answerer.texts, QStringList{"Please enter a number between -200 and 200."});
    EXPECT_EQ(b.state->calibration, before);
    close(slave);
    close(master);
}

TEST(CalibDlg, NoPlateAtAllIsAnErrorInCommunication)
{
    Bench b;
    b.pointCom1At("/nonexistent/tty");
    CalibrationDialog dlg(*b.state, b.link);
    MessageBoxAnswerer answerer;
    whenModal([&](QWidget* w) {
        button(w, ctl::calib::OffsetGo)->click();
        EXPECT_EQ(text(w, ctl::calib::Offset), "Not done");
        button(w, kIdCancel)->click();
    });
    EXPECT_EQ(dlg.runModal(), kIdCancel);
    EXPECT_EQ(answerer.texts, QStringList{"Error in communication"});
}

TEST(CalibrationCommand, OkWritesTheConfigurationFile)
{
    QTemporaryDir home;
    Bench b;
    PlateSimulator sim;
    ASSERT_TRUE(sim.start());
    b.pointCom1At(sim.devicePath());
    AppPaths paths = pathsForHome(home.path());
    MainWindow frame(*b.state, paths, b.link);
    whenModal([&](QWidget* w) {
        button(w, ctl::calib::OffsetGo)->click();
        EXPECT_TRUE(waitForStatus(w, ctl::calib::Offset, "Done"));
        button(w, kIdOk)->click();
    });
    frame.runCommand(cmd::Calibration);
    AppSettings settings;
    Calibration stored;
    const ConfigLoadResult loaded =
        loadConfiguration(paths.configPath.toStdString(), settings, stored);
    EXPECT_TRUE(loaded.ok);
    EXPECT_FLOAT_EQ(stored.offset, b.state->calibration.offset);
    EXPECT_NEAR(stored.offset, PlateElectronics{}.offset, 1.0);
    EXPECT_FLOAT_EQ(stored.gain, 1.0f);
}
