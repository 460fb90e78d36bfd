/*
 * Maps command ids to report switches on the host and answers false for ids it does not know.
 */
#include "reports/ui/report_list_view.h"

#include "resources/resource_ids.h"

bool ReportListView::onCommand(int id)
{
    switch (id) {
    case cmd::Digital:
        ctx_.host.switchReport(ReportKind::Digital, bar::Interval);
        return true;
    case cmd::DigitalRepetition:
        // Without a repetition there is nothing to switch to: the current report stays, yet the
        // command still counts as handled.
        if (ctx_.state.test.repetitions.count >= 1)
            ctx_.host.switchReport(ReportKind::DigitalRepetition, bar::Interval);
        return true;
    case cmd::Summary:
        ctx_.host.switchReport(ReportKind::Summary, 0);
        return true;
    case cmd::HCalcul:
        ctx_.host.switchReport(ReportKind::HCalcul, 0);
        return true;
    case bar::IntervalCombo:
    case bar::Copy:
    case bar::CopyAll:
    case bar::ExportXml:
        return true;
    default:
        return false;
    }
}
