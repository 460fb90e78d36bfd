// The report list, the export and the print preview in the desktop program, over a full
// recording of 61000 samples.

#include "core/acquisition/device_link.h"
#include "core/acquisition/sample_decoder.h"
#include "gui/app/main_window.h"
#include "gui/app/main_view.h"
#include "gui/toolkit/dialog_bar.h"
#include "core/render/printed_page.h"
#include "core/reports/report_lists.h"
#include "gui/features/report_list.h"
#include "gui/features/page_printer.h"
#include "gui/resources/resource_ids.h"

#include <QApplication>
#include <QComboBox>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Window
{
    Window()
    {
        paths.dataDirectory = dir.path();
        TestRecord& t = state->test;
        t.sampleCount = kMaxSamples;
        for (int32_t i = 0; i < kMaxSamples; ++i)
            t.samples[static_cast<size_t>(i)] = 400 + (i * 7) % 900;
        t.dataPresent = true;
        frame.show();
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    AppPaths paths;
    SampleDecoder decoder{state->test, state->calibration};
    DeviceLink link{decoder};
    MainWindow frame{*state, paths, link};
};

ReportList& listOf(Window& w)
{
    return *w.frame.findChild<ReportList*>(QStringLiteral("reportList"));
}

// From the Digital command to the list painted with its first rows and the combo box filled.
void BM_DigitalCommandToListShown(benchmark::State& s)
{
    Window w;
    for (auto _ : s) {
        s.PauseTiming();
        w.frame.runCommand(cmd::CurveGraph);
        QApplication::processEvents();
        s.ResumeTiming();
        w.frame.runCommand(cmd::Digital);
        listOf(w).viewport()->repaint();
        QApplication::processEvents();
    }
    s.counters["rows"] = listOf(w).model()->rowCount();
}
BENCHMARK(BM_DigitalCommandToListShown)->Unit(benchmark::kMillisecond);

// Opening the interval combo box's list of 61000 items.
void BM_IntervalListDropsDown(benchmark::State& s)
{
    Window w;
    w.frame.runCommand(cmd::Digital);
    auto* combo = w.frame.dialogBar()->itemAs<QComboBox>(bar::IntervalCombo);
    for (auto _ : s) {
        combo->showPopup();
        QApplication::processEvents();
        s.PauseTiming();
        combo->hidePopup();
        QApplication::processEvents();
        s.ResumeTiming();
    }
}
BENCHMARK(BM_IntervalListDropsDown)->Unit(benchmark::kMillisecond);

// "Export xml" of the same report: the workbook written; no spreadsheet program is on PATH.
void BM_ExportXmlCommand(benchmark::State& s)
{
    Window w;
    w.frame.runCommand(cmd::Digital);
    QTemporaryDir emptyBin;
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", emptyBin.path().toUtf8());
    for (auto _ : s)
        w.frame.dialogBar()->command(bar::ExportXml);
    qputenv("PATH", savedPath);
}
BENCHMARK(BM_ExportXmlCommand)->Unit(benchmark::kMillisecond);

// One repaint of the print preview of the Digital page of 61000 rows: the page drawn again
// and shown.
void BM_PreviewRepaintDigitalPage(benchmark::State& s)
{
    Window w;
    w.frame.runCommand(cmd::Digital);
    ViewState view;
    view.reportKind = ReportKind::Digital;
    const PrintedPageInput input{&view, &w.state->test, &w.state->settings, &w.state->subject,
                                 &listOf(w).report()};
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewWidget preview(&printer);
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                     [&](QPrinter* p) { paintPrintedPage(*p, input); });
    preview.resize(800, 1000);
    preview.show();
    QApplication::processEvents();
    for (auto _ : s) {
        preview.updatePreview();
        preview.repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PreviewRepaintDigitalPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
