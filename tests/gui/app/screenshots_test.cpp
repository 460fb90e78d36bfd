// Pictures of the main window and of every dialog for a person to look at. Runs only when
// TENSA42_SHOT_DIR names a folder and a real X server is there (xvfb-run with a window
// manager); skipped otherwise.

#include "core/acquisition/device_link.h"
#include "core/acquisition/port_map.h"
#include "core/acquisition/sample_decoder.h"
#include "gui/dialogs/about_dialog.h"
#include "gui/dialogs/communication_dialog.h"
#include "gui/app/main_window.h"
#include "gui/resources/menus.h"
#include "gui/dialogs/subject_dialog.h"
#include "gui/dialogs/y_axes_dialog.h"
#include "gui/dialogs/calibration_dialog.h"
#include "modal_helpers.h"
#include "gui/toolkit/command_table.h"
#include "core/sim/plate_simulator.h"
#include "gui/features/plate_sim_window.h"
#include "core/sim/simulated_test.h"
#include "gui/toolkit/dialog_bar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

namespace {

void shoot(const QString& name)
{
    waitUntil([] { return false; }, 700);
    const QString dir = qEnvironmentVariable("TENSA42_SHOT_DIR");
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 dir + "/" + name + ".png"});
}

} // namespace

TEST(Screenshots, MainWindowAndDialogs)
{
    if (qEnvironmentVariableIsEmpty("TENSA42_SHOT_DIR") ||
        QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "set TENSA42_SHOT_DIR and run under xvfb-run with QT_QPA_PLATFORM=xcb";

    auto state = std::make_unique<AppState>();
    AppPaths paths;
    SampleDecoder decoder(state->test, state->calibration);
    DeviceLink link(decoder);
    MainWindow frame(*state, paths, link);
    frame.resize(frame.sizeHint());
    frame.move(40, 40);
    frame.show();
    PlateSimulator sim;
    ASSERT_TRUE(sim.start());
    PlateSimulatorWindow simWindow(sim, &frame);
    simWindow.move(40 + frame.width() + 20, 40);
    simWindow.show();
    shoot(QStringLiteral("main_window"));

    state->test.dataPresent = true;
    state->test.kind = TestKind::Power;
    frame.runCommand(cmd::CurveGraph);
    shoot(QStringLiteral("main_window_curve_bar"));
    frame.runCommand(cmd::Digital);
    shoot(QStringLiteral("main_window_interval_bar"));
    // The jump analysis of a drop jump (a force test) and its phases on the curve graph.
    {
        SimulatedTestOptions options;
        options.kind = TestKind::Force;
        options.settle = 100;
        options.limit = 3000;
        SimulatedTest drop = simulateTest(
            {Activity::dropJump(0.4, 200, 0.3), Activity::stand(75.0, 2.0)}, options);
        drop.test->idle = true;
        drop.test->dataPresent = true;
        state->test = *drop.test;
        frame.runCommand(cmd::ResetView);
        frame.runCommand(cmd::JumpAnalysis);
        if (auto* combo = frame.dialogBar()->itemAs<QComboBox>(bar::IntervalCombo)) {
            combo->setCurrentIndex(2);
            emit combo->activated(2);
        }
        shoot(QStringLiteral("main_window_jump_analysis"));
        frame.runCommand(cmd::CurveGraph);
        shoot(QStringLiteral("main_window_drop_phases"));
    }
    frame.runCommand(cmd::ResetView);
    frame.showDialogBar(bar::Stop);
    state->test.idle = false;
    frame.commands()->refresh();
    shoot(QStringLiteral("main_window_running"));
    state->test.idle = true;
    frame.hideDialogBar();

    auto show = [&](TemplateDialog& dlg, const char* name) {
        whenModal([&dlg, name](QWidget*) {
            shoot(QString::fromLatin1(name));
            dlg.endDialog(kIdCancel);
        });
        dlg.runModal();
    };
    SubjectDialog subject(state->subject, &frame);
    show(subject, "subject_dlg");
    CommunicationDialog comm(state->settings, &frame);
    show(comm, "setup_dlg");
    YAxesDialog yaxes(state->settings, &frame);
    show(yaxes, "graph_setup_dlg");
    AboutDialog about(&frame);
    show(about, "about_dlg");
    CalibrationDialog calib(*state, link, &frame);
    show(calib, "calibration_dlg");

    // The calibration dialog after both measurements on the simulated plate.
    PortMap ports;
    ASSERT_TRUE(ports.assign("COM1=" + sim.devicePath()));
    link.setPortMap(ports);
    CalibrationDialog measured(*state, link, &frame);
    whenModal([&](QWidget* w) {
        auto* dlg = static_cast<TemplateDialog*>(w);
        dlg->itemAs<QAbstractButton>(ctl::calib::OffsetGo)->click();
        waitUntil([&] { return dlg->itemText(ctl::calib::Offset) == "Done"; });
        sim.placeWeight(25.0);
        waitUntil([] { return false; }, 300);
        dlg->itemAs<QAbstractButton>(ctl::calib::WeightGo)->click();
        waitUntil([&] { return dlg->itemText(ctl::calib::Gain) == "Done"; });
        shoot(QStringLiteral("calibration_dlg_done"));
        dlg->endDialog(kIdCancel);
    });
    measured.runModal();
}
