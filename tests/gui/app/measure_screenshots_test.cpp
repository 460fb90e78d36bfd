// Pictures of the running tests and of the views they end in, for a person to look at. Runs
// only under a real X server with TENSA42_SHOT_DIR set (scripts/screenshots.sh).

#include "core/acquisition/device_link.h"
#include "core/acquisition/port_map.h"
#include "core/acquisition/sample_decoder.h"
#include "core/sim/plate_simulator.h"
#include "gui/app/main_view.h"
#include "gui/app/main_window.h"
#include "gui/features/plate_sim_window.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/dialog.h"
#include "gui/toolkit/dialog_bar.h"
#include "modal_helpers.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Saves a picture of the whole screen, not of one window, so dialogs and the simulator window
// appear in it too.
void shoot(const QString& name)
{
    // The condition is never true, so this is a plain delay of 500 ms that gives the windows time
    // to paint. The same idiom serves as a pause further down.
    waitUntil([] { return false; }, 500);
    const QString dir = qEnvironmentVariable("TENSA42_SHOT_DIR");
    // execute() waits for the tool to finish, so the screen is not changed by the test while the
    // picture is taken.
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 dir + "/" + name + ".png"});
}

// The cast is unchecked: pass only a widget known to be a TemplateDialog.
TemplateDialog* dialog(QWidget* w)
{
    return static_cast<TemplateDialog*>(w);
}

} // namespace

TEST(Screenshots, RunningTestsAndTheirEndViews)
{
    // Both conditions are needed: a folder to write to, and the xcb platform, because the capture
    // tool reads the X root window and would see nothing of an offscreen run.
    if (qEnvironmentVariableIsEmpty("TENSA42_SHOT_DIR") ||
        QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "set TENSA42_SHOT_DIR and run under xvfb-run with QT_QPA_PLATFORM=xcb";

    auto state = std::make_unique<AppState>();
    state->calibration = {103.0f, 1.25f};
    AppPaths paths;
    SampleDecoder decoder(state->test, state->calibration);
    DeviceLink link(decoder);
    MainWindow frame(*state, paths, link);
    frame.resize(frame.sizeHint());
    frame.move(40, 40);
    frame.show();
    PlateSimulator sim;
    ASSERT_TRUE(sim.start());
    PortMap ports;
    ASSERT_TRUE(ports.assign("COM1=" + sim.devicePath()));
    // Set before the first command that measures, so that each run reaches the simulator.
    link.setPortMap(ports);
    PlateSimulatorWindow simWindow(sim, nullptr);
    // Placed 20 pixels to the right of the main window so that neither covers the other in the
    // pictures.
    simWindow.move(40 + frame.width() + 20, 40);
    simWindow.show();
    MainView* view = frame.view();
    // Up to 30 seconds for a test to end by itself and bring up its report; false if it does not.
    auto waitFor = [&](ReportKind kind) {
        return waitUntil([&] { return view->reportKind() == kind; }, 30000);
    };
    // Runs the Perform dialog with the given choice: mode 1 counts repetitions, any other mode is
    // timed.
    auto perform = [&](int mode, const char* value) {
        // The handler must be registered before the command runs, because the modal dialog holds
        // runCommand until it is closed. Mode and value are captured by copy.
        whenModal([=](QWidget* w) {
            dialog(w)
                ->itemAs<QAbstractButton>(mode == 1 ? ctl::perform::Repetitions
                                                    : ctl::perform::Time)
                ->click();
            dialog(w)->itemAs<QLineEdit>(ctl::perform::TestValue)->setText(value);
            shoot(mode == 1 ? QStringLiteral("perform_dialog_repetitions")
                            : QStringLiteral("perform_dialog"));
            dialog(w)->itemAs<QAbstractButton>(kIdOk)->click();
        });
        frame.runCommand(cmd::Perform);
    };

    // Each test follows one never saved: not saved now.
    MessageBoxAnswerer no(QMessageBox::No);
    // Timed force test: two presses with peaks to label.
    sim.repetitions({900.0, 1500.0, 1200.0});
    perform(0, "5");
    // Waiting for samples rather than for time puts enough of the curve into the picture.
    waitUntil([&] { return state->test.sampleCount > 3500; }, 10000);
    shoot(QStringLiteral("force_test_running"));
    ASSERT_TRUE(waitFor(ReportKind::CurveGraph));
    shoot(QStringLiteral("force_test_curve_graph"));

    // Repetition test.
    perform(1, "3");
    // The presses start only after the dialog has closed, so that the running test sees all three
    // from the first.
    sim.repetitions({800.0, 1000.0, 1200.0});
    // Two of three repetitions shown means the test is still running; once the third is counted
    // the end view would replace it.
    waitUntil([&] { return view->display().shownRepetitions == 2; }, 10000);
    waitUntil([] { return false; }, 700); // the third press rises
    shoot(QStringLiteral("repetition_test_running"));
    ASSERT_TRUE(waitFor(ReportKind::BarGraph));
    shoot(QStringLiteral("repetition_test_bar_graph"));

    // Power test: the dialog while measuring, the running test, the end view.
    sim.stand(75.0);
    waitUntil([] { return false; }, 500);
    whenModal([&](QWidget* w) {
        dialog(w)->itemAs<QAbstractButton>(ctl::weight::Go)->click();
        waitUntil([] { return false; }, 800);
        shoot(QStringLiteral("power_dialog_measuring"));
        // OK is clicked only after the field reads "Done", so the measurement is complete when the
        // dialog closes.
        waitUntil([&] { return dialog(w)->itemText(ctl::weight::BodyMass) == "Done"; });
        shoot(QStringLiteral("power_dialog_done"));
        dialog(w)->itemAs<QAbstractButton>(kIdOk)->click();
    });
    frame.runCommand(cmd::PowerExer);
    // A short pause between the dialog and the jump, so that the power test begins with quiet
    // standing.
    waitUntil([] { return false; }, 300);
    sim.countermovementJump(0.30);
    waitUntil([&] { return state->test.sampleCount > 2500; }, 10000);
    shoot(QStringLiteral("power_test_running"));
    ASSERT_TRUE(waitFor(ReportKind::CurveGraph));
    shoot(QStringLiteral("power_test_curve_graph"));

    // The live check.
    sim.placeWeight(20.0);
    // The check dialog is modal as well: the handler takes its picture after 600 ms and then
    // closes it, which lets the command below return.
    whenModal([&](QWidget* w) {
        waitUntil([] { return false; }, 600);
        shoot(QStringLiteral("check_dialog"));
        dialog(w)->itemAs<QAbstractButton>(kIdOk)->click();
    });
    frame.runCommand(cmd::Check);
}
