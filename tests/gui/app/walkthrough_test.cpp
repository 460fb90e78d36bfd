// The README's walk-throughs on the simulated plate, driven through the windows as a user does
// them: the simulator's window must take clicks while the program's dialogs are open.

#include "core/sim/plate_model.h"
#include "gui/app/application.h"
#include "gui/app/main_view.h"
#include "gui/app/main_window.h"
#include "gui/features/plate_sim_window.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/dialog.h"
#include "modal_helpers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "temp_dir.h"

namespace {

QPushButton* simulatorButton(QWidget* window, const QString& text)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

TEST(Walkthrough, FirstCalibrationOnTheSimulatedPlate)
{
    QTemporaryDir home;
    auto state = std::make_unique<AppState>();
    Application app(*state);
    StartOptions options;
    options.home = home.path();
    options.simulate = true;
    {
        MessageBoxAnswerer answerer; // the "make new calibration" message of a first start
        ASSERT_TRUE(app.initInstance(options, QDir::tempPath()));
    }
    QWidget* simWindow = app.simulatorWindow();
    ASSERT_NE(simWindow, nullptr);
    QPushButton* weightButton = simulatorButton(simWindow, QStringLiteral("Calibration weight"));
    ASSERT_NE(weightButton, nullptr);

    whenModal([&](QWidget* w) {
        auto* dlg = static_cast<TemplateDialog*>(w);
        // Modal to the main window only; the simulator's window is no part of it.
        EXPECT_EQ(dlg->windowModality(), Qt::WindowModal);
        EXPECT_EQ(dlg->window()->parentWidget()->window(), app.frame());
        EXPECT_EQ(simWindow->parentWidget(), nullptr);
        QTest::mouseClick(dlg->itemAs<QAbstractButton>(ctl::calib::OffsetGo), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return dlg->itemText(ctl::calib::Offset) == "Done"; }));
        QTest::mouseClick(weightButton, Qt::LeftButton);
        waitUntil([] { return false; }, 300); // the weight settles on the plate
        EXPECT_EQ(dlg->itemText(ctl::calib::Weight), "25");
        QTest::mouseClick(dlg->itemAs<QAbstractButton>(ctl::calib::WeightGo), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return dlg->itemText(ctl::calib::Gain) == "Done"; }));
        QTest::mouseClick(dlg->itemAs<QAbstractButton>(kIdOk), Qt::LeftButton);
    });
    app.frame()->runCommand(cmd::Calibration);

    const PlateElectronics truth;
    EXPECT_NEAR(state->calibration.offset, truth.offset, 1.0);
    EXPECT_NEAR(state->calibration.gain, truth.newtonsPerCount, 0.02);
    app.exitInstance();
}

TEST(Walkthrough, TheSimulatorWindowGoesBesideTheMainWindowNeverOnItsTitleBar)
{
    const QRect screen(0, 0, 1400, 900);
    const QSize sim(300, 400);
    // Room on the right.
    EXPECT_EQ(placeBesideMainWindow(QRect(10, 10, 800, 680), QRect(12, 40, 796, 648), sim, screen),
              QPoint(818, 10));
    // A wide main window: no room beside or below, so the corner below the title bar.
    const QRect main(10, 10, 1150, 700);
    const QRect client(12, 40, 1146, 668);
    const QPoint p = placeBesideMainWindow(main, client, sim, screen);
    EXPECT_TRUE(screen.contains(QRect(p, sim)));
    EXPECT_GE(p.y(), client.top());
}

TEST(Walkthrough, TheSimulatorWindowStaysWithinASmallScreen)
{
    // The main window of a testing day on a 1366 x 768 screen, its frame and title bar included.
    const QRect screen(0, 0, 1366, 768);
    const QRect main(10, 10, 1099, 705);
    const QRect client(11, 30, 1097, 680);
    const struct
    {
        const char* what;
        QSize size;
        QPoint expected;
    } cases[] = {
        {"room below the title bar", {402, 459}, {964, 309}},
        {"taller than the room below the title bar", {402, 745}, {964, 23}},
        {"taller than the screen: its own title bar in view", {402, 800}, {964, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint p = placeBesideMainWindow(main, client, c.size, screen);
        EXPECT_EQ(p, c.expected);
        EXPECT_LE(p.x() + c.size.width(), screen.right() + 1);
        if (c.size.height() <= screen.height()) {
            EXPECT_TRUE(screen.contains(QRect(p, c.size)));
        }
    }
}

TEST(Walkthrough, PowerTestWithTheSimulatorWindow)
{
    TempDir home;
    auto state = std::make_unique<AppState>();
    Application app(*state);
    StartOptions options;
    options.home = QString::fromStdString(home.path());
    options.simulate = true;
    {
        MessageBoxAnswerer answerer; // the first start's calibration message
        ASSERT_TRUE(app.initInstance(options, QDir::tempPath()));
    }
    state->calibration = {103.0f, 1.25f}; // as the README's calibration would find it
    QWidget* simWindow = app.simulatorWindow();
    ASSERT_NE(simWindow, nullptr);
    QPushButton* standing = simulatorButton(simWindow, QStringLiteral("Person standing"));
    QPushButton* jump = simulatorButton(simWindow, QStringLiteral("Countermovement jump"));
    ASSERT_TRUE(standing && jump);

    whenModal([&](QWidget* w) {
        auto* dlg = static_cast<TemplateDialog*>(w);
        QTest::mouseClick(standing, Qt::LeftButton);
        waitUntil([] { return false; }, 500); // the person steps on
        QTest::mouseClick(dlg->itemAs<QAbstractButton>(ctl::weight::Go), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return dlg->itemText(ctl::weight::BodyMass) == "Done"; }));
        QTest::mouseClick(dlg->itemAs<QAbstractButton>(kIdOk), Qt::LeftButton);
    });
    app.frame()->runCommand(cmd::PowerExer);
    MainView* view = app.frame()->view();
    ASSERT_EQ(view->reportKind(), ReportKind::PowerRunning);
    EXPECT_NEAR(state->test.bodyMass, 75.0, 0.5);
    waitUntil([] { return false; }, 300);
    QTest::mouseClick(jump, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->reportKind() == ReportKind::CurveGraph; }));
    EXPECT_EQ(state->test.sampleCount, 5000); // the default 5 s
    EXPECT_FALSE(app.link().isOpen());
    app.exitInstance();
}
