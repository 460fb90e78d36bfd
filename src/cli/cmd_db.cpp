// tensa42-cli db: the athlete database from the command line (import, sync, rebuild, lists,
// trends, reanalysis and the athlete and trial changes).

#include "cli/cli_command.h"
#include "cli/cli_database.h"
#include "cli/cli_export.h"
#include "cli/cli_page_pictures.h"
#include "cli/cli_pictures.h"
#include "cli/cli_util.h"
#include "cli/cmd_db_user.h"
#include "core/datafiles/cp1252.h"
#include "core/datafiles/safe_file.h"
#include "core/render/athlete_pages.h"
#include "core/version.h"
#include "store/analysis_settings.h"
#include "store/athlete_names.h"
#include "store/file_names.h"
#include "store/program_home.h"
#include "store/store_service.h"
#include "store/store_text.h"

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

const char kExitStatus[] =
    "Exit status: 0 done; 1 files were refused, a sidecar file could not be written (the\n"
    "database has the decision), or an athlete or trial named is not there; 2 bad options\n"
    "(also a --database that names neither a database file nor a postgresql:// URL);\n"
    "3 the database failed (cannot be reached, a right is missing, a wait ran out, it is\n"
    "damaged, or older or newer than this program): what failed was not written.\n";

const char kUsageStart[] =
    "usage: tensa42-cli db SUBCOMMAND [OPTIONS]\n\n"
    "The athlete database: every recording as a trial of an athlete, with the metrics and\n"
    "quality flags of the jump and force analyses. The data files stay the record; the\n"
    "database indexes them and never changes or deletes one. The user's decisions\n"
    "(exclusions, notes, assignments, merges, renames, teams, test types) are kept apart and\n"
    "survive every rebuild; a trial's id never moves to another trial.\n\n"
    "Subcommands:\n"
    "  import FOLDER...          add every .t42/.v42 below the folders (again: nothing twice)\n"
    "  sync                      add recordings saved while the database was unreachable and\n"
    "                            everything new in the home's DATA folder\n"
    "  rebuild FOLDER... [--everything]\n"
    "                            make the trials this station added below the folders again\n"
    "                            from their files (--everything: every trial of the database)\n"
    "  athletes [--team T] [--name PART]\n"
    "  trials [--athlete NAME|ID] [--since DATE] [--until DATE] [--test TYPE] [--unassigned]\n"
    "  trend --athlete NAME|ID --metric NAME [--test TYPE] [-o OUT.png|OUT.svg|OUT.pdf]\n"
    "  metrics [--athlete NAME|ID]   the metric names there are values for\n"
    "  reanalyse                 recompute trials analysed by an older analysis version or\n"
    "                            with other settings than the home's\n"
    "  merge-athletes A B        B's trials go to A, and B is removed (its name finds A)\n"
    "  rename-athlete A NAME     (the former name still finds the athlete)\n"
    "  set-team A TEAM           (\"\" for none)\n"
    "  assign TRIAL A            give a trial to an athlete\n"
    "  exclude TRIAL --reason TEXT | --include\n"
    "  note TRIAL TEXT | --clear  a note on a trial\n"
    "  set-test TRIAL TYPE [--box-height M]   analyse a trial as another test type\n"
    "  report --athlete NAME|ID -o OUT.pdf|OUT.png   the athlete report\n"
    "  team [--team T] --metric NAME [--test TYPE] [-o OUT.pdf|OUT.png]\n"
    "                            latest values of one test against its baselines\n"
    "  stations                  the homes that added trials, with their machines\n"
    "  shared-setting KEY [VALUE]   what every station of the database shares\n"
    "  upgrade                   update an older database to this program's version\n"
    "  user add NAME --role admin|coach|athlete [--athlete ID] [--password-stdin]\n"
    "  user passwd NAME [--password-stdin] | user remove NAME | user list\n"
    "                            the logins of the web view (tensa42-cli serve)\n\n"
    "Options of every subcommand:\n"
    "  --database DB   an SQLite file, or a PostgreSQL URL postgresql://USER@HOST[:PORT]/DB\n"
    "                  (?host=/socket/folder for a Unix socket; the password comes from\n"
    "                  ~/.pgpass or PGPASSWORD, never from the URL; ?statement_timeout=S and\n"
    "                  the other waits, see the README). Default: the environment variable\n"
    "                  TENSA42_DATABASE, else the database chosen in the program\n"
    "                  (tensa42.ini of the home), else tensa42.db in the home. Only import,\n"
    "                  sync and rebuild make a missing SQLite file (named *.db), and say so\n"
    "  --home DIR      the program's home (tensa42.cfg, DATA) instead of the program's folder;\n"
    "                  its analysis settings (Setup > Analysis settings in the program) are\n"
    "                  used for the trials added and reanalysed, and its smallest worthwhile\n"
    "                  change for reports and team status\n"
    "  --format F      table (default), csv (header row, RFC 4180) or json, where rows are\n"
    "                  printed; a table shows control characters as escapes and shortens long\n"
    "                  texts, csv and json give them whole\n\n"
    "A and B are an athlete's id, uid or name (trimmed, spaces collapsed, any case; a former\n"
    "name too); a name that fits several athletes is refused with their ids. TRIAL is a\n"
    "trial's id or uid. DATE is YYYY-MM-DD in local time; --until includes its day. Commands\n"
    "that only read open the database read-only (a read-only file or mount is fine).\n"
    "'tensa42-cli db SUBCOMMAND --help' describes one.\n\n";

using Access = StoreService::Access;

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr int kExitDatabase = 3;

struct Sub
{
    const char* name;
    const char* help;
    std::set<std::string> options;
    std::set<std::string> flags;
    size_t minPositional;
    size_t maxPositional;
    const char* positionalMessage;
    Access access; // what it does with the database
};

// A printed list: cells as text; numeric columns are right-aligned and JSON numbers.
struct Listing
{
    std::vector<std::string> columns;
    std::set<std::string> numeric;
    std::vector<std::vector<std::string>> rows;
};

// A table cell holds at most this many characters; CSV and JSON give every text whole.
constexpr size_t kLongestCell = 48;

// Display width of UTF-8 text: its code points.
size_t widthOf(const std::string& text)
{
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// A cell for the terminal: control characters as escapes, a long text shortened with "…".
std::string tableCell(const std::string& text)
{
    std::string cell = terminalText(text);
    if (widthOf(cell) <= kLongestCell)
        return cell;
    size_t kept = 0, bytes = 0;
    while (bytes < cell.size()) {
        if ((static_cast<unsigned char>(cell[bytes]) & 0xC0) != 0x80 && ++kept == kLongestCell)
            break;
        ++bytes;
    }
    return cell.substr(0, bytes) + "\xE2\x80\xA6";
}

std::string render(const Listing& l, OutputFormat format)
{
    std::string out;
    if (format == OutputFormat::Csv) {
        out = csvLine(l.columns);
        for (const auto& row : l.rows)
            out += csvLine(row);
        return out;
    }
    if (format == OutputFormat::Json) {
        JsonWriter json;
        json.beginArray();
        for (const auto& row : l.rows) {
            json.beginObject();
            for (size_t i = 0; i < l.columns.size(); ++i) {
                json.key(l.columns[i]);
                if (l.numeric.count(l.columns[i]) != 0)
                    json.number(row[i]);
                else
                    json.string(row[i]);
            }
            json.end();
        }
        return json.end().text();
    }
    std::vector<std::vector<std::string>> cells;
    cells.reserve(l.rows.size());
    for (const auto& row : l.rows) {
        std::vector<std::string> shown;
        shown.reserve(row.size());
        for (const std::string& cell : row)
            shown.push_back(tableCell(cell));
        cells.push_back(std::move(shown));
    }
    std::vector<size_t> width(l.columns.size());
    for (size_t i = 0; i < l.columns.size(); ++i)
        width[i] = widthOf(l.columns[i]);
    for (const auto& row : cells)
        for (size_t i = 0; i < row.size(); ++i)
            width[i] = std::max(width[i], std::max<size_t>(widthOf(row[i]), 1));
    auto line = [&](const std::vector<std::string>& row, bool header) {
        std::string text;
        for (size_t i = 0; i < row.size(); ++i) {
            std::string cell = row[i].empty() && !header ? "-" : row[i];
            const std::string pad(width[i] - widthOf(cell), ' ');
            const bool right = l.numeric.count(l.columns[i]) != 0;
            text += (i ? "  " : "") + (right ? pad + cell : cell + pad);
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text + "\n";
    };
    out = line(l.columns, true);
    for (const auto& row : cells)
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

std::string unknownTestType(const std::string& option, const std::string& text)
{
    return option + " must be cmj, sj, drop, hops, isometric or force, not '" + text + "'";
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

// What every subcommand shares once its options are read. The database is opened by each
// subcommand after its own options were checked, as its access needs.
struct Context
{
    Context(const char* n, CliArgs& a, const ProgramHome& h, Access access)
        : name(n), args(a), home(h), access(access), store(h)
    {
    }
    const char* name; // "db import" for messages
    CliArgs& args;
    ProgramHome home;
    Access access;
    StoreService store;
    OutputFormat format = OutputFormat::Table;
    std::optional<SwcSettings> swc; // --swc instead of the home's
};

int failure(const Context& c, const QString& message, StoreFailure kind = StoreFailure::Database)
{
    std::fprintf(stderr, "tensa42-cli %s: %s\n", c.name, terminalText(utf8(message)).c_str());
    return kind == StoreFailure::Database ? kExitDatabase : kExitRefused;
}

int storeFailure(const Context& c)
{
    return failure(c, c.store.error(), c.store.failure());
}

// Opens the database as the subcommand needs: 0, or the exit status after the message.
int openDatabase(Context& c)
{
    if (c.store.open(c.access)) {
        if (c.store.created())
            std::printf("database: made %s\n", utf8(c.home.database.text).c_str());
        return 0;
    }
    if (c.store.failure() == StoreFailure::Database)
        return storeFailure(c);
    // A --database that names nothing usable is a bad option; the home's own database is
    // simply not there yet.
    if (c.home.databaseConfigured)
        return cliUsageError(c.name, terminalText(utf8(c.store.error())));
    return failure(c, c.store.error() + QStringLiteral("; 'tensa42-cli db import' makes one"),
                   StoreFailure::NotFound);
}

// An athlete by id, uid or name; 0 with the message printed and status set when none or
// several fit, or the database failed.
int64_t findAthlete(Context& c, const std::string& text, int& status)
{
    const Lookup found = c.store.findAthlete(QString::fromStdString(text));
    if (found.id == 0)
        status = failure(c, found.message, found.failure);
    return found.id;
}

int64_t findTrial(Context& c, const std::string& text, int& status)
{
    const Lookup found = c.store.findTrial(QString::fromStdString(text));
    if (found.id == 0)
        status = failure(c, found.message, found.failure);
    return found.id;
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

int printSummary(Context& c, const ImportSummary& s, bool rebuild = false)
{
    // A failed rebuild changed nothing: no counts that read as if it had.
    if (rebuild && !s.failure.isEmpty()) {
        for (const auto& [file, reason] : s.refused)
            std::printf("refused %s: %s\n", terminalText(utf8(shownPath(file))).c_str(),
                        terminalText(utf8(reason)).c_str());
        std::fflush(stdout);
        return failure(c, s.failure);
    }
    if (rebuild)
        std::printf("rebuilt: %d\n", s.rebuilt);
    std::printf("added: %d\nalready there: %d\nrefused: %zu\n", s.added, s.alreadyThere,
                s.refused.size());
    if (rebuild)
        std::printf("removed: %d\n", s.removed);
    if (s.unassigned > 0)
        std::printf("waiting to be assigned: %d (tensa42-cli db trials --unassigned)\n",
                    s.unassigned);
    for (const auto& [file, reason] : s.refused)
        std::printf("refused %s: %s\n", terminalText(utf8(shownPath(file))).c_str(),
                    terminalText(utf8(reason)).c_str());
    for (const auto& [file, note] : s.notes)
        std::printf("note %s: %s\n", terminalText(utf8(shownPath(file))).c_str(),
                    terminalText(utf8(note)).c_str());
    std::fflush(stdout);
    if (!s.failure.isEmpty())
        return failure(c, rebuild ? s.failure
                                  : s.failure + QStringLiteral("; what was added before stays"));
    return s.refused.empty() ? 0 : kExitRefused;
}

QStringList folderArguments(const Context& c)
{
    QStringList folders;
    for (const std::string& p : c.args.positional())
        folders << pathFromNative(QByteArray::fromStdString(p));
    return folders;
}

int runImport(Context& c)
{
    ExportImportSettings exports;
    std::string message;
    if (!exportOptionsFrom(c.args, exports.options, message))
        return cliUsageError(c.name, message);
    if (const auto pattern = c.args.value("--name-pattern")) {
        QString why;
        exports.namePattern = QString::fromStdString(*pattern);
        if (!checkNamePattern(exports.namePattern, why))
            return cliUsageError(c.name, "--name-pattern: " + utf8(why));
    }
    if (const auto athlete = c.args.value("--athlete")) {
        exports.athlete = cleanName(QString::fromStdString(*athlete));
        if (exports.athlete.isEmpty() || exports.athlete.size() > kMaxNameLength)
            return cliUsageError(c.name, "--athlete needs a name of at most " +
                                             std::to_string(kMaxNameLength) + " characters");
    }
    if (const auto test = c.args.value("--test")) {
        exports.testType = testTypeFromName(*test);
        if (!exports.testType)
            return cliUsageError(c.name, "--test must be cmj, sj, drop, hops, isometric or "
                                         "force, not '" +
                                             *test + "'");
    }
    if (const int status = openDatabase(c))
        return status;
    c.store.setExportImport(exports);
    return printSummary(c, c.store.importFolders(folderArguments(c), progressLine("importing")));
}

// A station as the user knows it: its machine and home.
QString stationName(Context& c, const QString& station)
{
    for (const StationRecord& s : c.store.stations())
        if (s.id == station)
            return QStringLiteral("%1 (%2)").arg(s.host, s.home);
    return station;
}

// The other stations' trials a rebuild of everything may remove, as "host (home): N trials".
QStringList otherStationsTrials(Context& c)
{
    QStringList out;
    for (const StationRecord& s : c.store.stations())
        if (s.id != c.store.home().stationId && s.trialCount > 0)
            out << QStringLiteral("%1 (%2): %3 trials").arg(s.host, s.home).arg(s.trialCount);
    return out;
}

int runRebuild(Context& c)
{
    if (const int status = openDatabase(c))
        return status;
    const bool everything = c.args.has("--everything");
    if (everything) {
        // Another laptop's history goes only when the user says so, knowing whose it is.
        const QStringList others = otherStationsTrials(c);
        if (c.store.failure() != StoreFailure::None)
            return storeFailure(c);
        if (!others.isEmpty() && !c.args.has("--yes")) {
            const std::string listed = terminalText(utf8(others.join(QStringLiteral("; "))));
            if (::isatty(STDIN_FILENO) == 0)
                return cliUsageError(c.name, "--everything removes the trials of other stations "
                                             "whose files are not below the folders: " +
                                                 listed + "; give --yes to go on");
            std::printf("--everything removes the trials of other stations whose files are not "
                        "below the folders: %s.\nGo on? [y/N] ",
                        listed.c_str());
            std::fflush(stdout);
            char answer[16] = {};
            if (std::fgets(answer, sizeof answer, stdin) == nullptr ||
                (answer[0] != 'y' && answer[0] != 'Y')) {
                std::printf("nothing was changed\n");
                return kExitUsage;
            }
        }
        std::printf("scope: every trial of the database\n");
    } else {
        std::printf("scope: the trials this station (%s) added below the folders\n",
                    terminalText(utf8(c.home.station)).c_str());
    }
    const ImportSummary s = c.store.rebuild(
        folderArguments(c), everything ? RebuildScope::Everything : RebuildScope::Folders,
        progressLine("rebuilding"));
    const int status = printSummary(c, s, true);
    for (const auto& [station, count] : s.removedByStation)
        std::printf("removed of station %s: %d\n",
                    terminalText(utf8(stationName(c, station))).c_str(), count);
    return status;
}

int runSync(Context& c)
{
    if (const int status = openDatabase(c))
        return status;
    return printSummary(c, c.store.sync(progressLine("syncing")));
}

int runAthletes(Context& c)
{
    AthleteFilter filter;
    if (const auto team = c.args.value("--team"))
        filter.team = cleanName(QString::fromStdString(*team));
    if (const auto name = c.args.value("--name"))
        filter.nameContains = QString::fromStdString(*name);
    if (const int status = openDatabase(c))
        return status;
    auto athletes = c.store.athletes(filter);
    if (c.store.failure() != StoreFailure::None)
        return storeFailure(c);
    // As the athletes window lists them: "Ängström" among the a's.
    std::stable_sort(
        athletes.begin(), athletes.end(),
        [](const AthleteRecord& a, const AthleteRecord& b) { return nameLess(a.name, b.name); });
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
            return cliUsageError(c.name, unknownTestType("--test", *test));
    }
    if (const int status = openDatabase(c))
        return status;
    if (const auto athlete = c.args.value("--athlete")) {
        int status = 0;
        const int64_t id = findAthlete(c, *athlete, status);
        if (id == 0)
            return status;
        filter.athleteId = id;
    }
    const auto trials = c.store.trials(filter);
    if (c.store.failure() != StoreFailure::None)
        return storeFailure(c);
    const std::map<int64_t, QString> labels = athleteLabels(c.store.athletes());
    if (c.store.failure() != StoreFailure::None)
        return storeFailure(c);

    Listing l;
    l.columns = {"id",   "athlete", "athlete_id", "recorded_at",    "kind", "test_type",
                 "file", "flags",   "excluded",   "exclude_reason", "notes"};
    l.numeric = {"id", "athlete_id"};
    // Exports of other plates among them: their rate, plates and how each was read.
    const bool exports = std::any_of(trials.begin(), trials.end(),
                                     [](const TrialRecord& t) { return !t.source.isEmpty(); });
    const size_t rateColumn = l.columns.size();
    if (exports) {
        l.columns.insert(l.columns.end(), {"rate_hz", "plates", "source"});
        l.numeric.insert({"rate_hz", "plates"});
    }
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
        if (t.athleteId) {
            const auto label = labels.find(*t.athleteId);
            row[1] = utf8(label != labels.end() ? label->second : t.athleteName);
        }
        row[2] = t.athleteId ? std::to_string(*t.athleteId) : "";
        row[3] = timeText(t.recordedAt);
        row[4] = utf8(t.kind);
        row[5] = testTypeName(t.testType);
        row[6] = utf8(shownPath(t.filePath));
        std::string flags;
        for (const TrialFlag& f : t.flags)
            flags += (flags.empty() ? "" : " ") + utf8(f.code);
        row[7] = flags;
        row[8] = t.excluded ? "yes" : "no";
        row[9] = utf8(t.excludeReason);
        row[10] = utf8(t.notes);
        if (exports) {
            row[rateColumn] = formatG9(t.rateHz);
            row[rateColumn + 1] = std::to_string(t.plates);
            row[rateColumn + 2] = utf8(t.source);
        }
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
    c.swc = c.home.settings.swc;
    c.swc->band = *v;
    return true;
}

SwcSettings swcOf(const Context& c)
{
    return c.swc.value_or(c.home.settings.swc);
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
    const auto testText = c.args.value("--test");
    std::optional<TestType> test;
    if (testText) {
        test = testTypeFromName(*testText);
        if (!test)
            return cliUsageError(c.name, unknownTestType("--test", *testText));
    }
    if (const int opened = openDatabase(c))
        return opened;
    const int64_t id = findAthlete(c, *athlete, status);
    if (id == 0)
        return status;
    auto noValues = [&] {
        return cliFailure(c.name, "no values of '" + terminalText(*metric) +
                                      "' for this athlete; 'tensa42-cli db metrics --athlete " +
                                      terminalText(*athlete) + "' lists the metrics");
    };
    // The test type the values come from: the one given, or the only one there is, as the
    // athletes window shows one test type's trend at a time.
    TestType type = TestType::Force;
    std::optional<AthleteHistory> history;
    if (out || test) {
        history = c.store.history(id);
        if (!history)
            return storeFailure(c);
        const std::vector<TestType> types = typesWithMetric(*history, *metric);
        if (types.empty())
            return noValues();
        if (test) {
            if (std::find(types.begin(), types.end(), *test) == types.end())
                return cliFailure(c.name, "no values of '" + terminalText(*metric) +
                                              "' in test type '" + testTypeName(*test) +
                                              "' for this athlete; there are in: " + joined(types));
            type = *test;
        } else if (types.size() > 1) {
            return cliUsageError(c.name, "'" + terminalText(*metric) +
                                             "' has values in several test types (" +
                                             joined(types) + "); choose one with --test TYPE");
        } else {
            type = types.front();
        }
    }
    if (out) {
        const TrendPlotInput input = athleteTrendInput(*history, type, *metric, swcOf(c));
        std::string error;
        if (!trendPictureSupport().write(*out, input, error))
            return cliFailure(c.name, error);
        return 0;
    }
    const auto points = c.store.trend(id, QString::fromStdString(*metric), test);
    if (c.store.failure() != StoreFailure::None)
        return storeFailure(c);
    if (points.empty()) {
        const QStringList names = c.store.metricNames(id);
        if (c.store.failure() != StoreFailure::None)
            return storeFailure(c);
        if (!names.contains(QString::fromStdString(*metric)))
            return noValues();
    }
    Listing l;
    l.columns = {"trial", "recorded_at", "value", "unit", "box_height_m"};
    l.numeric = {"trial", "value", "box_height_m"};
    for (const TrendPoint& p : points)
        l.rows.push_back({std::to_string(p.trialId), timeText(p.recordedAt),
                          fixed(p.value, p.decimals), utf8(p.unit),
                          p.boxHeightM ? fixed(*p.boxHeightM, 2) : std::string()});
    return printListing(c, l);
}

int runMetrics(Context& c)
{
    if (const int status = openDatabase(c))
        return status;
    std::optional<int64_t> athlete;
    if (const auto text = c.args.value("--athlete")) {
        int status = 0;
        const int64_t id = findAthlete(c, *text, status);
        if (id == 0)
            return status;
        athlete = id;
    }
    const QStringList names = c.store.metricNames(athlete);
    if (c.store.failure() != StoreFailure::None)
        return storeFailure(c);
    Listing l;
    l.columns = {"metric"};
    for (const QString& n : names)
        l.rows.push_back({utf8(n)});
    return printListing(c, l);
}

int runReanalyse(Context& c)
{
    if (const int status = openDatabase(c))
        return status;
    const ImportSummary s = c.store.reanalyse(progressLine("reanalysing"));
    std::printf("reanalysed: %d\n", s.added);
    for (const auto& [file, reason] : s.refused)
        std::printf("not reanalysed %s: %s\n", terminalText(utf8(shownPath(file))).c_str(),
                    terminalText(utf8(reason)).c_str());
    std::fflush(stdout);
    if (!s.failure.isEmpty())
        return failure(c, s.failure);
    return s.refused.empty() ? 0 : kExitRefused;
}

// A warning of a decision that was kept, e.g. a sidecar file that could not be written; the
// status of a decision taken: 1 when a sidecar is not as the database (a full disk).
int printWarning(const Context& c)
{
    if (!c.store.warning().isEmpty())
        std::fprintf(stderr, "tensa42-cli %s: %s\n", c.name,
                     terminalText(utf8(c.store.warning())).c_str());
    if (!c.store.sidecarsFailed())
        return 0;
    std::fprintf(stderr,
                 "tensa42-cli %s: the database keeps the decision; the next 'tensa42-cli db sync' "
                 "writes the sidecar file\n",
                 c.name);
    return kExitRefused;
}

int runMerge(Context& c)
{
    if (const int opened = openDatabase(c))
        return opened;
    int status = 0;
    const int64_t kept = findAthlete(c, c.args.positional()[0], status);
    if (kept == 0)
        return status;
    const int64_t gone = findAthlete(c, c.args.positional()[1], status);
    if (gone == 0)
        return status;
    if (!c.store.mergeAthletes(kept, gone))
        return storeFailure(c);
    std::printf("merged athlete %lld into %lld\n", static_cast<long long>(gone),
                static_cast<long long>(kept));
    std::fflush(stdout);
    return printWarning(c);
}

int runRename(Context& c)
{
    if (cleanName(QString::fromStdString(c.args.positional()[1])).isEmpty())
        return cliUsageError(c.name, "the new name is empty");
    if (const int opened = openDatabase(c))
        return opened;
    int status = 0;
    const int64_t id = findAthlete(c, c.args.positional()[0], status);
    if (id == 0)
        return status;
    if (!c.store.renameAthlete(id, QString::fromStdString(c.args.positional()[1])))
        return storeFailure(c);
    return printWarning(c);
}

int runSetTeam(Context& c)
{
    if (const int opened = openDatabase(c))
        return opened;
    int status = 0;
    const int64_t id = findAthlete(c, c.args.positional()[0], status);
    if (id == 0)
        return status;
    if (!c.store.setTeam(id, QString::fromStdString(c.args.positional()[1])))
        return storeFailure(c);
    return 0;
}

int runAssign(Context& c)
{
    if (const int opened = openDatabase(c))
        return opened;
    int status = 0;
    const int64_t trial = findTrial(c, c.args.positional()[0], status);
    if (trial == 0)
        return status;
    const int64_t athlete = findAthlete(c, c.args.positional()[1], status);
    if (athlete == 0)
        return status;
    if (!c.store.assignTrial(trial, athlete))
        return storeFailure(c);
    return printWarning(c);
}

int runExclude(Context& c)
{
    const bool include = c.args.has("--include");
    const auto reason = c.args.value("--reason");
    if (include == reason.has_value())
        return cliUsageError(c.name, "give --reason TEXT to exclude the trial, or --include to "
                                     "take it back");
    if (reason && cleanText(QString::fromStdString(*reason)).trimmed().isEmpty())
        return cliUsageError(c.name, "the reason is empty");
    if (const int opened = openDatabase(c))
        return opened;
    int status = 0;
    const int64_t trial = findTrial(c, c.args.positional()[0], status);
    if (trial == 0)
        return status;
    const bool ok = include ? c.store.includeTrial(trial)
                            : c.store.excludeTrial(trial, QString::fromStdString(*reason));
    return ok ? printWarning(c) : storeFailure(c);
}

int runNote(Context& c)
{
    const bool clear = c.args.has("--clear");
    const auto& words = c.args.positional();
    if (clear == (words.size() == 2))
        return cliUsageError(c.name, "give the note's text, or --clear to take the note away");
    const QString text = clear ? QString() : QString::fromStdString(words[1]);
    if (!clear && cleanText(text).trimmed().isEmpty())
        return cliUsageError(c.name, "the note is empty; --clear takes a note away");
    if (const int opened = openDatabase(c))
        return opened;
    int status = 0;
    const int64_t trial = findTrial(c, words[0], status);
    if (trial == 0)
        return status;
    if (!c.store.setTrialNotes(trial, text))
        return storeFailure(c);
    return printWarning(c);
}

int runSetTest(Context& c)
{
    const std::string& typeText = c.args.positional()[1];
    const auto type = testTypeFromName(typeText);
    if (!type)
        return cliUsageError(c.name, unknownTestType("TYPE", typeText));
    std::optional<double> box;
    if (const auto text = c.args.value("--box-height")) {
        box = parseNumber(*text);
        if (!box || !(*box > 0.0 && *box < 5.0))
            return cliUsageError(c.name, "--box-height must be a height in metres above 0 and "
                                         "below 5, not '" +
                                             *text + "'");
        if (*type != TestType::Drop)
            return cliUsageError(c.name, "--box-height belongs to a drop jump");
    }
    if (const int opened = openDatabase(c))
        return opened;
    int status = 0;
    const int64_t trial = findTrial(c, c.args.positional()[0], status);
    if (trial == 0)
        return status;
    if (!c.store.setTrialTestType(trial, *type, box))
        return storeFailure(c);
    // Before the next call of the service forgets them.
    const int decided = printWarning(c);
    const std::optional<TrialRecord> t = c.store.trial(trial);
    if (t && !c.store.isThisStations(*t))
        std::printf("trial %lld: %s (decided; station %s, whose file it is, computes its metrics "
                    "again at its next sync)\n",
                    static_cast<long long>(trial), testTypeName(*type),
                    terminalText(utf8(stationName(c, t->station))).c_str());
    else
        std::printf("trial %lld: %s\n", static_cast<long long>(trial), testTypeName(*type));
    std::fflush(stdout);
    return decided;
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
    if (const int opened = openDatabase(c))
        return opened;
    const int64_t id = findAthlete(c, *athlete, status);
    if (id == 0)
        return status;
    const std::optional<AthleteHistory> history = c.store.history(id);
    if (!history)
        return storeFailure(c);
    AthleteReportInput input;
    input.history = &*history;
    input.swc = swcOf(c);
    std::string error;
    if (!pagePictureSupport().write(
            *out, [&](const SurfaceRect& area) { return athleteReportPageCount(input, area); },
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
    std::optional<TestType> test;
    if (const auto testText = c.args.value("--test")) {
        test = testTypeFromName(*testText);
        if (!test)
            return cliUsageError(c.name, unknownTestType("--test", *testText));
    }
    int status = 0;
    if (!readSwc(c, status))
        return status;
    std::optional<QString> team;
    if (const auto t = c.args.value("--team"))
        team = QString::fromStdString(*t);
    if (const int opened = openDatabase(c))
        return opened;
    const QString metricName = QString::fromStdString(*metric);
    const QStringList names = c.store.metricNames();
    if (c.store.failure() != StoreFailure::None)
        return storeFailure(c);
    if (!names.contains(metricName))
        return cliFailure(c.name, "no values of '" + terminalText(*metric) +
                                      "' in the database; 'tensa42-cli db metrics' lists the "
                                      "metrics");
    // One test type's values against the same test's baselines: the one given, or the only one
    // there is.
    if (!test) {
        const std::vector<TestType> types = c.store.testTypesWithMetric(team, metricName);
        if (c.store.failure() != StoreFailure::None)
            return storeFailure(c);
        if (types.size() > 1)
            return cliUsageError(c.name, "'" + terminalText(*metric) +
                                             "' has values in several test types (" +
                                             joined(types) + "); choose one with --test TYPE");
        test = types.empty() ? TestType::Countermovement : types.front();
    }
    const std::optional<TeamStatus> teamStatus = c.store.teamStatus(team, *test, metricName, c.swc);
    if (!teamStatus)
        return storeFailure(c);
    if (const auto out = c.args.value("-o")) {
        std::string error;
        if (!pagePictureSupport().write(
                *out, [&](const SurfaceRect& area) { return teamPageCount(*teamStatus, area); },
                [&](DrawSurface& s, const SurfaceRect& area, int page) {
                    drawTeamPage(s, area, *teamStatus, page);
                },
                error))
            return cliFailure(c.name, error);
        return 0;
    }
    Listing l;
    l.columns = {"athlete", "latest", "value", "baseline", "change", "percent", "status", "unit"};
    l.numeric = {"value", "baseline", "change", "percent"};
    // A drop jump's box: its trials from other boxes are left out of the row.
    const bool boxes = *test == TestType::Drop;
    if (boxes) {
        l.columns.push_back("box_height_m");
        l.numeric.insert("box_height_m");
    }
    for (const TeamRow& r : teamStatus->rows) {
        std::vector<std::string> row(l.columns.size());
        row[0] = r.athlete;
        if (r.hasValue) {
            row[1] = historyDate(r.latestTime);
            row[2] = historyNumber(r.latest, teamStatus->decimals);
            row[7] = teamStatus->unit;
        }
        if (r.change.known) {
            row[3] = historyNumber(r.baseline.mean, teamStatus->decimals);
            row[4] = historyNumber(r.change.change, teamStatus->decimals);
            row[5] = historyNumber(r.change.percent, 1);
            row[6] = r.change.mark == ChangeMark::Better  ? "better"
                     : r.change.mark == ChangeMark::Worse ? "worse"
                                                          : "within";
        }
        if (boxes && r.boxHeightM)
            row[8] = historyNumber(*r.boxHeightM, 2);
        l.rows.push_back(std::move(row));
    }
    return printListing(c, l);
}

int runStations(Context& c)
{
    if (const int status = openDatabase(c))
        return status;
    const auto stations = c.store.stations();
    if (c.store.failure() != StoreFailure::None)
        return storeFailure(c);
    Listing l;
    l.columns = {"station", "host", "home", "trials", "last_seen", "this"};
    l.numeric = {"trials"};
    for (const StationRecord& s : stations)
        l.rows.push_back({utf8(s.id), utf8(s.host), utf8(s.home), std::to_string(s.trialCount),
                          s.lastSeen > 0 ? timeText(s.lastSeen) : "",
                          s.id == c.store.home().stationId ? "yes" : "no"});
    return printListing(c, l);
}

int runSharedSetting(Context& c)
{
    const auto& words = c.args.positional();
    const QString key = QString::fromStdString(words[0]).trimmed();
    if (key.isEmpty())
        return cliUsageError(c.name, "the key is empty");
    // Only a new value writes.
    c.access = words.size() == 1 ? Access::Read : Access::Write;
    if (const int status = openDatabase(c))
        return status;
    if (words.size() == 2) {
        if (!c.store.setSharedSetting(key, QString::fromStdString(words[1])))
            return storeFailure(c);
        return 0;
    }
    const std::optional<QString> value = c.store.sharedSetting(key);
    if (c.store.failure() != StoreFailure::None)
        return storeFailure(c);
    if (!value)
        return failure(c, QStringLiteral("no shared setting '%1'").arg(key),
                       StoreFailure::NotFound);
    const std::string text = utf8(*value);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputs("\n", stdout);
    return 0;
}

int runUpgrade(Context& c)
{
    if (const int status = openDatabase(c))
        return status;
    std::printf("database %s: schema version %d, up to date\n",
                terminalText(utf8(c.home.database.text)).c_str(), c.store.schemaVersion());
    return 0;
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
          "usage: tensa42-cli db import FOLDER|FILE... [--database DB] [--home DIR]\n"
          "                         [--rate HZ] [--column NAME|N] [--plates A,B]\n"
          "                         [--unit N|kN|kgf|lbf] [--trial N]\n"
          "                         [--name-pattern PATTERN] [--athlete NAME] [--test TYPE]\n\n"
          "Adds every .t42 and .v42 file below the folders (with subfolders) as a trial of its\n"
          "athlete: the one its sidecar file (FILE.json, written with --athlete or --test by\n"
          "record and acquire) or an earlier decision names, else the one named in the file\n"
          "(found by name and sex, also by a former name, else made). A file whose content is\n"
          "there already (also under another name) is not added again. Names are cleaned of\n"
          "control characters; a file the database refuses is counted and the others go on.\n"
          "Prints how many were added, already there and refused, and why each refused file\n"
          "was. Makes the database when it is missing (an SQLite file) and says where.\n\n"
          "Exports of other plates (.txt, .csv, .tsv holding rows of numbers; any file named)\n"
          "are added too, read as 'tensa42-cli info FILE' shows, at their own rate; each stays\n"
          "as it is, and its sidecar keeps the mapping it was read with, its athlete, test type\n"
          "and time, so that a rebuild reads it the same way. --rate, --column, --plates,\n"
          "--unit and --trial settle how they are read (as for metrics); --athlete and --test\n"
          "give every export its athlete and test type (else a countermovement jump); and\n"
          "--name-pattern takes them from each file's path below the folder, e.g.\n"
          "'{athlete}/{date}_{test}_{n}' for 'Kim Lee/2026-03-18_cmj_2.csv': {athlete},\n"
          "{date} (2026-03-18, 20260318, 18.03.2026), {time} (14:05, 1405), {test} (cmj, sj,\n"
          "drop, hops, isometric, force), {n} (a number) and {*} (anything). The time is the\n"
          "name's, else the file's. What is given for a folder is kept in the folder's\n"
          "tensa42-exports.ini, so that its next import needs no options; what a file's\n"
          "sidecar keeps comes first. An export its athlete is not known of waits to be\n"
          "assigned ('db trials --unassigned').\n",
          {"--rate", "--column", "--plates", "--unit", "--trial", "--name-pattern", "--athlete",
           "--test"},
          {},
          1,
          SIZE_MAX,
          "give at least one folder or file",
          Access::Create},
         &runImport},
        {{"sync",
          "usage: tensa42-cli db sync [--database DB] [--home DIR]\n\n"
          "Adds the recordings that were saved while the database could not be reached,\n"
          "and every new recording in the home's DATA folder.\n",
          {},
          {},
          0,
          0,
          nullptr,
          Access::Create},
         &runSync},
        {{"rebuild",
          "usage: tensa42-cli db rebuild FOLDER... [--everything [--yes]] [--database DB]\n"
          "                              [--home DIR]\n\n"
          "Makes trials again from their files, in one transaction: killed or failing at any\n"
          "moment, the database stays as it was, and others reading it see the old trials or\n"
          "the new ones, never a mix. Without --everything it replaces only the trials that\n"
          "this station (this home, on this machine: 'db stations') added from files below\n"
          "the folders: the trials of other laptops on the same server stay, whatever their\n"
          "paths. With --everything it replaces every trial of the database. Trials found\n"
          "again keep their ids and athletes; new files are added; trials of the scope whose\n"
          "files were not found are removed. Exclusions, notes, assignments, merges, renames,\n"
          "teams and test types are kept apart and stay. No file is changed.\n"
          "When --everything would remove other stations' trials, it names those stations and\n"
          "asks first (--yes: without asking; needed when standard input is no terminal). On a\n"
          "club's server only the tables' owner may remove other stations' trials.\n"
          "Prints how many trials were rebuilt, added, already there (another station's),\n"
          "refused and removed, and how many of the removed were other stations'.\n",
          {},
          {"--everything", "--yes"},
          1,
          SIZE_MAX,
          "give at least one folder",
          Access::Create},
         &runRebuild},
        {{"athletes",
          "usage: tensa42-cli db athletes [--team TEAM] [--name PART] [--format F]\n\n"
          "One row per athlete: id, name, sex, team, trials, birth_year, height_cm,\n"
          "external_id. --team lists one team, --name the names holding PART (case,\n"
          "accents and punctuation ignored: 'zoe obrien' finds 'Zoë O'Brien').\n",
          {"--team", "--name", "--format"},
          {},
          0,
          0,
          nullptr,
          Access::Read},
         &runAthletes},
        {{"trials",
          "usage: tensa42-cli db trials [--athlete NAME|ID] [--since DATE] [--until DATE]\n"
          "                          [--test TYPE] [--unassigned] [--format F]\n\n"
          "One row per trial, oldest first: id, athlete, athlete_id, recorded_at, kind,\n"
          "test_type (the analysis: cmj, sj, isometric, force, ...), file, flags, excluded,\n"
          "exclude_reason, notes, then every metric of the whole trial. --unassigned lists the\n"
          "trials that wait for an athlete (two athletes fit their name).\n",
          {"--athlete", "--since", "--until", "--test", "--format"},
          {"--unassigned"},
          0,
          0,
          nullptr,
          Access::Read},
         &runTrials},
        {{"trend",
          "usage: tensa42-cli db trend --athlete NAME|ID --metric NAME [--test TYPE]\n"
          "                         [-o OUT [--swc VALUE]] [--format F]\n\n"
          "The athlete's values of one metric over time (excluded trials left out): trial,\n"
          "recorded_at, value, unit, box_height_m (a drop jump's box: two boxes are two\n"
          "series). --test keeps one test type (cmj, sj, force, ...).\n"
          "With -o OUT.png, OUT.svg or OUT.pdf the trend plot of the athletes window instead:\n"
          "every trial a point, the best of each day filled, flagged and excluded trials\n"
          "hollow, the baseline (the mean of the previous sessions) in the band of the\n"
          "smallest worthwhile change: the home's setting (by default 0.2 x the athlete's\n"
          "between-session SD), or --swc VALUE in the metric's unit. The plot shows one test\n"
          "type (give --test when the metric has values in several) and of drop jumps one box,\n"
          "the latest one's.\n",
          {"--athlete", "--metric", "--test", "-o", "--swc", "--format"},
          {},
          0,
          0,
          nullptr,
          Access::Read},
         &runTrend},
        {{"metrics",
          "usage: tensa42-cli db metrics [--athlete NAME|ID] [--format F]\n\n"
          "The names of the metrics there are values for.\n",
          {"--athlete", "--format"},
          {},
          0,
          0,
          nullptr,
          Access::Read},
         &runMetrics},
        {{"reanalyse",
          "usage: tensa42-cli db reanalyse [--database DB] [--home DIR]\n\n"
          "Computes the metrics and flags again of every trial analysed by an older\n"
          "version of the analyses than this program's, or with other settings than the\n"
          "home's analysis settings, from its file, each as its test type. Each trial keeps\n"
          "the settings it was computed with, so changed settings reach the stored metrics\n"
          "only through this.\n",
          {},
          {},
          0,
          0,
          nullptr,
          Access::Write},
         &runReanalyse},
        {{"merge-athletes",
          "usage: tensa42-cli db merge-athletes A B\n\n"
          "Every trial of B becomes A's; details A lacks are taken from B; B is removed. B's\n"
          "name stays a former name of A, so files and commands naming it find A, also after\n"
          "a rebuild.\n",
          {},
          {},
          2,
          2,
          "give two athletes: the one kept and the one merged into it",
          Access::Write},
         &runMerge},
        {{"rename-athlete",
          "usage: tensa42-cli db rename-athlete A NAME\n\n"
          "The former name stays, so that files and commands naming it still find the athlete.\n",
          {},
          {},
          2,
          2,
          "give the athlete and the new name",
          Access::Write},
         &runRename},
        {{"set-team",
          "usage: tensa42-cli db set-team A TEAM\n\nTEAM \"\" takes the athlete out of a team.\n",
          {},
          {},
          2,
          2,
          "give the athlete and the team",
          Access::Write},
         &runSetTeam},
        {{"assign",
          "usage: tensa42-cli db assign TRIAL A\n\n"
          "Makes the trial one of athlete A's, for good: rebuilds keep it, and its sidecar file\n"
          "(FILE.json beside the data file) says so too.\n",
          {},
          {},
          2,
          2,
          "give the trial's id and the athlete",
          Access::Write},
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
          "give one trial's id",
          Access::Write},
         &runExclude},
        {{"note",
          "usage: tensa42-cli db note TRIAL TEXT\n"
          "       tensa42-cli db note TRIAL --clear\n\n"
          "A note on the trial (at most 500 characters), shown with it in 'db trials', the\n"
          "athletes window and the athlete report; --clear takes it away. Like every decision\n"
          "it survives rebuilds, and its sidecar file (FILE.json beside the data file) keeps\n"
          "it too.\n",
          {},
          {"--clear"},
          1,
          2,
          "give the trial's id and the note",
          Access::Write},
         &runNote},
        {{"set-test",
          "usage: tensa42-cli db set-test TRIAL TYPE [--box-height M]\n\n"
          "Analyses the trial as TYPE from now on: cmj or sj for a power test, drop, hops,\n"
          "isometric or force for a force test. Its metrics and flags are computed again from\n"
          "its file, which must be there and unchanged; rebuilds and reanalyses keep the type,\n"
          "and its sidecar file (FILE.json beside the data file) says so too. --box-height\n"
          "gives a drop jump's box height in metres.\n",
          {"--box-height"},
          {},
          2,
          2,
          "give the trial's id and the test type",
          Access::Write},
         &runSetTest},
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
          nullptr,
          Access::Read},
         &runReport},
        {{"team",
          "usage: tensa42-cli db team [--team TEAM] --metric NAME [--test TYPE]\n"
          "                        [-o OUT.pdf|OUT.png] [--swc VALUE] [--format F]\n\n"
          "Each athlete's latest session (best value) of one test type against their own\n"
          "baseline of the same test: athlete, latest, value, baseline, change, percent,\n"
          "status (better, worse or within the smallest worthwhile change: the home's\n"
          "setting, by default 0.2 x the athlete's between-session SD, or --swc VALUE in the\n"
          "metric's unit), unit; for drop jumps also box_height_m, the box of the latest\n"
          "trial (trials from other boxes are left out of the row). --test cmj|sj|drop|hops|\n"
          "isometric|force chooses the test type; without it the metric's only one (a metric\n"
          "with values in several test types asks for --test). Without --team every\n"
          "athlete. With -o the printed team page instead.\n",
          {"--team", "--metric", "--test", "-o", "--swc", "--format"},
          {},
          0,
          0,
          nullptr,
          Access::Read},
         &runTeam},
        {{"stations",
          "usage: tensa42-cli db stations [--format F]\n\n"
          "The homes that added trials: station (its id, kept in the home's tensa42.ini),\n"
          "host (the machine), home (its folder), trials, last_seen, and whether it is this\n"
          "home. A rebuild without --everything replaces only this station's trials.\n",
          {"--format"},
          {},
          0,
          0,
          nullptr,
          Access::Read},
         &runStations},
        {{"shared-setting",
          "usage: tensa42-cli db shared-setting KEY [VALUE]\n\n"
          "Prints the setting that every station of the database shares under KEY (e.g. the\n"
          "testing day's protocols, as one JSON text), or keeps VALUE under it.\n",
          {},
          {},
          1,
          2,
          "give the key, and the value to keep",
          Access::Write},
         &runSharedSetting},
        {{"upgrade",
          "usage: tensa42-cli db upgrade [--database DB] [--home DIR]\n\n"
          "Updates a database made by an older version of tensa42 to this one's tables (any\n"
          "command that changes the database does so too; commands that only read never\n"
          "write, and say when an update is needed). On a team server the tables' owner runs\n"
          "it (see the README's roles).\n",
          {},
          {},
          0,
          0,
          nullptr,
          Access::Write},
         &runUpgrade},
    };
    return list;
}

// The subcommand's help with the exit statuses every subcommand shares.
std::function<void()> subcommandHelp(const char* help)
{
    return [help] {
        std::fputs(help, stdout);
        std::fputs("\n", stdout);
        std::fputs(kExitStatus, stdout);
    };
}

void printUsage(std::FILE* to)
{
    std::fputs(kUsageStart, to);
    std::fputs(kExitStatus, to);
}

int run(const std::vector<std::string>& args)
{
    if (args.empty()) {
        printUsage(stderr);
        return kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage(stdout);
        return 0;
    }
    if (args[0] == "user")
        return runDbUser(std::vector<std::string>(args.begin() + 1, args.end()));
    const SubCommand* sub = nullptr;
    for (const SubCommand& s : subcommands())
        if (args[0] == s.shape.name)
            sub = &s;
    if (sub == nullptr)
        return cliUsageError("db", "unknown subcommand '" + terminalText(args[0]) +
                                       "'; 'tensa42-cli db --help' "
                                       "lists them");
    const std::string name = std::string("db ") + sub->shape.name;
    std::set<std::string> options = sub->shape.options;
    options.insert({"--database", "--home"});
    CliArgs cli(options, sub->shape.flags);
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (const auto status =
            startCommand(cli, rest,
                         {name.c_str(), subcommandHelp(sub->shape.help), sub->shape.minPositional,
                          sub->shape.maxPositional,
                          sub->shape.positionalMessage ? sub->shape.positionalMessage : ""}))
        return *status;

    OutputFormat format{};
    if (const int status = parseOutputFormat(name.c_str(), cli, format))
        return status;
    const bool picture =
        (sub->run == &runTrend || sub->run == &runReport || sub->run == &runTeam) && cli.has("-o");
    if (picture &&
        (trendPictureSupport().write == nullptr || pagePictureSupport().write == nullptr))
        return cliFailure(name.c_str(), "this build draws no pictures (it was built without Qt's "
                                        "GUI parts)");

    // Qt SQL loads its drivers through the application object.
    const auto app = picture ? drawingApplicationIfNone() : coreApplicationIfNone();
    // The store says what failed in its own words; Qt SQL's warnings would only repeat it.
    keepSqlWarningsQuiet();

    if (const auto bad = badHome(cli))
        return cliUsageError(name.c_str(), *bad);
    ProgramHome home;
    QString error;
    const QString given = QString::fromLocal8Bit(cli.value("--database").value_or("").c_str());
    if (!resolveProgramHome(commandHome(cli), given, home, error))
        return cliUsageError(name.c_str(), terminalText(utf8(error)));
    // The home's analysis settings: trials are added and reanalysed as the program would.
    for (const QString& p : home.settingsProblems)
        std::fprintf(stderr, "tensa42-cli %s: %s\n", name.c_str(), utf8(p).c_str());
    Context c(name.c_str(), cli, home, sub->shape.access);
    c.format = format;
    return sub->run(c);
}

const CliRegistrar registrar({"db", "the athlete database: import, athletes, trials, trends",
                              &run});

} // namespace
