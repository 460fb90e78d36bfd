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

// Characters that surely fit on one line of the widest column; a longer text (a flag's
// reason) gets a row of twice the height, broken over its lines.
constexpr size_t kSingleLineChars = 64;
// Room for the analysis method's note under the table: its lines at about 90 characters each,
// never less than this.
constexpr int32_t kMethodNoteHeight = 260;
constexpr int32_t kMethodNoteLineHeight = 45;
constexpr size_t kMethodNoteLineChars = 90;

int32_t methodNoteHeight(const std::string& note)
{
    const auto lines = static_cast<int32_t>(note.size() / kMethodNoteLineChars + 1);
    return std::max(kMethodNoteHeight, 20 + kMethodNoteLineHeight * lines);
}

bool isSentence(const ReportTable& report, int32_t row)
{
    for (int32_t i = 0; i < report.columnCount(); ++i)
        if (trimmedText(report.cell(row, i)).size() > kSingleLineChars)
            return true;
    return false;
}

int32_t rowHeight(const ReportTable& report, int32_t row)
{
    return isSentence(report, row) ? 2 * kPageRowHeight : kPageRowHeight;
}

// The first row of every page, and the row count at the end.
std::vector<int32_t> pageStarts(const SurfaceRect& printable, const ReportTable& report)
{
    const int32_t room = (kPageTableTop - 140) - (printable.bottom + kPageFooterHeight);
    std::vector<int32_t> starts{0};
    int32_t used = 0;
    for (int32_t r = 0; r < report.rowCount(); ++r) {
        const int32_t height = rowHeight(report, r);
        // A page takes at least one row, whatever the paper.
        if (used + height > room && r > starts.back()) {
            starts.push_back(r);
            used = 0;
        }
        used += height;
    }
    // The method's note goes under the last rows, on a page of its own when they leave no room.
    if (!report.footer().empty() && used + methodNoteHeight(report.footer()) > room &&
        report.rowCount() > 0)
        starts.push_back(report.rowCount());
    starts.push_back(report.rowCount());
    return starts;
}

TextAlign textAlign(ColumnAlignment alignment)
{
    switch (alignment) {
    case ColumnAlignment::Left:
        return TextAlign::Left;
    case ColumnAlignment::Right:
        return TextAlign::Right;
    default:
        return TextAlign::Center;
    }
}

// One page of a plain-cell table: its share of the rows in a closed box, each cell aligned as
// its column, and the page number under the box.
int32_t drawTablePage(DrawSurface& surface, const SurfaceRect& printable, const ReportTable& report,
                      int32_t page)
{
    const ColumnTable& table = report.columnTable();
    std::vector<int32_t> x{0};
    for (int32_t i = 0; i < table.count(); ++i)
        x.push_back(x.back() + table[i].printWidth);
    const std::vector<int32_t> starts = pageStarts(printable, report);
    const auto pages = static_cast<int32_t>(starts.size()) - 1;
    page = std::clamp<int32_t>(page, 0, pages - 1);
    const int32_t first = starts[static_cast<size_t>(page)];
    const int32_t last = starts[static_cast<size_t>(page) + 1];

    constexpr int32_t h = kPageTableTop;
    outline(surface, 0, h, 1900, h - 140);
    for (int32_t i = 0; i < table.count(); ++i)
        surface.drawText(std::string(table[i].title), {x[i] + 5, h - 10, x[i + 1], h - 140},
                         TextAlign::Center, TextLayout::MultiLine);
    int32_t top = h - 140;
    for (int32_t r = first; r < last; ++r) {
        const int32_t bottom = top - rowHeight(report, r);
        for (int32_t i = 0; i < table.count(); ++i) {
            const std::string text(trimmedText(report.cell(r, i)));
            const bool wrap = text.size() > kSingleLineChars;
            // One-line cells sit where those of the other rows do; a sentence starts at the top.
            const SurfaceRect box =
                wrap ? SurfaceRect{x[i] + 20, top - 15, x[i + 1] - 20, bottom + 5}
                     : SurfaceRect{x[i] + 20, top, x[i + 1] - 20, top - 60};
            surface.drawText(text, box, textAlign(table[i].alignment),
                             wrap ? TextLayout::MultiLine : TextLayout::SingleLine);
        }
        top = bottom;
    }
    outline(surface, 0, h - 140, 1900, top);
    if (page == pages - 1 && !report.footer().empty())
        surface.drawText(report.footer(),
                         {0, top - 20, 1800, top - methodNoteHeight(report.footer())},
                         TextAlign::Left, TextLayout::MultiLine);
    surface.drawText(pageNumberText(page + 1, pages),
                     {1300, printable.bottom + kPageFooterHeight - 20, 1800, printable.bottom},
                     TextAlign::Right, TextLayout::SingleLine);
    return last - first;
}

} // namespace

std::string pageNumberText(int32_t page, int32_t pages)
{
    return "Page " + std::to_string(page) + " of " + std::to_string(pages);
}

int32_t printedPageCount(const SurfaceRect& printable, const PrintedPageInput& in)
{
    const ReportKind kind = in.view->reportKind;
    if (!isListReport(kind) || !in.report || !in.report->columnTable().plainCells)
        return 1;
    return std::max<int32_t>(1, static_cast<int32_t>(pageStarts(printable, *in.report).size()) - 1);
}

std::string pageTitle(ReportKind kind, TestKind test)
{
    const std::string word = test == TestKind::Power ? "Power" : "";
    if (kind == ReportKind::CurveGraph || kind == ReportKind::BarGraph)
        return "Kavro " + word + " - Graph report";
    // The analyses are newer than the classic pages: theirs names the force test too.
    if (kind == ReportKind::JumpAnalysis || kind == ReportKind::ForceAnalysis)
        return "Kavro " + (word.empty() ? std::string("Force") : word) + " - Analysis report";
    if (isListReport(kind))
        return "Kavro " + word + " - Digital report";
    return {};
}

PrintedPageLayout printPage(DrawSurface& surface, const SurfaceRect& printable,
                            const PrintedPageInput& in, int32_t pageIndex)
{
    PrintedPageLayout layout;
    const ReportKind kind = in.view->reportKind;
    const TestRecord& test = *in.test;
    if (kind != ReportKind::CurveGraph && kind != ReportKind::BarGraph && !isListReport(kind))
        return layout;
    layout.blank = false;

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
    } else if (in.report && in.report->columnTable().plainCells) {
        layout.rowsDrawn = drawTablePage(surface, printable, *in.report, pageIndex);
    } else if (in.report) {
        layout.rowsDrawn = drawTable(surface, printable, *in.report);
        if (!in.report->footer().empty())
            surface.drawText(in.report->footer(),
                             {0, printable.bottom + 3 * kPageRowHeight, 1800, printable.bottom},
                             TextAlign::Left, TextLayout::MultiLine);
    }
    surface.selectPen(pen);
    return layout;
}
