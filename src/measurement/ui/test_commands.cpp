#include "measurement/ui/test_commands.h"

#include "measurement/recording.h"
#include "resources/resource_ids.h"

bool TestCommands::onCommand(int id)
{
    switch (id) {
    case cmd::Perform:
    case cmd::PowerExer:
        // The test dialogs follow the reset, as before either test.
        ctx_.host.resetView();
        return true;
    case cmd::Check:
        return true;
    case bar::StopButton:
        stopTest();
        return true;
    default:
        return false;
    }
}

void TestCommands::stopTest()
{
    const bool power = ctx_.view.reportKind == ReportKind::PowerRunning;
    ctx_.host.killTestTimer();
    ctx_.recording.stop();
    if (power)
        ctx_.host.postCommand(cmd::CurveGraph);
    else
        ctx_.host.switchReport(ReportKind::None, 0);
}
