// tensa42-cli db: the athlete database from the command line (import, sync, rebuild, lists,
// trends, reanalysis and the athlete and trial changes).

#include "cli/cli_command.h"
#include "cli/cli_database.h"
#include "cli/cli_page_pictures.h"
#include "cli/cli_pictures.h"
#include "cli/cli_util.h"
#include "cli/cmd_db_user.h"
#include "core/datafiles/cp1252.h"
#include "core/datafiles/safe_file.h"
#include "core/render/athlete_pages.h"
#include "core/version.h"
#include "store/analysis_settings.h"
#include "store/athlete_history_source.h"
#include "store/athlete_store.h"
#include "store/store_home.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>

TrendPictureSupport& trendPictureSupport()
{
    static TrendPictureSupport support;
    return support;
}

PagePictureSupport& pagePictureSupport()
{
    static PagePictureSupport support;
    return support;
}

namespace {

const char kUsage[] =
    "usage: tensa42-cli db SUBCOMMAND [OPTIONS]\n\n"
    "The athlete database: every recording as a trial of an athlete, with the metrics and\n"
    "quality flags of the jump and force analyses. The data files stay the record; the\n"
    "database indexes them and never changes or deletes one.\n\n"
    "Subcommands:\n"
    "  import FOLDER...          add every .t42/.v42 below the folders (again: nothing twice)\n"
    "  sync                      add recordings saved while the database was unreachable and\n"
    "                            everything new in the home's DATA folder\n"
    "  rebuild FOLDER...         make the trials again from the folders\n"
    "  athletes [--team T] [--name PART]\n"
    "  trials [--athlete NAME|ID] [--since DATE] [--until DATE] [--test TYPE] [--unassigned]\n"
    "  trend --athlete NAME|ID --metric NAME [--test TYPE] [-o OUT.png|OUT.svg|OUT.pdf]\n"
    "  metrics [--athlete NAME|ID]   the metric names there are values for\n"
    "  reanalyse                 recompute trials analysed by an older analysis version or\n"
    "                            with other settings than the home's\n"
    "  merge-athletes A B        B's trials go to A, and B is removed\n"
    "  rename-athlete A NAME\n"
    "  set-team A TEAM           (\"\" for none)\n"
    "  assign TRIAL A            give a trial that waits to be assigned to an athlete\n"
    "  exclude TRIAL --reason TEXT | --include\n"
    "  report --athlete NAME|ID -o OUT.pdf|OUT.png   the athlete report\n"
    "  team [--team T] --metric NAME [-o OUT.pdf|OUT.png]   latest values against baselines\n"
    "  user add NAME --role admin|coach|athlete [--athlete ID] [--password-stdin]\n"
    "  user passwd NAME [--password-stdin] | user remove NAME | user list\n"
    "                            the logins of the web view (tensa42-cli serve)\n\n"
    "Options of every subcommand:\n"
    "  --database DB   an SQLite file, or a PostgreSQL URL postgresql://USER@HOST[:PORT]/DB\n"
    "                  (?host=/socket/folder for a Unix socket; the password comes from\n"
    "                  ~/.pgpass or PGPASSWORD, never from the URL). Default: the environment\n"
    "                  variable TENSA42_DATABASE, else the database chosen in the program\n"
    "                  (tensa42.ini of the home), else tensa42.db in the home\n"
    "  --home DIR      the program's home (tensa42.cfg, DATA) instead of the program's folder;\n"
    "                  its analysis settings (Setup > Analysis settings in the program) are\n"
    "                  used for the trials added and reanalysed, and its smallest worthwhile\n"
    "                  change for reports and team status\n"
    "  --format F      table (default), csv (header row, RFC 4180) or json, where rows are\n"
    "                  printed\n\n"
    "A and B are an athlete's id or name (trimmed, spaces collapsed, any case); a name that\n"
    "fits several athletes is refused with their ids. DATE is YYYY-MM-DD in local time;\n"
    "--until includes its day. 'tensa42-cli db SUBCOMMAND --help' describes one.\n\n"
    "Exit status: 0 done; 1 the database failed or files were refused; 2 bad options.\n";

struct Sub
{
    const char* name;
    const char* help;
    std::set<std::string> options;
    std::set<std::string> flags;
    size_t minPositional;
    size_t maxPositional;
    const char* positionalMessage;
};

enum class Format
{
    Table,
    Csv,
    Json
};

// A printed list: cells as text; numeric columns are right-aligned and JSON numbers.
struct Listing
{
    std::vector<std::string> columns;
    std::set<std::string> numeric;
    std::vector<std::vector<std::string>> rows;
};

// Display width of UTF-8 text: its code points.
size_t widthOf(const std::string& text)
{
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

std::string render(const Listing& l, Format format)
{
    std::string out;
    if (format == Format::Csv) {
        for (size_t i = 0; i < l.columns.size(); ++i)
            out += (i ? "," : "") + csvField(l.columns[i]);
        out += "\r\n";
        for (const auto& row : l.rows) {
            for (size_t i = 0; i < row.size(); ++i)
                out += (i ? "," : "") + csvField(row[i]);
            out += "\r\n";
        }
        return out;
    }
    if (format == Format::Json) {
        out = "[";
        for (size_t r = 0; r < l.rows.size(); ++r) {
            out += r ? ",\n {" : "\n {";
            for (size_t i = 0; i < l.columns.size(); ++i) {
                const std::string& cell = l.rows[r][i];
                std::string value;
                if (l.numeric.count(l.columns[i]) != 0)
                    value = cell.empty() ? "null" : cell;
                else
                    value = jsonString(cell);
                out += (i ? ", " : "") + jsonString(l.columns[i]) + ": " + value;
            }
            out += "}";
        }
        return out + (l.rows.empty() ? "]\n" : "\n]\n");
    }
    std::vector<size_t> width(l.columns.size());
    for (size_t i = 0; i < l.columns.size(); ++i)
        width[i] = widthOf(l.columns[i]);
    for (const auto& row : l.rows)
        for (size_t i = 0; i < row.size(); ++i)
            width[i] = std::max(width[i], std::max<size_t>(widthOf(row[i]), 1));
    auto line = [&](const std::vector<std::string>& cells, bool header) {
        std::string text;
        for (size_t i = 0; i < cells.size(); ++i) {
            std::string cell = cells[i].empty() && !header ? "-" : cells[i];
            const std::string pad(width[i] - widthOf(cell), ' ');
            const bool right = l.numeric.count(l.columns[i]) != 0;
            text += (i ? "  " : "") + (right ? pad + cell : cell + pad);
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text + "\n";
    };
    out = line(l.columns, true);
    for (const auto& row : l.rows)
        out += line(row, false);
    return out;
}

std::string fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return {};
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                         std::clamp(decimals, 0, 9));
    if (ec != std::errc())
        return {};
    std::string s(text, end);
    if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos)
        s.erase(0, 1);
    return s;
}

std::string unknownTestType(const std::string& text)
{
    return "--test must be cmj, sj, drop, hops, isometric or force, not '" + text + "'";
}

std::string timeText(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toStdString();
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// What every subcommand shares once its options are read.
struct Context
{
    Context(const char* n, CliArgs& a) : name(n), args(a) {}
    const char* name; // "db import" for messages
    CliArgs& args;
    Format format = Format::Table;
    QString home;
    AthleteStore store;
    DatabaseLocation location;
    SwcSettings swc; // the home's, or --swc
};

int failure(const Context& c, const QString& message)
{
    return cliFailure(c.name, utf8(message));
}

// An athlete by id or name; 0 with a message when none or several fit.
int64_t findAthlete(Context& c, const std::string& text, std::string& message)
{
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](char ch) {
            return std::isdigit(static_cast<unsigned char>(ch)) != 0;
        })) {
        const auto id = parseNumber(text);
        if (id && *id > 0 && *id < 9e15) {
            if (c.store.athlete(static_cast<int64_t>(*id)))
                return static_cast<int64_t>(*id);
        }
    }
    const auto found = c.store.athletesNamed(QString::fromStdString(text));
    if (found.size() == 1)
        return found.front().id;
    if (found.empty()) {
        message = "no athlete '" + text + "'";
        return 0;
    }
    message = "several athletes are called '" + text + "'; give one of their ids:";
    for (const AthleteRecord& a : found)
        message += " " + std::to_string(a.id) + (a.team.isEmpty() ? "" : " (" + utf8(a.team) + ")");
    return 0;
}

bool parseDate(const std::string& text, int64_t& seconds, bool endOfDay)
{
    const QDate date = QDate::fromString(QString::fromStdString(text), Qt::ISODate);
    if (!date.isValid() || text.size() != 10)
        return false;
    const QDate day = endOfDay ? date.addDays(1) : date;
    seconds = QDateTime(day, QTime(0, 0)).toSecsSinceEpoch();
    return true;
}

int printListing(Context& c, const Listing& listing)
{
    const std::string text = render(listing, c.format);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return cliFailure(c.name, "cannot write the output");
    return 0;
}

// A progress line on standard error for long imports at a terminal.
ImportProgress progressLine(const char* verb)
{
    if (::isatty(STDERR_FILENO) == 0)
        return {};
    return [verb, last = std::chrono::steady_clock::time_point()](int done, int total,
                                                                  const QString&) mutable {
        const auto now = std::chrono::steady_clock::now();
        if (done == total) {
            std::fputs("\r\033[K", stderr);
        } else if (total >= 20 && now - last > std::chrono::milliseconds(100)) {
            last = now;
            std::fprintf(stderr, "\r%s %d/%d files", verb, done, total);
        }
        return true;
    };
}

int printSummary(Context& c, const ImportSummary& s)
{
    std::printf("added: %d\nalready there: %d\nrefused: %zu\n", s.added, s.alreadyThere,
                s.refused.size());
    if (s.unassigned > 0)
        std::printf("waiting to be assigned: %d (tensa42-cli db trials --unassigned)\n",
                    s.unassigned);
    for (const auto& [file, reason] : s.refused)
        std::printf("refused %s: %s\n", utf8(file).c_str(), utf8(reason).c_str());
    std::fflush(stdout);
    if (!s.failure.isEmpty())
        return failure(c, s.failure + QStringLiteral("; what was added before stays"));
    return s.refused.empty() ? 0 : 1;
}

QStringList folderArguments(const Context& c)
{
    QStringList folders;
    for (const std::string& p : c.args.positional())
        folders << QString::fromLocal8Bit(p.c_str());
    return folders;
}

QString dataFolder(const Context& c)
{
    return QDir(c.home).filePath(QStringLiteral("DATA"));
}

int runImport(Context& c)
{
    return printSummary(c, c.store.importFolders(folderArguments(c), progressLine("importing")));
}

int runRebuild(Context& c)
{
    return printSummary(c, c.store.rebuild(folderArguments(c), progressLine("rebuilding")));
}

int runSync(Context& c)
{
    ImportSummary pending = addPendingRecordings(c.store, c.home);
    if (!pending.failure.isEmpty())
        return printSummary(c, pending);
    ImportSummary s;
    if (QFileInfo(dataFolder(c)).isDir())
        s = c.store.importFolders({dataFolder(c)}, progressLine("syncing"));
    s.added += pending.added;
    s.alreadyThere += pending.alreadyThere;
    s.unassigned += pending.unassigned;
    s.refused.insert(s.refused.begin(), pending.refused.begin(), pending.refused.end());
    return printSummary(c, s);
}

int runAthletes(Context& c)
{
    AthleteFilter filter;
    if (const auto team = c.args.value("--team"))
        filter.team = QString::fromStdString(*team).simplified();
    if (const auto name = c.args.value("--name"))
        filter.nameContains = QString::fromStdString(*name);
    const auto athletes = c.store.athletes(filter);
    if (!c.store.error().isEmpty())
        return failure(c, c.store.error());
    Listing l;
    l.columns = {"id", "name", "sex", "team", "trials", "birth_year", "height_cm", "external_id"};
    l.numeric = {"id", "trials", "birth_year", "height_cm"};
    for (const AthleteRecord& a : athletes)
        l.rows.push_back({std::to_string(a.id), utf8(a.name), utf8(a.sex), utf8(a.team),
                          std::to_string(a.trialCount),
                          a.birthYear ? std::to_string(*a.birthYear) : "",
                          a.heightCm ? fixed(*a.heightCm, 0) : "", utf8(a.externalId)});
    return printListing(c, l);
}

int runTrials(Context& c)
{
    TrialFilter filter;
    std::string message;
    if (const auto athlete = c.args.value("--athlete")) {
        const int64_t id = findAthlete(c, *athlete, message);
        if (id == 0)
            return cliFailure(c.name, message);
        filter.athleteId = id;
    }
    filter.unassignedOnly = c.args.has("--unassigned");
    for (const char* option : {"--since", "--until"}) {
        if (const auto text = c.args.value(option)) {
            int64_t seconds = 0;
            if (!parseDate(*text, seconds, std::string(option) == "--until"))
                return cliUsageError(c.name, std::string(option) +
                                                 " must be a date YYYY-MM-DD, not '" + *text + "'");
            (std::string(option) == "--since" ? filter.since : filter.until) = seconds;
        }
    }
    if (const auto test = c.args.value("--test")) {
        filter.testType = testTypeFromName(*test);
        if (!filter.testType)
            return cliUsageError(c.name, unknownTestType(*test));
    }
    const auto trials = c.store.trials(filter);
    if (!c.store.error().isEmpty())
        return failure(c, c.store.error());

    Listing l;
    l.columns = {"id",        "athlete", "athlete_id", "recorded_at", "kind",
                 "test_type", "file",    "flags",      "excluded",    "exclude_reason"};
    l.numeric = {"id", "athlete_id"};
    // The metric columns in the analyses' own order, as they first appear.
    std::map<std::string, size_t> metricColumn;
    for (const TrialRecord& t : trials)
        for (const TrialMetric& m : t.metrics)
            if (m.repetition == 0 && metricColumn.emplace(utf8(m.name), l.columns.size()).second) {
                l.columns.push_back(utf8(m.name));
                l.numeric.insert(utf8(m.name));
            }
    for (const TrialRecord& t : trials) {
        std::vector<std::string> row(l.columns.size());
        row[0] = std::to_string(t.id);
        row[1] = utf8(t.athleteId ? t.athleteName : QString());
        row[2] = t.athleteId ? std::to_string(*t.athleteId) : "";
        row[3] = timeText(t.recordedAt);
        row[4] = utf8(t.kind);
        row[5] = testTypeName(t.testType);
        row[6] = utf8(t.filePath);
        std::string flags;
        for (const TrialFlag& f : t.flags)
            flags += (flags.empty() ? "" : " ") + utf8(f.code);
        row[7] = flags;
        row[8] = t.excluded ? "yes" : "no";
        row[9] = utf8(t.excludeReason);
        for (const TrialMetric& m : t.metrics)
            if (m.repetition == 0)
                row[metricColumn.at(utf8(m.name))] = fixed(m.value, m.decimals);
        l.rows.push_back(std::move(row));
    }
    return printListing(c, l);
}

// --swc VALUE: a fixed smallest worthwhile change of every metric instead of the home's
// settings (by default 0.2 × the between-session SD).
bool readSwc(Context& c, int& status)
{
    const auto text = c.args.value("--swc");
    if (!text)
        return true;
    const auto v = parseNumber(*text);
    if (!v || !(*v > 0.0) || !std::isfinite(*v)) {
        status = cliUsageError(c.name, "--swc must be a positive number, not '" + *text + "'");
        return false;
    }
    c.swc.band = *v;
    return true;
}

// The test types among the athlete's trials with values of the metric, in the window's order.
std::vector<TestType> typesWithMetric(const AthleteHistory& history, const std::string& metric)
{
    std::vector<TestType> types;
    for (const TestType t : testTypesOf(history))
        if (!metricValues(history, t, metric).empty())
            types.push_back(t);
    return types;
}

std::string joined(const std::vector<TestType>& types)
{
    std::string out;
    for (const TestType t : types)
        out += (out.empty() ? "" : ", ") + std::string(testTypeName(t));
    return out;
}

int runTrend(Context& c)
{
    const auto athlete = c.args.value("--athlete");
    const auto metric = c.args.value("--metric");
    if (!athlete || !metric)
        return cliUsageError(c.name, "--athlete and --metric are required");
    const auto out = c.args.value("-o");
    int status = 0;
    if (!readSwc(c, status))
        return status;
    if (c.args.has("--swc") && !out)
        return cliUsageError(c.name, "--swc sets the band of the plot: give it with -o");
    std::string message;
    const int64_t id = findAthlete(c, *athlete, message);
    if (id == 0)
        return cliFailure(c.name, message);
    const auto testText = c.args.value("--test");
    std::optional<TestType> test;
    if (testText) {
        test = testTypeFromName(*testText);
        if (!test)
            return cliUsageError(c.name, unknownTestType(*testText));
    }
    auto noValues = [&] {
        return cliFailure(c.name, "no values of '" + *metric +
                                      "' for this athlete; 'tensa42-cli "
                                      "db metrics --athlete " +
                                      *athlete + "' lists the metrics");
    };
    // The test type the values come from: the one given, or the only one there is, as the
    // athletes window shows one test type's trend at a time.
    AthleteHistory history;
    TestType type = TestType::Force;
    if (out || test) {
        if (!loadAthleteHistory(c.store, id, history))
            return failure(c, c.store.error());
        const std::vector<TestType> types = typesWithMetric(history, *metric);
        if (types.empty())
            return noValues();
        if (test) {
            if (std::find(types.begin(), types.end(), *test) == types.end())
                return cliFailure(c.name, "no values of '" + *metric + "' in test type '" +
                                              testTypeName(*test) +
                                              "' for this athlete; there are in: " + joined(types));
            type = *test;
        } else if (types.size() > 1) {
            return cliUsageError(c.name, "'" + *metric + "' has values in several test types (" +
                                             joined(types) + "); choose one with --test TYPE");
        } else {
            type = types.front();
        }
    }
    if (out) {
        const TrendPlotInput input = athleteTrendInput(history, type, *metric, c.swc);
        std::string error;
        if (!trendPictureSupport().write(*out, input, error))
            return cliFailure(c.name, error);
        return 0;
    }
    auto points = c.store.trend(id, QString::fromStdString(*metric));
    if (!c.store.error().isEmpty())
        return failure(c, c.store.error());
    if (points.empty() && !c.store.metricNames(id).contains(QString::fromStdString(*metric)))
        return noValues();
    if (test) {
        std::set<int64_t> ofType;
        for (const HistoryTrial& t : history.trials)
            if (t.testType == type)
                ofType.insert(t.id);
        std::erase_if(points, [&](const TrendPoint& p) { return ofType.count(p.trialId) == 0; });
    }
    Listing l;
    l.columns = {"trial", "recorded_at", "value", "unit"};
    l.numeric = {"trial", "value"};
    for (const TrendPoint& p : points)
        l.rows.push_back({std::to_string(p.trialId), timeText(p.recordedAt),
                          fixed(p.value, p.decimals), utf8(p.unit)});
    return printListing(c, l);
}

int runMetrics(Context& c)
{
    std::optional<int64_t> athlete;
    if (const auto text = c.args.value("--athlete")) {
        std::string message;
        const int64_t id = findAthlete(c, *text, message);
        if (id == 0)
            return cliFailure(c.name, message);
        athlete = id;
    }
    const QStringList names = c.store.metricNames(athlete);
    if (!c.store.error().isEmpty())
        return failure(c, c.store.error());
    Listing l;
    l.columns = {"metric"};
    for (const QString& n : names)
        l.rows.push_back({utf8(n)});
    return printListing(c, l);
}

int runReanalyse(Context& c)
{
    const ImportSummary s = c.store.reanalyse(kAnalysisVersion, progressLine("reanalysing"));
    std::printf("reanalysed: %d\n", s.added);
    for (const auto& [file, reason] : s.refused)
        std::printf("not reanalysed %s: %s\n", utf8(file).c_str(), utf8(reason).c_str());
    std::fflush(stdout);
    if (!s.failure.isEmpty())
        return failure(c, s.failure);
    return s.refused.empty() ? 0 : 1;
}

int runMerge(Context& c)
{
    std::string message;
    const int64_t kept = findAthlete(c, c.args.positional()[0], message);
    if (kept == 0)
        return cliFailure(c.name, message);
    const int64_t gone = findAthlete(c, c.args.positional()[1], message);
    if (gone == 0)
        return cliFailure(c.name, message);
    if (!c.store.mergeAthletes(kept, gone))
        return failure(c, c.store.error());
    std::printf("merged athlete %lld into %lld\n", static_cast<long long>(gone),
                static_cast<long long>(kept));
    return 0;
}

int runRename(Context& c)
{
    std::string message;
    const int64_t id = findAthlete(c, c.args.positional()[0], message);
    if (id == 0)
        return cliFailure(c.name, message);
    if (QString::fromStdString(c.args.positional()[1]).simplified().isEmpty())
        return cliUsageError(c.name, "the new name is empty");
    if (!c.store.renameAthlete(id, QString::fromStdString(c.args.positional()[1])))
        return failure(c, c.store.error());
    return 0;
}

int runSetTeam(Context& c)
{
    std::string message;
    const int64_t id = findAthlete(c, c.args.positional()[0], message);
    if (id == 0)
        return cliFailure(c.name, message);
    if (!c.store.setTeam(id, QString::fromStdString(c.args.positional()[1])))
        return failure(c, c.store.error());
    return 0;
}

std::optional<int64_t> trialId(const std::string& text)
{
    const auto n = parseNumber(text);
    if (!n || *n < 1 || *n > 9e15 || *n != std::floor(*n))
        return std::nullopt;
    return static_cast<int64_t>(*n);
}

int runAssign(Context& c)
{
    const auto trial = trialId(c.args.positional()[0]);
    if (!trial)
        return cliUsageError(c.name,
                             "TRIAL must be a trial's id, not '" + c.args.positional()[0] + "'");
    std::string message;
    const int64_t athlete = findAthlete(c, c.args.positional()[1], message);
    if (athlete == 0)
        return cliFailure(c.name, message);
    if (!c.store.assignTrial(*trial, athlete))
        return failure(c, c.store.error());
    return 0;
}

int runExclude(Context& c)
{
    const auto trial = trialId(c.args.positional()[0]);
    if (!trial)
        return cliUsageError(c.name,
                             "TRIAL must be a trial's id, not '" + c.args.positional()[0] + "'");
    const bool include = c.args.has("--include");
    const auto reason = c.args.value("--reason");
    if (include == reason.has_value())
        return cliUsageError(c.name, "give --reason TEXT to exclude the trial, or --include to "
                                     "take it back");
    if (reason && QString::fromStdString(*reason).trimmed().isEmpty())
        return cliUsageError(c.name, "the reason is empty");
    if (!c.store.setTrialExcluded(*trial, !include, QString::fromStdString(reason.value_or(""))))
        return failure(c, c.store.error());
    return 0;
}

int runReport(Context& c)
{
    const auto athlete = c.args.value("--athlete");
    const auto out = c.args.value("-o");
    if (!athlete || !out)
        return cliUsageError(c.name, "--athlete and -o are required");
    int status = 0;
    if (!readSwc(c, status))
        return status;
    std::string message;
    const int64_t id = findAthlete(c, *athlete, message);
    if (id == 0)
        return cliFailure(c.name, message);
    AthleteHistory history;
    if (!loadAthleteHistory(c.store, id, history))
        return failure(c, c.store.error());
    AthleteReportInput input;
    input.history = &history;
    input.swc = c.swc;
    std::string error;
    if (!pagePictureSupport().write(
            *out, athleteReportPageCount(input),
            [&](DrawSurface& s, const SurfaceRect& area, int page) {
                drawAthleteReportPage(s, area, input, page);
            },
            error))
        return cliFailure(c.name, error);
    return 0;
}

int runTeam(Context& c)
{
    const auto metric = c.args.value("--metric");
    if (!metric)
        return cliUsageError(c.name, "--metric is required");
    int status = 0;
    if (!readSwc(c, status))
        return status;
    std::optional<QString> team;
    if (const auto t = c.args.value("--team"))
        team = QString::fromStdString(*t);
    if (!c.store.metricNames().contains(QString::fromStdString(*metric)))
        return cliFailure(c.name, "no values of '" + *metric +
                                      "' in the database; 'tensa42-cli db metrics' lists the "
                                      "metrics");
    TeamStatus teamStatus;
    if (!loadTeamStatus(c.store, team, QString::fromStdString(*metric), c.swc, teamStatus))
        return failure(c, c.store.error());
    if (const auto out = c.args.value("-o")) {
        std::string error;
        if (!pagePictureSupport().write(
                *out, 1,
                [&](DrawSurface& s, const SurfaceRect& area, int) {
                    drawTeamPage(s, area, teamStatus);
                },
                error))
            return cliFailure(c.name, error);
        return 0;
    }
    Listing l;
    l.columns = {"athlete", "latest", "value", "baseline", "change", "percent", "status", "unit"};
    l.numeric = {"value", "baseline", "change", "percent"};
    for (const TeamRow& r : teamStatus.rows) {
        std::vector<std::string> row(l.columns.size());
        row[0] = r.athlete;
        if (r.hasValue) {
            row[1] = historyDate(r.latestTime);
            row[2] = historyNumber(r.latest, teamStatus.decimals);
            row[7] = teamStatus.unit;
        }
        if (r.change.known) {
            row[3] = historyNumber(r.baseline.mean, teamStatus.decimals);
            row[4] = historyNumber(r.change.change, teamStatus.decimals);
            row[5] = historyNumber(r.change.percent, 1);
            row[6] = r.change.mark == ChangeMark::Better  ? "better"
                     : r.change.mark == ChangeMark::Worse ? "worse"
                                                          : "within";
        }
        l.rows.push_back(std::move(row));
    }
    return printListing(c, l);
}

struct SubCommand
{
    Sub shape;
    int (*run)(Context&);
};

const std::vector<SubCommand>& subcommands()
{
    static const std::vector<SubCommand> list = {
        {{"import",
          "usage: tensa42-cli db import FOLDER|FILE... [--database DB] [--home DIR]\n\n"
          "Adds every .t42 and .v42 file below the folders (with subfolders) as a trial\n"
          "of the athlete named in it (found by name and sex, else made). A file whose\n"
          "content is there already (also under another name) is not added again.\n"
          "Prints how many were added, already there and refused, and why each refused\n"
          "file was. Exit status 1 when a file was refused or the database failed\n"
          "(what was added before stays).\n",
          {},
          {},
          1,
          SIZE_MAX,
          "give at least one folder or file"},
         &runImport},
        {{"sync",
          "usage: tensa42-cli db sync [--database DB] [--home DIR]\n\n"
          "Adds the recordings that were saved while the database could not be reached,\n"
          "and every new recording in the home's DATA folder.\n",
          {},
          {},
          0,
          0,
          nullptr},
         &runSync},
        {{"rebuild",
          "usage: tensa42-cli db rebuild FOLDER... [--database DB] [--home DIR]\n\n"
          "Removes every trial from the database (athletes stay) and imports the\n"
          "folders again. Exclusions, notes and assignments come back for the files\n"
          "found again. No file is changed.\n",
          {},
          {},
          1,
          SIZE_MAX,
          "give at least one folder"},
         &runRebuild},
        {{"athletes",
          "usage: tensa42-cli db athletes [--team TEAM] [--name PART] [--format F]\n\n"
          "One row per athlete: id, name, sex, team, trials, birth_year, height_cm,\n"
          "external_id. --team lists one team, --name the names holding PART.\n",
          {"--team", "--name", "--format"},
          {},
          0,
          0,
          nullptr},
         &runAthletes},
        {{"trials",
          "usage: tensa42-cli db trials [--athlete NAME|ID] [--since DATE] [--until DATE]\n"
          "                          [--test TYPE] [--unassigned] [--format F]\n\n"
          "One row per trial, oldest first: id, athlete, athlete_id, recorded_at, kind,\n"
          "test_type (the analysis: cmj, sj, isometric, force, ...), file, flags, excluded,\n"
          "exclude_reason, then every metric of the whole trial. --unassigned lists the\n"
          "trials that wait for an athlete (two athletes fit their name).\n",
          {"--athlete", "--since", "--until", "--test", "--format"},
          {"--unassigned"},
          0,
          0,
          nullptr},
         &runTrials},
        {{"trend",
          "usage: tensa42-cli db trend --athlete NAME|ID --metric NAME [--test TYPE]\n"
          "                         [-o OUT [--swc VALUE]] [--format F]\n\n"
          "The athlete's values of one metric over time (excluded trials left out): trial,\n"
          "recorded_at, value, unit. --test keeps one test type (cmj, sj, force, ...).\n"
          "With -o OUT.png, OUT.svg or OUT.pdf the trend plot of the athletes window instead:\n"
          "every trial a point, the best of each day filled, flagged and excluded trials\n"
          "hollow, the baseline (the mean of the previous sessions) in the band of the\n"
          "smallest worthwhile change: the home's setting (by default 0.2 x the athlete's\n"
          "between-session SD), or --swc VALUE in the metric's unit. The plot shows one test\n"
          "type: give --test when the metric has values in several.\n",
          {"--athlete", "--metric", "--test", "-o", "--swc", "--format"},
          {},
          0,
          0,
          nullptr},
         &runTrend},
        {{"metrics",
          "usage: tensa42-cli db metrics [--athlete NAME|ID] [--format F]\n\n"
          "The names of the metrics there are values for.\n",
          {"--athlete", "--format"},
          {},
          0,
          0,
          nullptr},
         &runMetrics},
        {{"reanalyse",
          "usage: tensa42-cli db reanalyse [--database DB] [--home DIR]\n\n"
          "Computes the metrics and flags again of every trial analysed by an older\n"
          "version of the analyses than this program's, or with other settings than the\n"
          "home's analysis settings, from its file. Each trial keeps the settings it was\n"
          "computed with, so changed settings reach the stored metrics only through this.\n",
          {},
          {},
          0,
          0,
          nullptr},
         &runReanalyse},
        {{"merge-athletes",
          "usage: tensa42-cli db merge-athletes A B\n\n"
          "Every trial of B becomes A's; details A lacks are taken from B; B is\n"
          "removed.\n",
          {},
          {},
          2,
          2,
          "give two athletes: the one kept and the one merged into it"},
         &runMerge},
        {{"rename-athlete",
          "usage: tensa42-cli db rename-athlete A NAME\n",
          {},
          {},
          2,
          2,
          "give the athlete and the new name"},
         &runRename},
        {{"set-team",
          "usage: tensa42-cli db set-team A TEAM\n\nTEAM \"\" takes the athlete out of a team.\n",
          {},
          {},
          2,
          2,
          "give the athlete and the team"},
         &runSetTeam},
        {{"assign",
          "usage: tensa42-cli db assign TRIAL A\n\nMakes the trial one of athlete A's.\n",
          {},
          {},
          2,
          2,
          "give the trial's id and the athlete"},
         &runAssign},
        {{"exclude",
          "usage: tensa42-cli db exclude TRIAL --reason TEXT\n"
          "       tensa42-cli db exclude TRIAL --include\n\n"
          "An excluded trial stays listed (with its reason) but is left out of trends.\n"
          "--include takes it back.\n",
          {"--reason"},
          {"--include"},
          1,
          1,
          "give one trial's id"},
         &runExclude},
        {{"report",
          "usage: tensa42-cli db report --athlete NAME|ID -o OUT.pdf|OUT.png [--swc VALUE]\n\n"
          "The athlete report as printed by the program: identity, the trends of the main\n"
          "metrics, the last ten sessions (best of the day, change against the baseline: the\n"
          "mean of the previous sessions) and the flagged and excluded trials; one page per\n"
          "test type. A PNG gets one file per page (OUT.png, OUT-2.png, ...). A change counts\n"
          "beyond the smallest worthwhile change: the home's setting (by default 0.2 x the\n"
          "athlete's between-session SD), or --swc VALUE in the metric's unit.\n",
          {"--athlete", "-o", "--swc"},
          {},
          0,
          0,
          nullptr},
         &runReport},
        {{"team",
          "usage: tensa42-cli db team [--team TEAM] --metric NAME [-o OUT.pdf|OUT.png]\n"
          "                        [--swc VALUE] [--format F]\n\n"
          "Each athlete's latest session (best value) against their own baseline: athlete,\n"
          "latest, value, baseline, change, percent, status (better, worse or within the\n"
          "smallest worthwhile change: the home's setting, by default 0.2 x the athlete's\n"
          "between-session SD, or --swc VALUE in the metric's unit), unit. Without --team\n"
          "every athlete. With -o the printed team page instead.\n",
          {"--team", "--metric", "-o", "--swc", "--format"},
          {},
          0,
          0,
          nullptr},
         &runTeam},
    };
    return list;
}

int run(const std::vector<std::string>& args)
{
    if (args.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args[0] == "user")
        return runDbUser(std::vector<std::string>(args.begin() + 1, args.end()));
    const SubCommand* sub = nullptr;
    for (const SubCommand& s : subcommands())
        if (args[0] == s.shape.name)
            sub = &s;
    if (sub == nullptr)
        return cliUsageError("db", "unknown subcommand '" + args[0] +
                                       "'; 'tensa42-cli db --help' "
                                       "lists them");
    const std::string name = std::string("db ") + sub->shape.name;
    std::set<std::string> options = sub->shape.options;
    options.insert({"--database", "--home"});
    if (sub->run != &runTrend && sub->run != &runAthletes && sub->run != &runTrials &&
        sub->run != &runMetrics && sub->run != &runTeam)
        options.erase("--format");
    CliArgs cli(options, sub->shape.flags);
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (const auto status =
            startCommand(cli, rest,
                         {name.c_str(), helpText(sub->shape.help), sub->shape.minPositional,
                          sub->shape.maxPositional,
                          sub->shape.positionalMessage ? sub->shape.positionalMessage : ""}))
        return *status;

    Format format = Format::Table;
    if (const auto f = cli.value("--format")) {
        if (*f == "csv")
            format = Format::Csv;
        else if (*f == "json")
            format = Format::Json;
        else if (*f != "table")
            return cliUsageError(name.c_str(),
                                 "--format must be 'table', 'csv' or 'json', not '" + *f + "'");
    }
    const bool picture =
        (sub->run == &runTrend || sub->run == &runReport || sub->run == &runTeam) && cli.has("-o");
    if (picture &&
        (trendPictureSupport().write == nullptr || pagePictureSupport().write == nullptr))
        return cliFailure(name.c_str(), "this build draws no pictures (it was built without Qt's "
                                        "GUI parts)");

    // Qt SQL loads its drivers through the application object.
    std::unique_ptr<QCoreApplication> app;
    if (QCoreApplication::instance() == nullptr) {
        if (picture) {
            app = trendPictureSupport().makeApplication();
        } else {
            app = coreApplicationIfNone();
        }
    }

    Context c(name.c_str(), cli);
    c.format = format;
    if (const auto bad = badHome(cli))
        return cliUsageError(name.c_str(), *bad);
    c.home = commandHome(cli);
    bool configured = false;
    QString error;
    const QString given = QString::fromLocal8Bit(cli.value("--database").value_or("").c_str());
    if (!resolveDatabase(given, c.home, c.location, configured, error))
        return cliUsageError(name.c_str(), utf8(error));
    c.store.setDataDirectory(dataFolder(c));
    // The home's analysis settings: trials are added and reanalysed as the program would.
    QStringList problems;
    const AnalysisSettings settings = loadAnalysisSettings(c.home, &problems);
    for (const QString& p : problems)
        std::fprintf(stderr, "tensa42-cli %s: %s\n", name.c_str(), utf8(p).c_str());
    c.store.setAnalysisOptions(settings.analysis);
    c.swc = settings.swc;
    if (!c.store.open(c.location))
        return failure(c, c.store.error());
    return sub->run(c);
}

const CliRegistrar registrar({"db", "the athlete database: import, athletes, trials, trends",
                              &run});

} // namespace
