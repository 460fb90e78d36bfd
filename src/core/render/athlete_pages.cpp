#include "core/render/athlete_pages.h"

#include "core/render/history_layout.h"
#include "core/render/paged_list.h"
#include "core/render/printed_page.h"
#include "core/render/trend_plot.h"

#include <algorithm>
#include <cmath>
#include <map>

using history_detail::Ruler;

namespace {

constexpr Rgb kBetter{200, 240, 200};
constexpr Rgb kWorse{250, 210, 210};
constexpr Rgb kBetterArrow{0, 140, 0};
constexpr Rgb kWorseArrow{200, 0, 0};
constexpr Rgb kRule{150, 150, 150};

std::string identityLine(const AthleteHistory& h)
{
    std::string line;
    auto add = [&](const std::string& part) {
        if (!line.empty())
            line += "    ";
        line += part;
    };
    if (!h.sex.empty())
        add("Sex: " + h.sex);
    if (h.birthYear > 0)
        add("Born: " + std::to_string(h.birthYear));
    if (h.heightCm > 0.0)
        add("Height: " + historyNumber(h.heightCm, 0) + " cm");
    add("Team: " + (h.team.empty() ? std::string("-") : h.team));
    if (!h.externalId.empty())
        add("ID: " + h.externalId);
    add("Trials: " + std::to_string(h.trials.size()));
    return line;
}

// An arrow up or down in a box of the given height, centred on x.
void drawArrow(DrawSurface& s, const Ruler& ru, int32_t x, int32_t top, bool up, Rgb colour)
{
    s.selectPen(colour);
    const int32_t h = ru.line * 2 / 3;
    const int32_t y0 = ru.below(top, (ru.line - h) / 2), y1 = ru.below(y0, h);
    const int32_t tip = up ? y0 : y1, tail = up ? y1 : y0;
    const int32_t w = h / 3;
    for (int32_t dx = -1; dx <= 1; ++dx) {
        s.moveTo(x + dx, tail);
        s.lineTo(x + dx, tip);
    }
    const int32_t back = up ? ru.below(tip, w) : ru.below(tip, -w);
    s.moveTo(x - w, back);
    s.lineTo(x, tip);
    s.lineTo(x + w + 1, back + (back > tip ? 1 : -1));
}

} // namespace

Rgb changeColour(ChangeMark mark)
{
    return mark == ChangeMark::Better ? kBetter : (mark == ChangeMark::Worse ? kWorse : kWhite);
}

std::vector<SessionRow> lastSessions(const AthleteHistory& history, TestType testType,
                                     const SwcSettings& swc, size_t count)
{
    const auto& metrics = mainMetricsOf(testType);
    std::map<int64_t, SessionRow> rows;
    for (const HistoryTrial& t : history.trials) {
        if (t.testType != testType || t.excluded || !t.flags.empty())
            continue;
        SessionRow& row = rows[localDay(t.time)];
        row.day = localDay(t.time);
        row.time = row.trials == 0 ? t.time : std::min(row.time, t.time);
        ++row.trials;
    }
    for (auto& [day, row] : rows)
        row.cells.resize(metrics.size());
    for (size_t m = 0; m < metrics.size(); ++m) {
        const BaselineOptions options = baselineOptionsFor(metrics[m].key, swc);
        const HistorySummary s =
            summariseHistory(metricValues(sameBoxHistory(history, testType, metrics[m].key),
                                          testType, metrics[m].key),
                             options);
        for (const SessionSummary& session : s.sessions) {
            auto it = rows.find(session.day);
            if (it == rows.end())
                continue;
            SessionRow::Cell& cell = it->second.cells[m];
            cell.hasValue = true;
            cell.best = session.best;
            cell.change =
                changeAgainst(session.best, session.baseline, options, metrics[m].decimals);
        }
    }
    std::vector<SessionRow> out;
    for (auto it = rows.rbegin(); it != rows.rend() && out.size() < count; ++it)
        out.push_back(it->second);
    return out;
}

namespace {

// The last sessions of a test type from y down (best of the day and its change, one row each);
// returns the y below them.
int32_t drawSessions(DrawSurface& surface, const SurfaceRect& area, const AthleteReportInput& input,
                     TestType type, int32_t y)
{
    const Ruler ru(surface);
    const AthleteHistory& h = *input.history;
    const auto& metrics = mainMetricsOf(type);
    const int32_t width = area.right - area.left;
    // Which smallest worthwhile change marks a change: the share of the SD, or the bands.
    std::string swc;
    bool shareUsed = false;
    for (const MainMetric& m : metrics) {
        if (!input.swc.band && input.swc.bands.count(m.key) != 0)
            swc += std::string(", ") + m.label + " " + swcText(input.swc, m.key, m.unit);
        else
            shareUsed = true;
    }
    if (input.swc.band)
        swc = swcText(input.swc, std::string(), std::string()) + " in each metric's unit";
    else if (shareUsed)
        swc = swcText(input.swc, std::string(), std::string()) + swc;
    else
        swc.erase(0, 2);
    surface.drawUtf8Text("Last sessions (best of the day; change against the baseline beyond " +
                             swc + ")",
                         ru.box(area.left, y, area.right, ru.line), TextAlign::Left);
    y = ru.below(y, ru.line * 3 / 2);
    // Five metrics (a pull's) need the room of a narrower date and count.
    const bool many = metrics.size() > 4;
    const int32_t dateWidth = width * (many ? 12 : 16) / 100;
    const int32_t countWidth = width * (many ? 6 : 8) / 100;
    const int32_t cellWidth = (width - dateWidth - countWidth) /
                              std::max<int32_t>(1, static_cast<int32_t>(metrics.size()));
    auto cellLeft = [&](size_t m) {
        return area.left + dateWidth + countWidth + static_cast<int32_t>(m) * cellWidth;
    };
    surface.drawUtf8Text("Date", ru.box(area.left, y, area.left + dateWidth, ru.line),
                         TextAlign::Left);
    surface.drawUtf8Text("Trials",
                         ru.box(area.left + dateWidth, y, cellLeft(0) - ru.line / 2, ru.line),
                         TextAlign::Right);
    // Label and unit on two lines: a long label fits its column.
    for (size_t m = 0; m < metrics.size(); ++m) {
        surface.drawUtf8Text(metrics[m].label,
                             ru.box(cellLeft(m), y, cellLeft(m) + cellWidth - ru.line, ru.line),
                             TextAlign::Right);
        surface.drawUtf8Text(
            std::string("(") + metrics[m].unit + ")",
            ru.box(cellLeft(m), ru.below(y, ru.line), cellLeft(m) + cellWidth - ru.line, ru.line),
            TextAlign::Right);
    }
    y = ru.below(y, ru.line * 2);
    surface.selectPen(kRule);
    surface.moveTo(area.left, y);
    surface.lineTo(area.right, y);
    const std::vector<SessionRow> sessions = lastSessions(h, type, input.swc, kReportSessions);
    for (const SessionRow& row : sessions) {
        surface.drawUtf8Text(historyDate(row.time),
                             ru.box(area.left, y, area.left + dateWidth, ru.line), TextAlign::Left);
        surface.drawUtf8Text(std::to_string(row.trials),
                             ru.box(area.left + dateWidth, y, cellLeft(0) - ru.line / 2, ru.line),
                             TextAlign::Right);
        for (size_t m = 0; m < metrics.size() && m < row.cells.size(); ++m) {
            const SessionRow::Cell& c = row.cells[m];
            if (!c.hasValue)
                continue;
            std::string value = historyNumber(c.best, metrics[m].decimals);
            if (c.change.known)
                value += " (" + signedHistoryNumber(c.change.change, metrics[m].decimals) + ")";
            const int32_t right = cellLeft(m) + cellWidth - ru.line;
            if (c.change.mark != ChangeMark::None) {
                surface.selectPen(changeColour(c.change.mark));
                surface.selectBrush(changeColour(c.change.mark));
                surface.rectangle({cellLeft(m) + ru.line, y, cellLeft(m) + cellWidth - ru.line / 4,
                                   ru.below(y, ru.line)});
                drawArrow(surface, ru, right + ru.line / 3, y, c.change.change > 0.0,
                          c.change.mark == ChangeMark::Better ? kBetterArrow : kWorseArrow);
            }
            surface.drawUtf8Text(value, ru.box(cellLeft(m), y, right - ru.line / 4, ru.line),
                                 TextAlign::Right);
        }
        y = ru.below(y, ru.line);
    }
    if (sessions.empty()) {
        surface.drawUtf8Text("No usable trials.", ru.box(area.left, y, area.right, ru.line),
                             TextAlign::Left);
        y = ru.below(y, ru.line);
    }
    return y;
}

// A page of the report: a test type's first page (trends, sessions and the start of its list
// of flags and exclusions), or one that goes on with that list.
struct ReportPage
{
    size_t type = 0; // index into the athlete's test types
    bool continued = false;
    size_t firstFlag = 0;
    size_t flags = 0;
};

// The flagged, excluded and annotated trials of a test type and those of other plates' exports,
// newest first.
std::vector<const HistoryTrial*> flaggedTrials(const AthleteHistory& h, TestType type)
{
    std::vector<const HistoryTrial*> out;
    for (auto it = h.trials.rbegin(); it != h.trials.rend(); ++it)
        if (it->testType == type &&
            (!it->flags.empty() || it->excluded || !it->notes.empty() || !it->source.empty()))
            out.push_back(&*it);
    return out;
}

// Trends three in a row where a test has more than four main metrics, else two.
size_t plotColumns(size_t metrics)
{
    return metrics > 4 ? 3 : 2;
}

int32_t plotHeight(const Ruler& ru)
{
    return ru.line * 11;
}

// Heights in the surface's units, as the drawing below steps down the page: the head every page
// has (title, name, identity, rule), a type's first page down to the title of its list of flags,
// and a page that goes on with that list.
int32_t pageHead(const Ruler& ru)
{
    return ru.line * 3 / 2 + ru.line + ru.line * 3 / 2 + ru.line / 2;
}

int32_t firstPageHead(const AthleteReportInput& input, TestType type, const Ruler& ru)
{
    const size_t metrics = mainMetricsOf(type).size();
    const auto rows =
        static_cast<int32_t>((metrics + plotColumns(metrics) - 1) / plotColumns(metrics));
    const auto sessions = static_cast<int32_t>(
        std::max<size_t>(1, lastSessions(*input.history, type, input.swc, kReportSessions).size()));
    return pageHead(ru) + ru.line * 3 / 2 + rows * (plotHeight(ru) + ru.line / 2) + ru.line / 2 +
           ru.line * 3 / 2 + ru.line * 2 + sessions * ru.line + ru.line + ru.line * 3 / 2;
}

int32_t continuedPageHead(const Ruler& ru)
{
    return pageHead(ru) + ru.line * 3 / 2 + ru.line * 3 / 2;
}

// Two lines for each flagged or excluded trial (a long reason wraps), and a line to spare at the
// bottom of the page.
std::vector<ReportPage> reportPages(const AthleteReportInput& input, const SurfaceRect& area,
                                    const Ruler& ru)
{
    std::vector<ReportPage> pages;
    if (input.history == nullptr)
        return {ReportPage{}};
    const std::vector<TestType> types = testTypesOf(*input.history);
    const int32_t height = std::abs(area.bottom - area.top);
    const int32_t item = ru.line * 2;
    for (size_t t = 0; t < types.size(); ++t) {
        const size_t flags = flaggedTrials(*input.history, types[t]).size();
        const int32_t firstRoom = height - firstPageHead(input, types[t], ru) - ru.line;
        ReportPage first{t, false, 0,
                         std::min(flags, static_cast<size_t>(std::max(firstRoom, 0) / item))};
        pages.push_back(first);
        const auto perPage = static_cast<size_t>(
            std::max<int32_t>(1, (height - continuedPageHead(ru) - ru.line) / item));
        for (size_t at = first.flags; at < flags; at += perPage)
            pages.push_back({t, true, at, std::min(perPage, flags - at)});
    }
    if (pages.empty())
        pages.push_back({});
    return pages;
}

} // namespace

int athleteReportPageCount(const AthleteReportInput& input, const SurfaceRect& printable)
{
    return static_cast<int>(reportPages(input, printable, Ruler(true)).size());
}

void drawAthleteReportPage(DrawSurface& surface, const SurfaceRect& area,
                           const AthleteReportInput& input, int page)
{
    SurfaceStateSaver saver(surface);
    const Ruler ru(surface);
    surface.setBackgroundMode(BackgroundMode::Transparent);
    surface.setTextColor(kBlack);
    if (input.history == nullptr)
        return;
    const AthleteHistory& h = *input.history;
    const std::vector<TestType> types = testTypesOf(h);
    const std::vector<ReportPage> pages = reportPages(input, area, ru);

    int32_t y = area.top;
    surface.drawUtf8Text("Athlete report", ru.box(area.left, y, area.right, ru.line),
                         TextAlign::Left);
    surface.drawUtf8Text(pageNumberText(page + 1, static_cast<int32_t>(pages.size())),
                         ru.box(area.left, y, area.right, ru.line), TextAlign::Right);
    y = ru.below(y, ru.line * 3 / 2);
    surface.drawUtf8Text(h.shownName(), ru.box(area.left, y, area.right, ru.line), TextAlign::Left);
    y = ru.below(y, ru.line);
    surface.drawUtf8Text(identityLine(h), ru.box(area.left, y, area.right, ru.line),
                         TextAlign::Left);
    y = ru.below(y, ru.line * 3 / 2);
    surface.selectPen(kRule);
    surface.moveTo(area.left, y);
    surface.lineTo(area.right, y);
    y = ru.below(y, ru.line / 2);
    if (types.empty() || page < 0 || page >= static_cast<int>(pages.size())) {
        surface.drawUtf8Text("No trials.", ru.box(area.left, y, area.right, ru.line),
                             TextAlign::Left);
        return;
    }
    const ReportPage& here = pages[static_cast<size_t>(page)];
    const TestType type = types[here.type];
    const auto& metrics = mainMetricsOf(type);
    surface.drawUtf8Text(testTypeLabel(type) + (here.continued ? " (continued)" : ""),
                         ru.box(area.left, y, area.right, ru.line), TextAlign::Left);
    y = ru.below(y, ru.line * 3 / 2);

    if (!here.continued) {
        // The trends, two or three in a row.
        const int32_t width = area.right - area.left;
        const auto columns = static_cast<int32_t>(plotColumns(metrics.size()));
        for (size_t m = 0; m < metrics.size(); ++m) {
            const int32_t col = static_cast<int32_t>(m) % columns;
            const int32_t row = static_cast<int32_t>(m) / columns;
            const int32_t left = area.left + col * width / columns;
            const int32_t top = ru.below(y, row * (plotHeight(ru) + ru.line / 2));
            TrendPlotInput plot;
            plot.title = metrics[m].label;
            plot.unit = metrics[m].unit;
            plot.decimals = metrics[m].decimals;
            plot.values =
                metricValues(sameBoxHistory(h, type, metrics[m].key), type, metrics[m].key);
            plot.options = baselineOptionsFor(metrics[m].key, input.swc);
            drawTrendPlot(
                surface, plot,
                {left, top, left + width / columns - ru.line / 2, ru.below(top, plotHeight(ru))});
        }
        const auto plotRows =
            static_cast<int32_t>((static_cast<int32_t>(metrics.size()) + columns - 1) / columns);
        y = ru.below(y, plotRows * (plotHeight(ru) + ru.line / 2) + ru.line / 2);
        y = drawSessions(surface, area, input, type, y);
        y = ru.below(y, ru.line);
    }

    // Flagged, excluded and annotated trials, newest first, those of this page.
    surface.drawUtf8Text(here.continued ? "Flags, exclusions and notes (continued)"
                                        : "Flags, exclusions and notes",
                         ru.box(area.left, y, area.right, ru.line), TextAlign::Left);
    y = ru.below(y, ru.line * 3 / 2);
    const std::vector<const HistoryTrial*> flagged = flaggedTrials(h, type);
    for (size_t i = here.firstFlag; i < here.firstFlag + here.flags && i < flagged.size(); ++i) {
        const HistoryTrial& t = *flagged[i];
        std::string line = historyDateTime(t.time) + "  ";
        if (t.excluded)
            line += "excluded: " + (t.excludeReason.empty() ? std::string("-") : t.excludeReason);
        for (const HistoryFlag& f : t.flags)
            line += (line.back() == ' ' ? "" : "; ") + f.code + ": " + f.reason;
        if (!t.notes.empty())
            line += (line.back() == ' ' ? "" : "; ") + std::string("note: ") + t.notes;
        if (!t.source.empty())
            line += (line.back() == ' ' ? "" : "; ") + std::string("export ") + t.source;
        // Two lines for a long reason.
        surface.drawUtf8Text(line, ru.box(area.left, y, area.right, ru.line * 2), TextAlign::Left,
                             TextLayout::MultiLine);
        y = ru.below(y, ru.line * 2);
    }
    if (flagged.empty())
        surface.drawUtf8Text("None.", ru.box(area.left, y, area.right, ru.line), TextAlign::Left);
    else if (here.firstFlag + here.flags < flagged.size())
        surface.drawUtf8Text("Continued on the next page.",
                             ru.box(area.left, y, area.right, ru.line), TextAlign::Left);
}

namespace {

// The team page: title, metric and its explanation, column titles above the rows; a blank line
// and the two lines of the legend below.
constexpr ListPage kTeamPage{10, 6};

} // namespace

int teamPageCount(const TeamStatus& status, const SurfaceRect& printable)
{
    return kTeamPage.rows(printable, Ruler(true).line, status.rows.size()).pages();
}

int32_t teamPageHeight(const TeamStatus& status, bool printing)
{
    return kTeamPage.height(Ruler(printing).line, status.rows.size());
}

void drawTeamPage(DrawSurface& surface, const SurfaceRect& area, const TeamStatus& status, int page)
{
    SurfaceStateSaver saver(surface);
    const Ruler ru(surface);
    surface.setBackgroundMode(BackgroundMode::Transparent);
    surface.setTextColor(kBlack);
    const PagedList list = kTeamPage.rows(area, ru.line, status.rows.size());
    int32_t y = area.top;
    const std::string team = status.allAthletes    ? std::string("all athletes")
                             : status.team.empty() ? std::string("(no team)")
                                                   : status.team;
    surface.drawUtf8Text("Team status: " + team, ru.box(area.left, y, area.right, ru.line),
                         TextAlign::Left);
    // Pages number themselves; the screen shows every row on one.
    if (surface.isPrinting())
        surface.drawUtf8Text(pageNumberText(page + 1, list.pages()),
                             ru.box(area.left, y, area.right, ru.line), TextAlign::Right);
    y = ru.below(y, ru.line * 3 / 2);
    std::string what = testTypeLabel(status.testType) + ": " +
                       (status.label.empty() ? status.metric : status.label);
    if (!status.unit.empty())
        what += " (" + status.unit + ")";
    surface.drawUtf8Text(what, ru.box(area.left, y, area.right, ru.line), TextAlign::Left);
    y = ru.below(y, ru.line);
    surface.drawUtf8Text("The best of each athlete's latest session against the mean of their "
                         "previous sessions.",
                         ru.box(area.left, y, area.right, ru.line), TextAlign::Left);
    y = ru.below(y, ru.line * 3 / 2);

    const int32_t width = area.right - area.left;
    const int32_t x[] = {area.left,
                         area.left + width * 30 / 100,
                         area.left + width * 46 / 100,
                         area.left + width * 60 / 100,
                         area.left + width * 74 / 100,
                         area.left + width * 88 / 100,
                         area.right};
    const char* titles[] = {"Athlete", "Latest", "Value", "Baseline", "Change", "%"};
    for (int i = 0; i < 6; ++i)
        surface.drawUtf8Text(titles[i], ru.box(x[i], y, x[i + 1] - ru.line / 2, ru.line),
                             i == 0 ? TextAlign::Left : TextAlign::Right);
    y = ru.below(y, ru.line);
    surface.selectPen(kRule);
    surface.moveTo(area.left, y);
    surface.lineTo(area.right, y);
    for (size_t i = list.first(page); i < list.end(page); ++i) {
        const TeamRow& r = status.rows[i];
        if (r.change.mark != ChangeMark::None) {
            surface.selectPen(changeColour(r.change.mark));
            surface.selectBrush(changeColour(r.change.mark));
            surface.rectangle({x[2], y, area.right, ru.below(y, ru.line)});
        }
        std::string cells[6] = {r.athlete, "-", "-", "-", "-", "-"};
        if (r.boxHeightM)
            cells[0] += " (box " + boxHeightText(*r.boxHeightM) + ")";
        if (r.hasValue) {
            cells[1] = historyDate(r.latestTime);
            cells[2] = historyNumber(r.latest, status.decimals);
            if (r.baseline.sessions > 0)
                cells[3] = historyNumber(r.baseline.mean, status.decimals);
            if (r.change.known) {
                cells[4] = signedHistoryNumber(r.change.change, status.decimals);
                cells[5] = signedHistoryNumber(r.change.percent, 1) + " %";
            }
        }
        for (int c = 0; c < 6; ++c)
            surface.drawUtf8Text(cells[c], ru.box(x[c], y, x[c + 1] - ru.line / 2, ru.line),
                                 c == 0 ? TextAlign::Left : TextAlign::Right);
        y = ru.below(y, ru.line);
    }
    if (status.rows.empty()) {
        surface.drawUtf8Text("No athletes.", ru.box(area.left, y, area.right, ru.line),
                             TextAlign::Left);
        y = ru.below(y, ru.line);
    }
    y = ru.below(y, ru.line);
    surface.drawUtf8Text(
        "Green: better than the baseline by more than the smallest worthwhile "
        "change" +
            (status.swc.empty() ? std::string() : " (" + status.swc + ")") + "; red: worse.",
        ru.box(area.left, y, area.right, ru.line * 2), TextAlign::Left, TextLayout::MultiLine);
}
