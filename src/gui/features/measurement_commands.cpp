#include "gui/features/measurement_commands.h"

#include "core/measurement/recording.h"
#include "gui/dialogs/check_dialog.h"
#include "gui/dialogs/perform_dialog.h"
#include "gui/dialogs/weight_dialog.h"
#include "gui/features/view_recording.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/message_box.h"

MeasurementCommands::MeasurementCommands(const ViewContext& context) : ViewFeature(context)
{
    QObject::connect(&ctx_.recording, &ViewRecording::finished, &ctx_.recording,
                     [this](RecordingOwner owner, RecordingEnd how) { finished(owner, how); });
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
    return ctx_.recording.start(start, samplesOfSeconds(settings.forceTestLimit),
                                RecordingOwner::Measurement);
}

bool MeasurementCommands::startPowerTest(float bodyMass)
{
    const TestStart start =
        testStartFromSettings(ctx_.state.settings, TestKind::Power, currentStartTime());
    if (!ctx_.recording.start(start, start.limit, RecordingOwner::Measurement))
        return false;
    ctx_.state.test.bodyMass = bodyMass;
    return true;
}

void MeasurementCommands::stopTest()
{
    // A click that arrives after the test has ended by itself has nothing to stop.
    ctx_.recording.stop();
}

void MeasurementCommands::finished(RecordingOwner owner, RecordingEnd how)
{
    if (owner != RecordingOwner::Measurement)
        return;
    const TestRecord& test = ctx_.state.test;
    if (how == RecordingEnd::Completed)
        ctx_.host.postCommand(test.kind == TestKind::Force &&
                                      ctx_.recording.run().mode == AcqMode::Repetitions
                                  ? cmd::BarGraph
                                  : cmd::CurveGraph);
    else if (test.kind == TestKind::Power)
        ctx_.host.postCommand(cmd::CurveGraph);
    else
        ctx_.host.switchReport(ReportKind::None, 0);
}
