#include "core/sim/plate_simulator.h"
#include "gui/features/plate_sim_window.h"

#include <QPushButton>
#include <QThread>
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
