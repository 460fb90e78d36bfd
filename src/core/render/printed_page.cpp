#include "core/render/printed_page.h"

#include "core/render/cursor_panel.h"
#include "core/render/subject_band.h"

#include <algorithm>
#include <vector>

namespace {

// A closed outline through the four corners, as lines (a rectangle would fill).
void outline(DrawSurface& surface, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    surface.moveTo(left, top);
    surface.lineTo(right, top);
    surface.lineTo(right, bottom);
    surface.lineTo(left, bottom);
    surface.lineTo(left, top);
}

int32_t drawTable(DrawSurface& surface, const SurfaceRect& printable, const ReportTable& report)
{
    const ColumnTable& table = report.columnTable();
    const int32_t n = report.rowCount();
    std::vector<int32_t> x{0};
    for (int32_t i = 0; i < table.count(); ++i)
        x.push_back(x.back() + table[i].printWidth);

    constexpr int32_t h = kPageTableTop;
    outline(surface, 0, h, 1900, h - 140);
    for (int32_t i = 0; i < table.count(); ++i)
        surface.drawText(std::string(table[i].title), {x[i] + 5, h - 10, x[i + 1], h - 140},
                         TextAlign::Center, TextLayout::MultiLine);
    // A long body ends off the paper: stop its sides one row below the printable area rather
    // than metres further down.
    const int64_t bodyBottom = int64_t{h} - 140 - int64_t{kPageRowHeight} * n;
    const int64_t offPaper = int64_t{printable.bottom} - kPageRowHeight;
    outline(surface, 0, h - 140, 1900, static_cast<int32_t>(std::max(bodyBottom, offPaper)));

    int32_t drawn = 0;
    for (int32_t r = 0; r < n; ++r) {
        const int32_t y = h - 200 - kPageRowHeight * r;
        // Nothing of this row or the ones after it lies on the paper.
        if (y + 60 <= printable.bottom)
            break;
        for (int32_t i = 0; i < table.count(); ++i)
            surface.drawText(std::string(report.cell(r, i)), {x[i] + 5, y + 60, x[i + 1], y},
                             TextAlign::Center, TextLayout::SingleLine);
        ++drawn;
    }
    return drawn;
}

} // namespace

std::string pageTitle(ReportKind kind, TestKind test)
{
    const std::string word = test == TestKind::Power ? "Power" : "";
    if (kind == ReportKind::CurveGraph || kind == ReportKind::BarGraph)
        return "Kavro " + word + " - Graph report";
    if (kind == ReportKind::JumpAnalysis || kind == ReportKind::ForceAnalysis)
        return "Kavro " + word + " - Analysis report";
    if (isListReport(kind))
        return "Kavro " + word + " - Digital report";
    return {};
}

PrintedPageLayout printPage(DrawSurface& surface, const SurfaceRect& printable,
                            const PrintedPageInput& in)
{
    PrintedPageLayout page;
    const ReportKind kind = in.view->reportKind;
    const TestRecord& test = *in.test;
    if (kind != ReportKind::CurveGraph && kind != ReportKind::BarGraph && !isListReport(kind))
        return page;
    page.blank = false;

    const Rgb pen = surface.selectPen(kBlack);
    outline(surface, 0, 0, 1800, -80);
    surface.drawText(pageTitle(kind, test.kind), {100, 0, 1000, -80}, TextAlign::Left,
                     TextLayout::SingleLine);

    outline(surface, 0, -100, 1800, -300);
    surface.drawText(subjectNameText(*in.subject), {100, -100, 1000, -180}, TextAlign::Left,
                     TextLayout::SingleLine);
    surface.drawText(subjectDateText(test.startTime), {100, -200, 1000, -280}, TextAlign::Left,
                     TextLayout::SingleLine);

    if (kind == ReportKind::CurveGraph) {
        const CurveGraphInput curve = curveGraphInput(*in.view, test, *in.settings);
        drawCursorPanel(surface, kPageCursorPanelRect, curve);
        (void)drawCurveGraph(surface, kPageCurveGraphRect, curve);
    } else if (kind == ReportKind::BarGraph) {
        (void)drawBarGraph(surface, kPageBarGraphRect, barGraphInput(*in.view, test, *in.settings));
    } else if (in.report) {
        page.rowsDrawn = drawTable(surface, printable, *in.report);
        if (!in.report->footer().empty())
            surface.drawText(in.report->footer(),
                             {0, printable.bottom + 3 * kPageRowHeight, 1800, printable.bottom},
                             TextAlign::Left, TextLayout::MultiLine);
    }
    surface.selectPen(pen);
    return page;
}
