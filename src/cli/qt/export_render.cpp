#include "cli/qt/export_render.h"

#include "cli/qt/gui_session.h"
#include "cli/qt/page_render.h"
#include "cli/report_source.h"
#include "core/datafiles/cp1252.h"
#include "core/render/printed_page.h"
#include "core/render/trace_graph.h"
#include "core/reports/export_report.h"
#include "gui/toolkit/page_pictures.h"
#include "gui/toolkit/picture_writer.h"

#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr const char* kName = "render";
constexpr int kImageWidth = 940;
constexpr int kImageHeight = 420;

// The recording's time for the page's date: the file's, as an export carries none the program
// reads.
int32_t fileTime(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int32_t>(st.st_mtime) : 0;
}

} // namespace

int renderExport(CliArgs& cli, const std::string& path, ReportKind view,
                 std::optional<TestType> phases, TestType jumpTest, const std::string& out,
                 bool page)
{
    const bool jump = view == ReportKind::JumpAnalysis;
    if (view != ReportKind::CurveGraph && !jump && view != ReportKind::ForceAnalysis)
        return cliFailure(kName, "an export of another plate has the curve, jump and force "
                                 "views; the others are of the program's own recordings "
                                 "(.t42, .v42)");
    ExportTrial trial;
    if (const int status = readOneExportTrial(kName, cli, path, trial))
        return status;
    const std::string fileName = std::filesystem::path(path).filename().string();
    const AnalysisOptions options = homeAnalysisOptions(cli);
    const GuiSession session;
    std::string message;

    if (view == ReportKind::CurveGraph) {
        TraceGraphInput input;
        input.trace = &trial.trace;
        input.title = exportTitle(fileName, trial);
        input.subtitle = exportSubtitle(trial);
        input.phases =
            analyzeTest(trial.trace, phases.value_or(TestType::Countermovement), options).phases;
        const bool ok =
            page ? writePageFile(
                       out, 1,
                       [&input](DrawSurface& surface, const SurfaceRect& printable, int) {
                           (void)drawTraceGraph(surface, input,
                                                {printable.left + 60, printable.top - 100,
                                                 printable.right - 60, printable.top - 1300});
                       },
                       message)
                 : writePictureFile(
                       out, kImageWidth, kImageHeight,
                       [&input](DrawSurface& surface, const SurfaceRect&) {
                           (void)drawTraceGraph(surface, input,
                                                {10, 8, kImageWidth - 10, kImageHeight - 8});
                       },
                       message);
        return ok ? 0 : cliFailure(kName, message);
    }

    // The analysis's printed page, as the program prints its list: the page's boxes name the
    // file where a recording of the program names its subject.
    const TestType type = jump ? jumpTest : exportReportTestType(trial.trace, false);
    ReportTable report;
    fillExportAnalysisReport(report, analyzeTest(trial.trace, type, options), fileName, trial,
                             NumberStyle::fromLocale());
    auto test = std::make_unique<TestRecord>();
    test->kind = jump ? TestKind::Power : TestKind::Force;
    test->startTime = fileTime(path);
    SubjectInfo subject;
    subject.name = cp1252NearestFromUtf8(fileName);
    ViewState state;
    state.reportKind = view;
    AppSettings settings;
    if (!renderPageFile(out, {&state, test.get(), &settings, &subject, &report}, message))
        return cliFailure(kName, message);
    return 0;
}
