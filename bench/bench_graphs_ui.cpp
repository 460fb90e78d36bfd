// Whole-record redraw of the curve graph of a full 61000-sample power test (two curves and the
// steepest-rise line) into an image the size of the view: as polylines, as the view draws it,
// and with one call per segment for comparison.

#include "core/analysis/kinematics.h"
#include "core/analysis/test_analysis.h"
#include "core/render/curve_graph.h"
#include "core/render/view_drawing.h"
#include "gui/toolkit/painter_surface.h"
#include "gui/toolkit/segment_surface.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

struct WholeRecord
{
    std::unique_ptr<TestRecord> test = std::make_unique<TestRecord>();
    AppSettings settings;
    ViewState view;
    SubjectInfo subject;

    WholeRecord()
    {
        TestRecord& t = *test;
        t.kind = TestKind::Power;
        t.calibration = {100.0f, 1.0f};
        t.bodyMass = 75.0f;
        t.sampleCount = kMaxSamples;
        t.dataPresent = true;
        // Jumps every 6 s with noise, so the curves fill the graph's height.
        for (int32_t i = 0; i <= kMaxSamples; ++i) {
            const double phase = std::fmod(i / 1000.0, 6.0);
            const double jump =
                phase > 3.0 && phase < 3.6 ? 1400.0 * std::sin((phase - 3.0) * 5.2) : 0.0;
            t.samples[static_cast<size_t>(i)] =
                static_cast<int32_t>(736.0 + jump + (i * 7919 % 41) - 20);
        }
        finishPowerRecording(t);
        t.resultsValid = true;
        t.results.gradientSlope = 0.2f;
        t.results.gradientIntercept = -3000.0f;
        view.reportKind = ReportKind::CurveGraph;
        view.y1 = Quantity::F;
        view.y2 = Quantity::v;
        view.visibleEnd = kMaxSamples;
        view.cursorRight = kMaxSamples;
    }

    CurveGraphInput input() const { return curveGraphInput(view, *test, settings); }
};

const WholeRecord& record()
{
    static const WholeRecord r;
    return r;
}

void CurveGraphPolylines(benchmark::State& state)
{
    const CurveGraphInput in = record().input();
    QImage image(940, 420, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        PainterSurface surface(painter, defaultViewFont());
        benchmark::DoNotOptimize(drawCurveGraph(surface, kGraphRect, in));
    }
}

void CurveGraphSegmentPerCall(benchmark::State& state)
{
    const CurveGraphInput in = record().input();
    QImage image(940, 420, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        PainterSurface surface(painter, defaultViewFont());
        SegmentSurface segments(surface);
        benchmark::DoNotOptimize(drawCurveGraph(segments, kGraphRect, in));
    }
}

// The whole view as a repaint draws it: subject band, cursor panel (sums over the record) and
// the curve graph.
void WholeViewRepaint(benchmark::State& state)
{
    const WholeRecord& r = record();
    const ViewContents contents{&r.view, r.test.get(), &r.settings, &r.subject};
    QImage image(940, 420, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        PainterSurface surface(painter, defaultViewFont());
        benchmark::DoNotOptimize(drawView(surface, contents));
    }
}

// The same repaint with the jump analysis' phases shown: they were found once, when the
// analysis was shown, so the repaint only draws them. Arg 1: phases shown, 0: not; 2: found
// again in every repaint, twice, as the paint once did, for comparison.
void WholeViewRepaintPhases(benchmark::State& state)
{
    const WholeRecord& r = record();
    ViewState view = r.view;
    if (state.range(0) != 0)
        view.phases =
            analyzeTest(*r.test, defaultReportTestType(*r.test), AnalysisOptions{}).phases;
    const ViewContents contents{&view, r.test.get(), &r.settings, &r.subject};
    QImage image(940, 420, QImage::Format_RGB32);
    for (auto _ : state) {
        if (state.range(0) == 2) {
            view.phases =
                analyzeTest(*r.test, defaultReportTestType(*r.test), AnalysisOptions{}).phases;
            view.phases =
                analyzeTest(*r.test, defaultReportTestType(*r.test), AnalysisOptions{}).phases;
        }
        image.fill(Qt::white);
        QPainter painter(&image);
        PainterSurface surface(painter, defaultViewFont());
        benchmark::DoNotOptimize(drawView(surface, contents));
    }
    state.counters["phases"] = static_cast<double>(view.phases.size());
}

BENCHMARK(CurveGraphPolylines)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(CurveGraphSegmentPerCall)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(WholeViewRepaint)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(WholeViewRepaintPhases)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

// A surface that paints nothing: what the redraw costs before Qt paints, that is reading and
// scaling every sample of both curves and the steepest-rise line.
class DiscardingSurface : public DrawSurface
{
  public:
    Rgb selectPen(Rgb c) override { return std::exchange(p_, c); }
    Rgb selectBrush(Rgb c) override { return std::exchange(b_, c); }
    Rgb pen() const override { return p_; }
    Rgb brush() const override { return b_; }
    void moveTo(int32_t x, int32_t) override { n_ += x; }
    void lineTo(int32_t x, int32_t) override { n_ += x; }
    void rectangle(const SurfaceRect&) override {}
    void drawText(const std::string&, const SurfaceRect&, TextAlign, TextLayout) override {}
    void drawUtf8Text(const std::string&, const SurfaceRect&, TextAlign, TextLayout) override {}
    Rgb textColor() const override { return t_; }
    Rgb setTextColor(Rgb c) override { return std::exchange(t_, c); }
    Rgb backgroundColor() const override { return t_; }
    Rgb setBackgroundColor(Rgb c) override { return c; }
    BackgroundMode backgroundMode() const override { return BackgroundMode::Opaque; }
    BackgroundMode setBackgroundMode(BackgroundMode m) override { return m; }
    bool isPrinting() const override { return false; }
    Rgb p_, b_, t_;
    long n_ = 0;
};

void CurveGraphWithoutPainting(benchmark::State& state)
{
    const CurveGraphInput in = record().input();
    for (auto _ : state) {
        DiscardingSurface s;
        benchmark::DoNotOptimize(drawCurveGraph(s, kGraphRect, in));
        benchmark::DoNotOptimize(s.n_);
    }
}
BENCHMARK(CurveGraphWithoutPainting)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
