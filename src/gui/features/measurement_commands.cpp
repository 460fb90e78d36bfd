#include "gui/features/measurement_commands.h"

#include "core/measurement/recording.h"
#include "gui/dialogs/check_dialog.h"
#include "gui/dialogs/perform_dialog.h"
#include "gui/dialogs/weight_dialog.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/message_box.h"

namespace {

void showVisibleRange(ViewState& view, int32_t samples)
{
    view.shownRepetitions = 0;
    view.onlineDrawn = 0;
    view.y1 = Quantity::F;
    view.visibleStart = 0;
    view.visibleEnd = samples;
}

} // namespace

bool startViewRecording(const ViewContext& ctx, const TestStart& start, int32_t visibleSamples)
{
    if (!ctx.recording.start(ctx.state.calibration, start)) {
        messageBox(ctx.host.widget(), QString::fromLatin1(kErrorInCommunication));
        return false;
    }
    const bool bars = start.kind == TestKind::Force && start.mode == AcqMode::Repetitions;
    ctx.host.startTestTimer(bars ? kBarTimer : kCurveTimer);
    // The time axis spans the seconds asked for, in repetition mode too.
    showVisibleRange(ctx.view, visibleSamples);
    return true;
}

bool MeasurementCommands::onCommand(int id)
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

void MeasurementCommands::perform()
{
    // A new test replaces the one in memory: a never-saved one is offered for saving first, as
    // Open does; whatever the save did, the test goes on.
    (void)ctx_.host.offerToSave();
    ctx_.host.resetView();
    {
        PerformDialog dlg(ctx_.state.settings, ctx_.host.widget());
        if (dlg.runModal() != kIdOk)
            return;
    }
    if (!startForceTest())
        return;
    ctx_.host.switchReport(ReportKind::ForceRunning, bar::Stop);
}

void MeasurementCommands::powerExer()
{
    (void)ctx_.host.offerToSave();
    ctx_.host.resetView();
    float bodyMass = 0.0f;
    {
        // The dialog and its link are gone before the test opens the link again.
        WeightDialog dlg(ctx_.state, ctx_.link, ctx_.host.widget());
        if (dlg.runModal() != kIdOk)
            return;
        bodyMass = dlg.measuredBodyMass();
    }
    if (!startPowerTest(bodyMass))
        return;
    ctx_.host.switchReport(ReportKind::PowerRunning, bar::Stop);
}

void MeasurementCommands::check()
{
    CheckDialog dlg(ctx_.state, ctx_.link, ctx_.host.widget());
    dlg.runModal();
}

bool MeasurementCommands::startForceTest()
{
    const AppSettings& settings = ctx_.state.settings;
    const TestStart start = testStartFromSettings(settings, TestKind::Force, currentStartTime());
    return startViewRecording(ctx_, start, samplesOfSeconds(settings.forceTestLimit));
}

bool MeasurementCommands::startPowerTest(float bodyMass)
{
    const TestStart start =
        testStartFromSettings(ctx_.state.settings, TestKind::Power, currentStartTime());
    if (!startViewRecording(ctx_, start, start.limit))
        return false;
    ctx_.state.test.bodyMass = bodyMass;
    return true;
}

void MeasurementCommands::stopTest()
{
    // A click that arrives after the test has ended by itself has nothing to stop.
    if (!ctx_.recording.active())
        return;
    const bool power = ctx_.view.reportKind == ReportKind::PowerRunning;
    ctx_.host.killTestTimer();
    ctx_.recording.stop();
    ctx_.host.showStatusText({});
    if (power)
        ctx_.host.postCommand(cmd::CurveGraph);
    else
        ctx_.host.switchReport(ReportKind::None, 0);
}
