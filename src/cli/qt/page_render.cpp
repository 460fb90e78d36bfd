#include "cli/qt/page_render.h"

#include "core/reports/analysis_report.h"
#include "core/reports/report_lists.h"
#include "gui/toolkit/page_pictures.h"

#include <QPageLayout>

bool fillPageReport(ReportTable& report, ReportKind kind, int32_t interval, const TestRecord& test,
                    const AppSettings& settings, std::string& error, TestType jumpTest,
                    const AnalysisOptions& options)
{
    report.clearReport();
    switch (kind) {
    case ReportKind::Digital:
        fillIntervalReport(report, test, interval, false);
        return true;
    case ReportKind::DigitalRepetition:
        if (test.repetitions.count < 1) {
            error = "the test holds no repetitions";
            return false;
        }
        fillIntervalReport(report, test, interval, true);
        return true;
    case ReportKind::Summary:
    case ReportKind::HCalcul:
        if (test.kind != TestKind::Power) {
            error = "the summary and h-calcul reports need a power test";
            return false;
        }
        if (kind == ReportKind::Summary)
            fillSummaryReport(report, test);
        else
            fillHCalculReport(report, test, settings);
        return true;
    case ReportKind::JumpAnalysis:
    case ReportKind::ForceAnalysis: {
        const bool jump = kind == ReportKind::JumpAnalysis;
        const bool powerJump = jumpTest == TestType::Countermovement || jumpTest == TestType::Squat;
        if ((jump && powerJump && test.kind != TestKind::Power) ||
            (!jump && test.kind == TestKind::Power)) {
            error = "the jump analysis needs a power test (or --test drop or hops), the force "
                    "analysis a force test";
            return false;
        }
        fillAnalysisReport(report, test, jump ? jumpTest : forceReportTestType(test, options),
                           options);
        return true;
    }
    default:
        return true; // graph pages have no list
    }
}

bool renderPageFile(const std::string& path, const PrintedPageInput& input, std::string& error)
{
    const int32_t pages = printedPageCount(printableArea(filePageLayout()), input);
    return writePageFile(
        path, pages,
        [&input](DrawSurface& surface, const SurfaceRect& printable, int page) {
            (void)printPage(surface, printable, input, page);
        },
        error);
}
