#include "measurement/ui/test_commands.h"

#include "measurement/recording.h"
#include "measurement/ui/check_dlg.h"
#include "measurement/ui/perform_dlg.h"
#include "measurement/ui/weight_dlg.h"
#include "platform/message_box.h"
#include "resources/resource_ids.h"

namespace {
constexpr int kCurveTimer = 1;
constexpr int kBarTimer = 3;
} // namespace

bool TestCommands::onCommand(int id)
{
    switch (id) {
    case cmd::Perform:
        perform();
        return true;
    case cmd::PowerExer:
        powerExer();
        return true;
    case cmd::Check:
        check();
        return true;
    case bar::StopButton:
        stopTest();
        return true;
    default:
        return false;
    }
}

void TestCommands::perform()
{
    ctx_.host.resetView();
    {
        PerformDlg dlg(ctx_.state.settings, ctx_.host.widget());
        if (dlg.doModal() != kIdOk)
            return;
    }
    if (!startForceTest())
        return;
    ctx_.host.switchReport(ReportKind::ForceRunning, bar::Stop);
}

void TestCommands::powerExer()
{
    ctx_.host.resetView();
    float bodyMass = 0.0f;
    {
        // The dialog and its link are gone before the test opens the link again.
        CWeightDlg dlg(ctx_.state, ctx_.link, ctx_.host.widget());
        if (dlg.doModal() != kIdOk)
            return;
        bodyMass = dlg.measuredBodyMass();
    }
    if (!startPowerTest(bodyMass))
        return;
    ctx_.host.switchReport(ReportKind::PowerRunning, bar::Stop);
}

void TestCommands::check()
{
    CCheckDlg dlg(ctx_.state, ctx_.link, ctx_.host.widget());
    dlg.doModal();
}

bool TestCommands::startRecording(const TestStart& start)
{
    if (ctx_.recording.start(ctx_.state.calibration, start))
        return true;
    messageBox(ctx_.host.widget(), QString::fromLatin1(kErrorInCommunication));
    return false;
}

void TestCommands::showVisibleRange(int32_t samples)
{
    ViewState& view = ctx_.view;
    view.shownRepetitions = 0;
    view.y1 = Quantity::F;
    view.visibleStart = 0;
    view.visibleEnd = samples;
}

bool TestCommands::startForceTest()
{
    const AppSettings& settings = ctx_.state.settings;
    const bool repetitions = settings.repetitionMode == 1;
    const TestStart start = testStartFromSettings(settings, TestKind::Force, currentStartTime());
    if (!startRecording(start))
        return false;
    ctx_.host.startTestTimer(repetitions ? kBarTimer : kCurveTimer);
    // The time axis spans the seconds asked for, in repetition mode too.
    showVisibleRange(samplesOfSeconds(settings.forceTestLimit));
    return true;
}

bool TestCommands::startPowerTest(float bodyMass)
{
    const TestStart start =
        testStartFromSettings(ctx_.state.settings, TestKind::Power, currentStartTime());
    if (!startRecording(start))
        return false;
    ctx_.state.test.bodyMass = bodyMass;
    ctx_.host.startTestTimer(kCurveTimer);
    showVisibleRange(start.limit);
    return true;
}

void TestCommands::stopTest()
{
    // A click that arrives after the test has ended by itself has nothing to stop.
    if (!ctx_.recording.active())
        return;
    const bool power = ctx_.view.reportKind == ReportKind::PowerRunning;
    ctx_.host.killTestTimer();
    ctx_.recording.stop();
    if (power)
        ctx_.host.postCommand(cmd::CurveGraph);
    else
        ctx_.host.switchReport(ReportKind::None, 0);
}
