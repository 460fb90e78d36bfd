#include "core/render/day_board_page.h"

#include "core/render/history_layout.h"
#include "core/render/paged_list.h"
#include "core/render/printed_page.h"

#include <algorithm>
#include <cmath>

using history_detail::Ruler;

namespace {

constexpr Rgb kRule{150, 150, 150};
constexpr Rgb kHeader{230, 230, 230};

// The title and the three header lines above the rows; a blank line and the two lines of the
// legend below.
constexpr ListPage kBoardPage{9, 6};

} // namespace

int dayBoardPageCount(const DayBoard& board, const SurfaceRect& printable)
{
    return kBoardPage.rows(printable, Ruler(true).line, board.athletes.size()).pages();
}

int32_t dayBoardPageHeight(const DayBoard& board, bool printing)
{
    return kBoardPage.height(Ruler(printing).line, board.athletes.size());
}

void drawDayBoardPage(DrawSurface& surface, const SurfaceRect& area, const DayBoard& board,
                      const std::string& title, int page)
{
    SurfaceStateSaver saver(surface);
    const Ruler ru(surface);
    surface.setBackgroundMode(BackgroundMode::Transparent);
    surface.setTextColor(kBlack);
    const PagedList list = kBoardPage.rows(area, ru.line, board.athletes.size());
    int32_t y = area.top;
    surface.drawUtf8Text(title, ru.box(area.left, y, area.right, ru.line), TextAlign::Left);
    // Pages number themselves; the screen shows every row on one.
    if (surface.isPrinting())
        surface.drawUtf8Text(pageNumberText(page + 1, list.pages()),
                             ru.box(area.left, y, area.right, ru.line), TextAlign::Right);
    y = ru.below(y, ru.line * 3 / 2);

    const int32_t width = area.right - area.left;
    const int32_t nameRight = area.left + width * 22 / 100;
    const int columns = std::max<int>(1, static_cast<int>(board.columns.size()));
    const int32_t groupWidth = (area.right - nameRight) / columns;
    auto groupLeft = [&](size_t c) { return nameRight + static_cast<int32_t>(c) * groupWidth; };
    // A group: count, best and last, the count narrower.
    auto cellBox = [&](size_t c, int part, int32_t top) {
        const int32_t left = groupLeft(c);
        const int32_t edges[] = {left, left + groupWidth * 24 / 100, left + groupWidth * 62 / 100,
                                 left + groupWidth};
        return ru.box(edges[part], top, edges[part + 1] - ru.line / 3, ru.line);
    };

    // Two header lines: the test, then its metric; a third: n, best, last.
    surface.selectPen(kHeader);
    surface.selectBrush(kHeader);
    surface.rectangle({area.left, y, area.right, ru.below(y, ru.line * 3)});
    surface.drawUtf8Text("Athlete", ru.box(area.left, y, nameRight, ru.line), TextAlign::Left);
    for (size_t c = 0; c < board.columns.size(); ++c) {
        const BoardColumn& col = board.columns[c];
        const int32_t left = groupLeft(c);
        surface.drawUtf8Text(col.title, ru.box(left, y, left + groupWidth - ru.line / 3, ru.line),
                             TextAlign::Right);
        const std::string what = col.label + (col.unit.empty() ? "" : " (" + col.unit + ")");
        surface.drawUtf8Text(
            what, ru.box(left, ru.below(y, ru.line), left + groupWidth - ru.line / 3, ru.line),
            TextAlign::Right);
        const char* parts[] = {"n", "best", "last"};
        for (int p = 0; p < 3; ++p)
            surface.drawUtf8Text(parts[p], cellBox(c, p, ru.below(y, ru.line * 2)),
                                 TextAlign::Right);
    }
    y = ru.below(y, ru.line * 3);
    surface.selectPen(kRule);
    surface.moveTo(area.left, y);
    surface.lineTo(area.right, y);
    for (size_t r = list.first(page); r < list.end(page); ++r) {
        surface.drawUtf8Text(board.athletes[r], ru.box(area.left, y, nameRight, ru.line),
                             TextAlign::Left);
        for (size_t c = 0; c < board.columns.size(); ++c) {
            const BoardCell& cell = board.cells[r][c];
            surface.drawUtf8Text(cell.count > 0 ? std::to_string(cell.count) + boardExportMark(cell)
                                                : std::string("-"),
                                 cellBox(c, 0, y), TextAlign::Right);
            surface.drawUtf8Text(boardNumber(board.columns[c], cell.best), cellBox(c, 1, y),
                                 TextAlign::Right);
            surface.drawUtf8Text(boardNumber(board.columns[c], cell.last), cellBox(c, 2, y),
                                 TextAlign::Right);
        }
        y = ru.below(y, ru.line);
    }
    if (board.athletes.empty()) {
        surface.drawUtf8Text("No trials yet.", ru.box(area.left, y, area.right, ru.line),
                             TextAlign::Left);
        y = ru.below(y, ru.line);
    }
    y = ru.below(y, ru.line);
    surface.drawUtf8Text("n: trials not excluded; best: of the trials without quality flags "
                         "(the lowest of a time); last: the latest trial.",
                         ru.box(area.left, y, area.right, ru.line * 2), TextAlign::Left,
                         TextLayout::MultiLine);
    // The page's rows only: a page without exports says nothing of them.
    bool exports = false;
    for (size_t r = list.first(page); r < list.end(page); ++r)
        for (const BoardCell& cell : board.cells[r])
            exports = exports || cell.exports > 0;
    if (exports)
        surface.drawUtf8Text(kBoardExportsLegend,
                             ru.box(area.left, ru.below(y, ru.line * 2), area.right, ru.line * 2),
                             TextAlign::Left, TextLayout::MultiLine);
}
