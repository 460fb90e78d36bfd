// tensa42-cli board: the board of a testing day from the athlete database, as the program's
// testing panel shows, prints and exports it.

#include "cli/cli_command.h"
#include "cli/cli_database.h"
#include "cli/cli_page_pictures.h"
#include "cli/cli_util.h"
#include "core/datafiles/safe_file.h"
#include "core/render/day_board_page.h"
#include "store/day_board_source.h"
#include "store/program_home.h"
#include "store/protocol_library.h"
#include "store/store_service.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

const char kName[] = "board";

const char kHelp[] =
    "usage: tensa42-cli board [--date YYYY-MM-DD] [--athlete NAME|ID] [--battery KEY]\n"
    "                         [--trials] [--format table|csv|json] [-o OUT]\n"
    "                         [--home DIR] [--database DB]\n\n"
    "The board of a testing day: for each athlete with trials that day and each test, the\n"
    "count of trials (excluded ones left out), the best (of the trials without quality\n"
    "flags; the lowest of a time) and the last value of the test's headline metric, as the\n"
    "program's testing panel shows it.\n\n"
    "  --date DATE     the day (default: today), in local time\n"
    "  --athlete A     one athlete only (a name, an id or a uid)\n"
    "  --battery KEY   the tests of this battery as the columns, in its order (default: the\n"
    "                  tests of the day's trials, jumps first)\n"
    "  --trials        the day's trials instead, one row each: athlete, date, time, test, the\n"
    "                  headline metrics of every test, flags, excluded\n"
    "  --format F      table (default), csv (RFC 4180, UTF-8, a point as decimal separator)\n"
    "                  or json\n"
    "  -o OUT          write there instead of standard output: .csv, or the printed board as\n"
    "                  .pdf or .png\n"
    "  --home DIR, --database DB   as for 'tensa42-cli db'\n\n"
    "Exit status: 0 done; 1 the database or the output failed; 2 a bad argument.\n";

std::string jsonNumber(double v, int decimals)
{
    return std::isfinite(v) ? historyNumber(v, decimals) : std::string();
}

std::string boardText(const DayBoard& b)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> head = {"athlete"};
    for (const BoardColumn& c : b.columns)
        for (const char* part : {"n", "best", "last"})
            head.push_back(boardColumnKey(c) + " " + part);
    rows.push_back(head);
    for (size_t r = 0; r < b.athletes.size(); ++r) {
        std::vector<std::string> row = {b.athletes[r]};
        for (size_t c = 0; c < b.columns.size(); ++c) {
            row.push_back(std::to_string(b.cells[r][c].count) + boardExportMark(b.cells[r][c]));
            row.push_back(boardNumber(b.columns[c], b.cells[r][c].best));
            row.push_back(boardNumber(b.columns[c], b.cells[r][c].last));
        }
        rows.push_back(row);
    }
    // Widths in characters, not bytes: names are UTF-8.
    auto width = [](const std::string& s) {
        return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char ch) {
            return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
        }));
    };
    std::vector<size_t> widths(head.size(), 0);
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], width(row[i]));
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            const std::string pad(widths[i] - width(row[i]), ' ');
            line += (i == 0 ? row[i] + pad : "  " + pad + row[i]);
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
    if (b.columns.size() > 0) {
        out += "\n";
        for (const BoardColumn& c : b.columns)
            out += boardColumnKey(c) + ": " + c.label +
                   (c.unit.empty() ? "" : " (" + c.unit + ")") + "\n";
    }
    bool exports = false;
    for (const auto& row : b.cells)
        for (const BoardCell& cell : row)
            exports = exports || cell.exports > 0;
    if (exports)
        out += std::string(kBoardExportsLegend) + "\n";
    return out;
}

std::string boardJson(const DayBoard& b, const std::string& date)
{
    JsonWriter json(2);
    json.beginObject().key("date").string(date).key("columns").beginArray();
    for (const BoardColumn& c : b.columns) {
        json.beginObject().key("test").string(testTypeName(c.type));
        if (c.boxHeightM)
            json.key("box_height_m").number(historyNumber(*c.boxHeightM, 2));
        json.key("metric").string(c.metric).key("unit").string(c.unit).end();
    }
    json.end().key("athletes").beginArray();
    for (size_t r = 0; r < b.athletes.size(); ++r) {
        json.beginObject().key("athlete").string(b.athletes[r]).key("cells").beginArray();
        for (size_t c = 0; c < b.columns.size(); ++c) {
            const BoardCell& cell = b.cells[r][c];
            json.beginObject()
                .key("count")
                .integer(cell.count)
                .key("best")
                .number(jsonNumber(cell.best, b.columns[c].decimals))
                .key("last")
                .number(jsonNumber(cell.last, b.columns[c].decimals))
                .end();
        }
        json.end().end();
    }
    return json.end().end().text();
}

std::string trialsJson(const std::vector<BoardTrial>& trials)
{
    JsonWriter json;
    json.beginArray();
    for (const BoardTrial& t : trials) {
        json.beginObject()
            .key("trial")
            .integer(t.trialId)
            .key("athlete")
            .string(t.athlete)
            .key("time")
            .string(historyDateTime(t.time))
            .key("test")
            .string(testTypeName(t.testType))
            .key("excluded")
            .boolean(t.excluded)
            .key("metrics")
            .beginObject();
        for (const HistoryMetric& m : t.metrics)
            json.key(m.name).number(jsonNumber(m.value, std::max(m.decimals, 3)));
        json.end().key("flags").beginArray();
        for (const HistoryFlag& f : t.flags)
            json.string(f.code);
        json.end().end();
    }
    return json.end().text();
}

int run(const std::vector<std::string>& args)
{
    CliArgs cli({"--date", "--athlete", "--battery", "--format", "-o", "--home", "--database"},
                {"--trials"});
    if (const auto status = startCommand(cli, args, {kName, helpText(kHelp), 0, 0, ""}))
        return *status;
    OutputFormat format{};
    if (const int status = parseOutputFormat(kName, cli, format))
        return status;
    const std::optional<std::string> path = cli.value("-o");
    std::string lower = path.value_or("");
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto ends = [&lower](const char* suffix) {
        const std::string s(suffix);
        return lower.size() >= s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0;
    };
    const bool page = ends(".pdf") || ends(".png");
    // Qt SQL wants an application, a printed page one with fonts.
    const auto app = page ? drawingApplicationIfNone() : coreApplicationIfNone();
    if (const auto bad = badHome(cli))
        return cliUsageError(kName, *bad);

    QDate day = QDate::currentDate();
    if (const auto date = cli.value("--date")) {
        day = QDate::fromString(QString::fromStdString(*date), Qt::ISODate);
        if (!day.isValid())
            return cliUsageError(kName, "--date must be YYYY-MM-DD, not '" + *date + "'");
    }
    const int64_t noon = QDateTime(day, QTime(12, 0)).toSecsSinceEpoch();

    const QString homeDirectory = commandHome(cli);
    std::vector<BoardTest> columns;
    if (const auto key = cli.value("--battery")) {
        ProtocolLibrary library;
        QStringList problems;
        QString error;
        if (!loadProtocolLibrary(homeDirectory, library, problems, error))
            return cliFailure(kName, error.toStdString());
        const Battery* battery = library.battery(*key);
        if (!battery)
            return cliUsageError(kName, "there is no battery '" + *key + "'");
        columns = boardTestsOf(*battery, library);
    }

    ProgramHome home;
    QString error;
    if (!resolveProgramHome(homeDirectory,
                            QString::fromLocal8Bit(cli.value("--database").value_or("").c_str()),
                            home, error))
        return cliUsageError(kName, error.toStdString());
    StoreService service(home);
    if (!service.open(StoreService::Access::Read))
        return cliFailure(kName, service.error().toStdString());
    std::optional<int64_t> athleteId;
    if (const auto athlete = cli.value("--athlete")) {
        const Lookup found = service.findAthlete(QString::fromLocal8Bit(athlete->c_str()));
        if (found.id == 0)
            return cliUsageError(kName, found.message.toStdString());
        athleteId = found.id;
    }
    const auto trials = dayBoardTrials(service, noon, athleteId);
    if (!trials)
        return cliFailure(kName, service.error().toStdString());
    const DayBoard board = dayBoardByName(*trials, columns);
    const std::string date = day.toString(Qt::ISODate).toStdString();

    std::string out;
    if (cli.has("--trials"))
        out = format == OutputFormat::Json ? trialsJson(*trials) : dayTrialsCsv(*trials);
    else if (format == OutputFormat::Json)
        out = boardJson(board, date);
    else if (format == OutputFormat::Csv)
        out = dayBoardCsv(board);
    else
        out = "Testing day " + date + "\n\n" + boardText(board);

    if (path) {
        if (page) {
            if (!pagePictureSupport().write)
                return cliFailure(kName, "this build draws no pages (it was built without Qt's "
                                         "GUI parts)");
            std::string why;
            const std::string title = "Testing day " + date;
            if (!pagePictureSupport().write(
                    *path, [&](const SurfaceRect& area) { return dayBoardPageCount(board, area); },
                    [&](DrawSurface& s, const SurfaceRect& area, int page) {
                        drawDayBoardPage(s, area, board, title, page);
                    },
                    why))
                return cliFailure(kName, why);
            return 0;
        }
        if (cli.has("--trials") || format == OutputFormat::Csv || ends(".csv")) {
            if (!cli.has("--trials") && format != OutputFormat::Csv)
                out = dayBoardCsv(board);
        }
        if (!writeFileAtomically(*path, out))
            return cliFailure(kName, "cannot write " + *path);
        return 0;
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return cliFailure(kName, "cannot write the output");
    return 0;
}

const CliRegistrar registrar({kName, "the board of a testing day: athletes by tests", &run});

} // namespace
