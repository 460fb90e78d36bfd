#include "core/sim/plate_simulator.h"
#include "gui/features/plate_sim_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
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
