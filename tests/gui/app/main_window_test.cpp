// The main window: commands enabled by the test state, the dialog bar, the report states.

#include "core/acquisition/device_link.h"
#include "core/acquisition/port_map.h"
#include "core/acquisition/sample_decoder.h"
#include "core/measurement/recording.h"
#include "core/sim/plate_simulator.h"
#include "gui/app/command_enabling.h"
#include "gui/app/main_view.h"
#include "gui/app/main_window.h"
#include "gui/resources/menus.h"
#include "gui/toolkit/command_table.h"
#include "gui/toolkit/dialog_bar.h"

#include "modal_helpers.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

enum class TestState
{
    Start,
    Running,
    ForceWithRepetitions,
    ForceInTime,
    Power
};

void setState(TestRecord& t, TestState s)
{
    t.idle = true;
    t.dataPresent = false;
    t.kind = TestKind::Force;
    t.repetitions.count = 0;
    switch (s) {
    case TestState::Start:
        break;
    case TestState::Running:
        t.idle = false;
        break;
    case TestState::ForceWithRepetitions:
        t.dataPresent = true;
        t.repetitions.count = 3;
        break;
    case TestState::ForceInTime:
        t.dataPresent = true;
        break;
    case TestState::Power:
        t.dataPresent = true;
        t.kind = TestKind::Power;
        break;
    }
}

struct Fixture
{
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    AppPaths paths;
    SampleDecoder decoder{state->test, state->calibration};
    DeviceLink link{decoder};
    MainWindow frame{*state, paths, link};
};

const std::vector<int> kIdleGroup{cmd::SubjectInfo, cmd::About, cmd::Calibration, cmd::OpenForce,
                                  cmd::OpenPower,   cmd::Save,  cmd::Print,       cmd::Perform,
                                  cmd::PowerExer,   cmd::Check, cmd::Setup,       cmd::GraphSetup};
const std::vector<int> kAlways{cmd::PrintPreview, cmd::PrintSetup, cmd::Exit};

} // namespace

TEST(CommandEnabling, FollowsTheTestStateInMenuAndToolbar)
{
    Fixture f;
    // Expected state of the report commands per test state.
    struct Row
    {
        TestState state;
        bool digital, curve, bars, digitalRep, summary, hcalcul;
    };
    const Row rows[] = {
        {TestState::Start, false, false, false, false, false, false},
        {TestState::Running, false, false, false, false, false, false},
        {TestState::ForceWithRepetitions, true, true, true, true, false, false},
        {TestState::ForceInTime, true, true, false, false, false, false},
        {TestState::Power, true, true, false, false, true, true},
    };
    for (const Row& r : rows) {
        setState(f.state->test, r.state);
        f.frame.commands()->refresh();
        auto enabled = [&](int id) { return f.frame.commands()->action(id)->isEnabled(); };
        const bool idle = r.state != TestState::Running;
        for (int id : kIdleGroup)
            EXPECT_EQ(enabled(id), idle) << id;
        for (int id : kAlways)
            EXPECT_TRUE(enabled(id)) << id;
        EXPECT_EQ(enabled(cmd::Digital), r.digital);
        EXPECT_EQ(enabled(cmd::CurveGraph), r.curve);
        EXPECT_EQ(enabled(cmd::BarGraph), r.bars);
        EXPECT_EQ(enabled(cmd::DigitalRepetition), r.digitalRep);
        EXPECT_EQ(enabled(cmd::Summary), r.summary);
        EXPECT_EQ(enabled(cmd::HCalcul), r.hcalcul);
    }
    // A power test with repetitions left over still offers no bar graph.
    setState(f.state->test, TestState::Power);
    f.state->test.repetitions.count = 2;
    EXPECT_FALSE(commandEnabled(cmd::BarGraph, f.state->test));
    EXPECT_TRUE(commandEnabled(cmd::DigitalRepetition, f.state->test));
}

TEST(MainFrame, MenuToolbarAndStatusBarAsTheResourcesSay)
{
    Fixture f;
    QStringList menus;
    for (QAction* a : f.frame.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "Subject", "Exercise", "Report", "Setup",
                                  "Calibration", "About"}));
    QAction* open = f.frame.commands()->action(cmd::OpenForce);
    EXPECT_EQ(open->text(), "&Open Force");
    EXPECT_EQ(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(open->statusTip(), "Open an tensa42 file");
    EXPECT_EQ(open->toolTip(), "Open Force");
    EXPECT_EQ(f.frame.commands()->action(cmd::Print)->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+P")));
    EXPECT_FALSE(open->icon().isNull());
    auto* toolbar = f.frame.findChild<QToolBar*>(QStringLiteral("toolbar"));
    ASSERT_NE(toolbar, nullptr);
    int buttons = 0;
    for (QAction* a : toolbar->actions())
        if (!a->isSeparator())
            ++buttons;
    EXPECT_EQ(buttons, 17); // Athletes beside Subject Info
    EXPECT_EQ(f.frame.statusBar()->currentMessage(), "Ready");
}

TEST(MainFrame, F10AndTheArrowsReachEveryMenu)
{
    Fixture f;
    f.frame.show();
    f.frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.frame));
    QTest::keyClick(&f.frame, Qt::Key_F10);
    QStringList opened;
    for (int i = 0; i < 8; ++i) {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr) << i;
        opened << popup->title();
        QTest::keyClick(popup, Qt::Key_Right);
    }
    EXPECT_EQ(opened, (QStringList{"&File", "&Edit", "Subject", "Exercise", "Report", "Setup",
                                   "Calibration", "About"}));
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

TEST(MainFrame, DialogBarsAreRebuiltAtEverySwitch)
{
    Fixture f;
    EXPECT_EQ(f.frame.showDialogBar(bar::Interval), 0);
    f.frame.fillBarCombo(bar::IntervalCombo, 0, {"Time (ms) 1", "Time (ms) 2", "Time (ms) 3"});
    EXPECT_EQ(f.frame.getBarComboSelection(bar::IntervalCombo), 0);
    f.frame.dialogBar()->itemAs<QComboBox>(bar::IntervalCombo)->setCurrentIndex(2);
    EXPECT_EQ(f.frame.getBarComboSelection(bar::IntervalCombo), 2);
    f.frame.hideDialogBar();
    EXPECT_EQ(f.frame.dialogBar(), nullptr);
    EXPECT_EQ(f.frame.getBarComboSelection(bar::IntervalCombo), -1);
    EXPECT_EQ(f.frame.showDialogBar(12345), -1);

    // The curve bar of a force test hides the quantity choices; a power test gets them back.
    setState(f.state->test, TestState::ForceInTime);
    f.frame.runCommand(cmd::CurveGraph);
    ASSERT_NE(f.frame.dialogBar(), nullptr);
    EXPECT_TRUE(f.frame.dialogBar()->item(bar::Y1Combo)->isHidden());
    EXPECT_EQ(f.frame.dialogBar()->itemText(bar::GInterval), "10");
    f.frame.runCommand(cmd::ResetView);
    setState(f.state->test, TestState::Power);
    f.state->settings.y2Quantity = 4;
    f.frame.runCommand(cmd::CurveGraph);
    EXPECT_FALSE(f.frame.dialogBar()->item(bar::Y1Combo)->isHidden());
    EXPECT_EQ(f.frame.getBarComboSelection(bar::Y2Combo), 4);
    EXPECT_EQ(f.frame.getBarComboSelection(bar::Y1Combo), 0);
}

TEST(MainView, ReportStatesAndTheirBars)
{
    Fixture f;
    MainView* view = f.frame.view();
    setState(f.state->test, TestState::ForceWithRepetitions);
    EXPECT_EQ(view->reportKind(), ReportKind::None);

    f.frame.runCommand(cmd::BarGraph);
    EXPECT_EQ(view->reportKind(), ReportKind::BarGraph);
    ASSERT_NE(f.frame.dialogBar(), nullptr);
    EXPECT_EQ(f.frame.dialogBar()->templateId(), bar::BarGraph);

    f.frame.runCommand(cmd::Digital);
    EXPECT_EQ(view->reportKind(), ReportKind::Digital);
    DialogBar* digitalBar = f.frame.dialogBar();
    ASSERT_NE(digitalBar, nullptr);
    EXPECT_EQ(digitalBar->templateId(), bar::Interval);
    // Choosing the report that is shown does nothing, so the bar is the same one.
    f.frame.runCommand(cmd::Digital);
    EXPECT_EQ(f.frame.dialogBar(), digitalBar);

    f.frame.runCommand(cmd::CurveGraph);
    EXPECT_EQ(view->reportKind(), ReportKind::CurveGraph);
    EXPECT_EQ(f.frame.dialogBar()->templateId(), bar::Curve);

    // Summary belongs to power tests: disabled here, so nothing happens.
    f.frame.runCommand(cmd::Summary);
    EXPECT_EQ(view->reportKind(), ReportKind::CurveGraph);

    view->display().cursorLeft = 100;
    view->display().cursorRight = 200;
    f.frame.runCommand(cmd::ResetView);
    EXPECT_EQ(view->reportKind(), ReportKind::None);
    EXPECT_EQ(f.frame.dialogBar(), nullptr);
    EXPECT_EQ(view->display().cursorLeft, 0);
    EXPECT_EQ(view->display().cursorRight, 0);

    setState(f.state->test, TestState::Power);
    f.frame.runCommand(cmd::Summary);
    EXPECT_EQ(view->reportKind(), ReportKind::Summary);
    EXPECT_EQ(f.frame.dialogBar(), nullptr);
}

TEST(MainFrame, ClosingDuringATestEndsTheRunAndClosesTheLink)
{
    Fixture f;
    PlateSimulator sim;
    ASSERT_TRUE(sim.start());
    PortMap ports;
    ASSERT_TRUE(ports.assign("COM1=" + sim.devicePath()));
    f.link.setPortMap(ports);
    AcqRun& run = f.state->testRun;
    TestStart start;
    start.limit = 60000;
    start.waitForStart = false;
    ASSERT_TRUE(f.frame.view()->recording().start(start, start.limit, RecordingOwner::Measurement));
    f.frame.show();
    MessageBoxAnswerer no(QMessageBox::No);
    f.frame.close();
    EXPECT_FALSE(f.link.isOpen());
    EXPECT_EQ(run.done, 1);
    EXPECT_EQ(f.state->test.idle, true);
    EXPECT_EQ(f.frame.view()->display().testTimer, 0);
}

TEST(Paths, AHomeDirectoryHoldsTheConfigurationAndTheData)
{
    const AppPaths p = computePaths(QStringLiteral("/opt/tensa42/bin"), QStringLiteral("/tmp/h/"));
    EXPECT_EQ(p.programDirectory, "/tmp/h");
    EXPECT_EQ(p.configPath, "/tmp/h/tensa42.cfg");
    EXPECT_EQ(p.dataDirectory, "/tmp/h/DATA");
    EXPECT_TRUE(p.currentDataPath.isEmpty());
}

TEST(MainView, DrawsIntoItsCanvasAndTicksPostTheTimerCommands)
{
    Fixture f;
    f.frame.resize(f.frame.sizeHint());
    f.frame.show();
    MainView* view = f.frame.view();
    ASSERT_FALSE(view->canvas().isNull());
    view->drawOnCanvas([](DrawSurface& s) {
        s.selectPen(kRed);
        s.moveTo(10, 10);
        s.lineTo(100, 10);
    });
    EXPECT_EQ(view->canvas().pixelColor(50, 10), QColor(Qt::red));
    EXPECT_EQ(view->grab().toImage().pixelColor(50, 10), QColor(Qt::red));
    // A full repaint runs the drawing dispatch on a white canvas again.
    view->invalidate();
    EXPECT_EQ(view->canvas().pixelColor(50, 10), QColor(Qt::white));

    view->startTestTimer(1);
    EXPECT_EQ(view->display().testTimer, 1);
    view->killTestTimer();
    EXPECT_EQ(view->display().testTimer, 0);
}

TEST(Paths, AnInstalledProgramKeepsItsFilesPerUser)
{
    EXPECT_TRUE(isSystemLocation(QStringLiteral("/usr/local/bin")));
    EXPECT_TRUE(isSystemLocation(QStringLiteral("/opt/tensa42")));
    EXPECT_FALSE(isSystemLocation(QStringLiteral("/home/lab/tensa42/build")));
    EXPECT_FALSE(isSystemLocation(QStringLiteral("/usrdata/x")));
    const AppPaths p = computePaths(QStringLiteral("/usr/local/bin"), QString());
    EXPECT_NE(p.programDirectory, "/usr/local/bin");
    EXPECT_TRUE(p.configPath.endsWith(QStringLiteral("/tensa42.cfg")));
    const QString here = QDir::tempPath();
    EXPECT_EQ(computePaths(here, QString()).programDirectory, QDir::cleanPath(here));
}
