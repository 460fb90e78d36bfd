// Online display figures: the time of one curve tick on the view's canvas (about 100 new samples
// per 100 ms, with and without 39 peak labels), and the CPU use of the whole program while a
// 30 s force test runs at the plate's own pace. The simulated plate runs in a child process so
// that its work does not count. QT_QPA_PLATFORM decides where the window goes (offscreen unless
// set; run under xvfb-run with xcb for a real X server).

#include "../tests/gui/app/modal_helpers.h"
#include "child_plate.h"
#include "core/acquisition/device_link.h"
#include "core/acquisition/port_map.h"
#include "core/acquisition/sample_decoder.h"
#include "core/render/online_drawing.h"
#include "core/sim/plate_simulator.h"
#include "cpu_time.h"
#include "gui/app/main_view.h"
#include "gui/app/main_window.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/dialog.h"
#include "gui/toolkit/painter_surface.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void curveTicks(benchmark::State& state, int32_t labels)
{
    auto test = std::make_unique<TestRecord>();
    for (int32_t i = 0; i < kMaxSamples; ++i)
        test->samples[static_cast<size_t>(i)] = 800 + (i * 7) % 1500;
    for (int32_t j = 0; j < labels; ++j)
        test->peakIndex[static_cast<size_t>(j)] = j * 700;
    test->peakCount = labels;
    AppSettings settings;
    ViewState view;
    view.reportKind = ReportKind::ForceRunning;
    view.xScale = 620.0 / 30000.0;
    view.y1Scale = 200.0 / 4000.0;
    QImage canvas(740, 420, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    SharedInt count;
    int32_t drawn = 0;
    for (auto _ : state) {
        // What one tick does on the canvas: a painter, a surface, about 100 new samples.
        count = drawn + 100 > 30000 ? 100 : drawn + 100;
        if (count == 100)
            drawn = 0;
        QPainter painter(&canvas);
        PainterSurface surface(painter, viewFont());
        drawn = drawOnlineCurve(surface, {test.get(), &settings, &view, &count, drawn});
    }
}

void BM_CurveTick(benchmark::State& state)
{
    curveTicks(state, 0);
}
BENCHMARK(BM_CurveTick)->Unit(benchmark::kMicrosecond);

void BM_CurveTickWith39PeakLabels(benchmark::State& state)
{
    curveTicks(state, 39);
}
BENCHMARK(BM_CurveTickWith39PeakLabels)->Unit(benchmark::kMicrosecond);

void BM_ProgramCpuDuring30sForceTest(benchmark::State& state)
{
    // 30 kg on the plate, streaming at its own pace.
    const ChildPlate plate([](PlateSimulator& sim) -> std::string {
        if (!sim.start())
            return {};
        sim.placeWeight(30.0);
        return sim.devicePath();
    });
    if (plate.path.empty()) {
        state.SkipWithError("no simulated plate");
        return;
    }
    auto app = std::make_unique<AppState>();
    app->calibration = {103.0f, 1.25f};
    SampleDecoder decoder(app->test, app->calibration);
    DeviceLink link(decoder);
    PortMap ports;
    (void)ports.assign("COM1=" + plate.path);
    link.setPortMap(ports);
    AppPaths paths;
    MainWindow frame(*app, paths, link);
    frame.resize(frame.sizeHint());
    frame.show();
    waitUntil([] { return false; }, 500);
    double share = 0;
    int32_t samples = 0;
    // Each test follows one never saved: not saved now.
    MessageBoxAnswerer no(QMessageBox::No);
    for (auto _ : state) {
        whenModal([](QWidget* w) {
            auto* dlg = static_cast<TemplateDialog*>(w);
            dlg->itemAs<QAbstractButton>(ctl::perform::Time)->click();
            dlg->itemAs<QLineEdit>(ctl::perform::TestValue)->setText(QStringLiteral("30"));
            dlg->itemAs<QAbstractButton>(kIdOk)->click();
        });
        frame.runCommand(cmd::Perform);
        const double cpu0 = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        // The program's own event loop, as when an operator watches: no polling of ours.
        QEventLoop loop;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (frame.view()->reportKind() == ReportKind::CurveGraph)
                loop.quit();
        });
        watch.start(500);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = cpuSeconds() - cpu0;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        share = cpu / wall;
        samples = app->test.sampleCount;
        state.SetIterationTime(wall);
    }
    state.counters["cpu_percent_of_core"] = share * 100.0;
    state.counters["samples"] = samples;
}
BENCHMARK(BM_ProgramCpuDuring30sForceTest)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
