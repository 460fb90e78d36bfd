#pragma once

// The main window on a temporary home with the simulated plate on COM1, and the helpers that
// fill the test dialogs, shared by the widget tests of the measurements.

#include "../app/modal_helpers.h"
#include "core/acquisition/device_link.h"
#include "core/acquisition/port_map.h"
#include "core/acquisition/sample_decoder.h"
#include "gui/app/main_window.h"
#include "gui/features/program_store.h"
#include "gui/app/main_view.h"
#include "gui/dialogs/weight_dialog.h"
#include "gui/toolkit/command_table.h"
#include "gui/toolkit/dialog.h"
#include "gui/toolkit/dialog_bar.h"
#include "gui/resources/resource_ids.h"
#include "core/sim/plate_simulator.h"
#include "temp_dir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// The simulated plate's electronics, so that forces come out as the simulator made them.
inline constexpr Calibration kTrueCalibration{103.0f, 1.25f};

// Waits for what other threads do without spinning: on a busy machine a spinning test thread
// would starve the plate's and the reader's threads it waits for.
inline bool waitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

inline SimulatorOptions atPace(double pace)
{
    SimulatorOptions options;
    options.pace = pace;
    return options;
}

struct Bench
{
    TempDir home;
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    SampleDecoder decoder{state->test, state->calibration};
    DeviceLink link{decoder};
    AppPaths paths = pathsForHome(QString::fromStdString(home.path()));
    // The home's database as the program opens it: saves reach it through its worker.
    std::unique_ptr<ProgramStore> store = openProgramStore(paths.programDirectory);
    MainWindow frame{*state, paths, link, *store};

    Bench() { state->calibration = kTrueCalibration; }

    void pointCom1At(const std::string& device)
    {
        PortMap ports;
        ASSERT_TRUE(ports.assign("COM1=" + device));
        link.setPortMap(ports);
    }
    ViewState& view() { return frame.view()->display(); }
    ReportKind shown() { return frame.view()->reportKind(); }
    const AcqRun& run() { return state->testRun; }
    bool waitForReport(ReportKind kind, int ms = 20000)
    {
        return waitFor([&] { return shown() == kind; }, ms);
    }
    void clickStop()
    {
        ASSERT_NE(frame.dialogBar(), nullptr);
        auto* stop = frame.dialogBar()->itemAs<QAbstractButton>(bar::StopButton);
        ASSERT_NE(stop, nullptr);
        stop->click();
    }
    bool enabled(int id)
    {
        frame.commands()->refresh();
        return frame.commands()->action(id)->isEnabled();
    }
};

struct SimulatedPlate
{
    PlateSimulator sim;
    explicit SimulatedPlate(Bench& b, double pace = 1.0) : SimulatedPlate(b, atPace(pace)) {}
    SimulatedPlate(Bench& b, const SimulatorOptions& options) : sim(options)
    {
        std::string error;
        EXPECT_TRUE(sim.start(&error)) << error;
        b.pointCom1At(sim.devicePath());
    }
};

inline TemplateDialog* dialog(QWidget* w)
{
    return static_cast<TemplateDialog*>(w);
}

inline QAbstractButton* button(QWidget* w, int id)
{
    return dialog(w)->itemAs<QAbstractButton>(id);
}

inline void type(QWidget* w, int id, const QString& text)
{
    dialog(w)->itemAs<QLineEdit>(id)->setText(text);
}

// Lets what was put on the simulated plate settle.
inline void settle(int ms = 400)
{
    waitFor([] { return false; }, ms);
}

// Fills the Perform dialog and confirms it.
inline void answerPerform(bool repetitions, const QString& value, const QString& startForce = "20")
{
    whenModal([=](QWidget* w) {
        button(w, repetitions ? ctl::perform::Repetitions : ctl::perform::Time)->click();
        type(w, ctl::perform::TestValue, value);
        type(w, ctl::perform::StartForce, startForce);
        button(w, kIdOk)->click();
    });
}

// Fills the power dialog, measures the body weight and confirms it.
inline void answerPower(const QString& seconds, bool* measured = nullptr)
{
    whenModal([=](QWidget* w) {
        EXPECT_FALSE(button(w, kIdOk)->isEnabled());
        type(w, ctl::weight::Time, seconds);
        type(w, ctl::weight::StartForce, "20");
        button(w, ctl::weight::Go)->click();
        EXPECT_EQ(dialog(w)->itemText(ctl::weight::BodyMass), "In progress");
        EXPECT_FALSE(button(w, ctl::weight::Go)->isEnabled());
        const bool done =
            waitFor([&] { return dialog(w)->itemText(ctl::weight::BodyMass) == "Done"; });
        if (measured)
            *measured = done;
        // The measured mass is shown before the test starts.
        const QString prompt = dialog(w)->itemText(ctl::weight::Prompt);
        EXPECT_TRUE(prompt.startsWith(QStringLiteral("Body mass: ")) &&
                    prompt.endsWith(QStringLiteral(" kg\nPress OK to start test")))
            << prompt.toStdString();
        button(w, kIdOk)->click();
    });
}
