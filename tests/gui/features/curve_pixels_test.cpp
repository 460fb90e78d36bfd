// The curve graph on a real painter: drawn as polylines it has every pixel of drawing each
// segment with its own call. Where they differ, the polyline has drawn a segment's start point,
// which a lone Qt line may leave out when it runs upwards and the line drawing of the window
// system always draws; nothing else differs.

#include "../../core/render/graph_fixture.h"

#include "core/analysis/kinematics.h"
#include "core/render/curve_graph.h"
#include "gui/toolkit/painter_surface.h"
#include "gui/toolkit/segment_surface.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>

namespace {

enum class Drawing
{
    Reduced,   // polylines reduced per pixel column, as the view draws
    Polylines, // every point of every polyline
    Segments   // one call per segment
};

QImage draw(const CurveGraphInput& in, Drawing drawing)
{
    QImage image(940, 420, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    {
        PainterSurface surface(painter, defaultViewFont());
        surface.setColumnReduction(drawing == Drawing::Reduced);
        if (drawing == Drawing::Segments) {
            SegmentSurface segments(surface);
            (void)drawCurveGraph(segments, kGraphRect, in);
        } else {
            (void)drawCurveGraph(surface, kGraphRect, in);
        }
    }
    return image;
}

TEST(CurvePixels, PolylinesHaveEverySegmentsPixelsAndOnlyStartPointsBesides)
{
    GraphRecords r;
    // A noisy record with jumps, values off both ends of the axes and a steepest-rise line
    // that leaves the F axis.
    r.fill(TestKind::Power, kMaxSamples, [](int32_t i) {
        return static_cast<int32_t>(2000 + 2500 * std::sin(i / 900.0) + (i * 7919 % 301) - 150);
    });
    r.test->bodyMass = 200.0f;
    finishPowerRecording(*r.test);
    r.test->resultsValid = true;
    r.test->results.gradientSlope = 0.5f;
    r.test->results.gradientIntercept = -10000.0f;
    r.view.y1 = Quantity::F;
    r.view.y2 = Quantity::v;
    struct Range
    {
        int32_t start, end;
    };
    for (const Range range : {Range{0, kMaxSamples}, Range{20000, 20300}, Range{100, 105}}) {
        SCOPED_TRACE(range.end - range.start);
        r.view.visibleStart = range.start;
        r.view.visibleEnd = range.end;
        r.view.cursorLeft = range.start;
        r.view.cursorRight = range.end;
        r.view.reportKind = ReportKind::CurveGraph;
        const CurveGraphInput in = curveGraphInput(r.view, *r.test, r.settings);
        const QImage polylines = draw(in, Drawing::Polylines);
        const QImage segments = draw(in, Drawing::Segments);
        RecordingSurface recorded;
        (void)drawCurveGraph(recorded, kGraphRect, in);
        std::set<std::pair<int, int>> starts;
        for (const DrawOp& op : recorded.opsOf(DrawOp::Kind::Line))
            starts.insert({op.rect.left, op.rect.top});
        int differing = 0;
        int extraStarts = 0;
        for (int y = 0; y < polylines.height(); ++y)
            for (int x = 0; x < polylines.width(); ++x) {
                if (polylines.pixel(x, y) == segments.pixel(x, y))
                    continue;
                if (starts.count({x, y}) != 0 && polylines.pixel(x, y) != qRgb(255, 255, 255))
                    ++extraStarts;
                else
                    ++differing;
            }
        EXPECT_LT(extraStarts, 1000);
        EXPECT_EQ(differing, 0);
    }
}

int differingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

TEST(CurvePixels, ColumnReductionKeepsThePicture)
{
    struct Record
    {
        const char* what;
        std::function<int32_t(int32_t)> force;
    };
    const Record records[] = {
        {"noise", [](int32_t i) { return 700 + (i * 7919 % 601) - 300; }},
        {"slow wave",
         [](int32_t i) { return static_cast<int32_t>(2000 + 1900 * std::sin(i / 3000.0)); }},
        {"jumps off both ends",
         [](int32_t i) { return (i / 37) % 3 == 0 ? 6000
                                : (i / 53) % 2    ? -500
                                                  : 1800; }},
        {"flat", [](int32_t) { return 1000; }},
        {"saw", [](int32_t i) { return (i % 250) * 16; }},
    };
    for (const Record& rec : records) {
        GraphRecords r;
        r.fill(TestKind::Power, kMaxSamples, rec.force);
        r.test->bodyMass = 100.0f;
        finishPowerRecording(*r.test);
        r.test->resultsValid = true;
        r.test->results.gradientSlope = 0.3f;
        r.test->results.gradientIntercept = -5000.0f;
        r.view.y1 = Quantity::F;
        r.view.y2 = Quantity::P;
        r.view.reportKind = ReportKind::CurveGraph;
        for (int32_t span : {kMaxSamples, 5000, 700, 619, 621, 30}) {
            SCOPED_TRACE(std::string(rec.what) + " " + std::to_string(span));
            r.view.visibleStart = kMaxSamples - span;
            r.view.visibleEnd = kMaxSamples;
            r.view.cursorLeft = r.view.visibleStart;
            r.view.cursorRight = r.view.visibleEnd;
            const CurveGraphInput in = curveGraphInput(r.view, *r.test, r.settings);
            EXPECT_EQ(differingPixels(draw(in, Drawing::Reduced), draw(in, Drawing::Polylines)), 0);
        }
    }
}

} // namespace
