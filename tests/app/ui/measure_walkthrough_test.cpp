// A power test on the simulated plate, driven through the windows as an operator does it: the
// simulator's window takes clicks while the power dialog is open and while the test runs.

#include "app/main_frame.h"
#include "app/tensa42_app.h"
#include "app/tensa42_view.h"
#include "modal_helpers.h"
#include "platform/dialog.h"
#include "resources/resource_ids.h"
#include "sim/ui/plate_sim_window.h"
#include "temp_dir.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

QPushButton* simulatorButton(QWidget* window, const QString& text)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

TEST(Walkthrough, PowerTestWithTheSimulatorWindow)
{
    TempDir home;
    auto state = std::make_unique<AppState>();
    CTensa42App app(*state);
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
    CTensa42View* view = app.frame()->view();
    ASSERT_EQ(view->reportKind(), ReportKind::PowerRunning);
    EXPECT_NEAR(state->test.bodyMass, 75.0, 0.5);
    waitUntil([] { return false; }, 300);
    QTest::mouseClick(jump, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->reportKind() == ReportKind::CurveGraph; }));
    EXPECT_EQ(state->test.sampleCount, 5000); // the default 5 s
    EXPECT_FALSE(app.link().isOpen());
    app.exitInstance();
}
