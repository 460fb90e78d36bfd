#include "core/sim/plate_simulator.h"
#include "gui/features/plate_sim_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>

namespace {

void press(QWidget& window, const char* text)
{
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
        if (b->text() == QLatin1String(text)) {
            b->click();
            return;
        }
    }
    FAIL() << "no button " << text;
}

} // namespace

TEST(PlateSimulatorWindow, UnplugAndPlugInAgainTellsTheNewPort)
{
    PlateSimulator sim;
    ASSERT_TRUE(sim.start());
    std::string told;
    PlateSimulatorWindow window(sim, nullptr, [&](const std::string& device) { told = device; });
    EXPECT_EQ(window.windowTitle(), "Plate simulator");
    press(window, "Calibration weight");
    press(window, "Unplug");
    for (int i = 0; i < 500 && sim.running(); ++i)
        QThread::msleep(2);
    EXPECT_FALSE(sim.running());
    EXPECT_TRUE(told.empty());
    press(window, "Plug in");
    EXPECT_FALSE(told.empty());
    EXPECT_EQ(told, sim.devicePath());
    EXPECT_TRUE(sim.running());
    EXPECT_FALSE(sim.finished());
}

// A click in the simulator window hands the keys back to the window it serves: the keys typed
// after choosing what stands on the plate reach the main window's focused widget.
TEST(PlateSimulatorWindow, AClickGivesTheKeysBackToTheWindowItServes)
{
    PlateSimulator sim;
    ASSERT_TRUE(sim.start());
    QWidget main;
    auto* typed = new QLineEdit(&main);
    main.show();
    typed->setFocus();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    PlateSimulatorWindow window(sim);
    window.serve(&main);
    window.show();
    EXPECT_EQ(QApplication::activeWindow(), &main); // shown without taking the keys
    for (const char* what : {"Person standing", "Countermovement jump", "Empty plate"}) {
        SCOPED_TRACE(what);
        // The window manager activates the window clicked into.
        QApplication::setActiveWindow(&window);
        ASSERT_EQ(QApplication::activeWindow(), &window);
        press(window, what);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    }
    EXPECT_EQ(typed->text(), QStringLiteral("xxx"));
    EXPECT_EQ(window.windowHandle()->transientParent(), main.windowHandle());
}

TEST(PlateSimulatorWindow, KeptOnScreenMovesAFrameAsLittleAsItCan)
{
    const QRect screen(0, 0, 1366, 768);
    const struct
    {
        const char* what;
        QRect frame;
        QPoint expected;
    } cases[] = {
        {"within the screen: stays", {900, 300, 402, 459}, {900, 300}},
        {"past the bottom edge: up", {964, 334, 402, 459}, {964, 309}},
        {"past the right edge: left", {1000, 100, 402, 459}, {964, 100}},
        {"above the top edge: down", {100, -20, 402, 459}, {100, 0}},
        {"taller than the screen: its title bar in view", {100, 50, 402, 900}, {100, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keptOnScreen(c.frame, screen), c.expected);
    }
}

// A window at the bottom edge that grows (a status of several lines) moves up to stay in view.
TEST(PlateSimulatorWindow, AWindowThatGrowsAtTheScreensEdgeStaysOnTheScreen)
{
    PlateSimulator sim;
    ASSERT_TRUE(sim.start());
    PlateSimulatorWindow window(sim);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect area = window.screen()->availableGeometry();
    window.move(area.left() + 10, area.bottom() + 1 - window.frameGeometry().height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return area.contains(window.frameGeometry()); }));
    window.resize(window.width(), window.height() + 60);
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(window.frameGeometry()); }))
        << window.frameGeometry().y() << " + " << window.frameGeometry().height();
    EXPECT_EQ(window.frameGeometry().left(), area.left() + 10);
}
