#include "cli/cli_database.h"

#include "cli/cli_page_pictures.h"
#include "store/program_home.h"
#include "store/recording_sidecar.h"
#include "store/store_home.h"
#include "store/store_service.h"
#include "store/store_text.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

const char kRecordingFactsHelp[] =
    "  --test TYPE    the test recorded: cmj, sj (power tests), drop, hops, isometric or force\n"
    "                 (force tests); the database analyses the trial as it, and a file\n"
    "                 FILE.json beside the recording keeps it for a rebuild\n"
    "  --box-height M a drop jump's box height in metres (with --test drop)\n"
    "  --athlete A    the athlete: an id, or a name (kept as given; an unknown name makes the\n"
    "                 athlete in the database, which is then made if it is the home's and\n"
    "                 missing)\n"
    "                 When FILE.json cannot be written (a full disk), the recording is saved all\n"
    "                 the same, the message says so and the exit status is 1.\n";

std::set<std::string> databaseOptions()
{
    return {"--database", "--home", "--test", "--box-height", "--athlete"};
}

std::unique_ptr<QCoreApplication> coreApplicationIfNone()
{
    if (QCoreApplication::instance() != nullptr)
        return nullptr;
    static int argc = 1;
    static char name[] = "tensa42-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

std::unique_ptr<QCoreApplication> drawingApplicationIfNone()
{
    if (QCoreApplication::instance() != nullptr)
        return nullptr;
    if (pagePictureSupport().makeApplication != nullptr)
        return pagePictureSupport().makeApplication();
    return coreApplicationIfNone();
}

QString commandHome(const CliArgs& args)
{
    if (const auto home = args.value("--home"))
        return QFileInfo(QString::fromLocal8Bit(home->c_str())).absoluteFilePath();
    return defaultProgramHome(QCoreApplication::applicationDirPath());
}

std::optional<std::string> badHome(const CliArgs& args)
{
    const auto home = args.value("--home");
    if (home && !QFileInfo(QString::fromLocal8Bit(home->c_str())).isDir())
        return "--home: no such folder: " + *home;
    return std::nullopt;
}

int parseOutputFormat(const char* command, const CliArgs& args, OutputFormat& format)
{
    const std::string text = args.value("--format").value_or("table");
    if (text == "table")
        format = OutputFormat::Table;
    else if (text == "csv")
        format = OutputFormat::Csv;
    else if (text == "json")
        format = OutputFormat::Json;
    else
        return cliUsageError(command, "--format must be 'table', 'csv' or 'json', not '" +
                                          terminalText(text) + "'");
    return 0;
}

std::string terminalText(const std::string& utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QString out;
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case U'\n':
            out += QLatin1String("\\n");
            continue;
        case U'\r':
            out += QLatin1String("\\r");
            continue;
        case U'\t':
            out += QLatin1String("\\t");
            continue;
        default:
            break;
        }
        const bool control = c < 0x20 || c == 0x7F;
        const bool unicodeControl = (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
                                    (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
                                    c == 0x200E || c == 0x200F || c == 0x061C;
        if (control)
            out += QStringLiteral("\\x%1").arg(static_cast<uint>(c), 2, 16, QLatin1Char('0'));
        else if (unicodeControl)
            out += QStringLiteral("\\u%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out.toStdString();
}

bool parseRecordingFacts(const CliArgs& args, TestKind kind, CommandLineFacts& facts,
                         std::string& message)
{
    if (const auto test = args.value("--test")) {
        facts.testType = testTypeFromName(*test);
        if (!facts.testType) {
            message = "--test must be cmj, sj, drop, hops, isometric or force, not '" + *test + "'";
            return false;
        }
        const bool jump =
            *facts.testType == TestType::Countermovement || *facts.testType == TestType::Squat;
        if (jump != (kind == TestKind::Power)) {
            message = std::string("--test ") + testTypeName(*facts.testType) + " is a " +
                      (jump ? "power" : "force") + " test, and this recording is a " +
                      (kind == TestKind::Power ? "power" : "force") + " test (--kind)";
            return false;
        }
    }
    if (const auto box = args.value("--box-height")) {
        const auto metres = parseNumber(*box);
        if (!metres || !(*metres > 0.0 && *metres < 5.0)) {
            message =
                "--box-height must be a height in metres above 0 and below 5, not '" + *box + "'";
            return false;
        }
        if (facts.testType != TestType::Drop) {
            message = "--box-height belongs to a drop jump: give --test drop with it";
            return false;
        }
        facts.boxHeightM = *metres;
    }
    if (const auto athlete = args.value("--athlete")) {
        if (QString::fromStdString(*athlete).simplified().isEmpty()) {
            message = "--athlete is empty";
            return false;
        }
        if (const QString why = nameProblem(cleanName(QString::fromStdString(*athlete)));
            !why.isEmpty()) {
            message = "--athlete: " + why.toStdString();
            return false;
        }
        facts.athlete = *athlete;
    }
    return true;
}

namespace {

bool isWholeNumber(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

} // namespace

bool addSavedRecording(const char* command, const CliArgs& args, const std::string& path,
                       const CommandLineFacts& facts)
{
    bool sidecarKept = true;
    const auto app = coreApplicationIfNone();
    const QString directory = commandHome(args);
    const QString given = QString::fromLocal8Bit(args.value("--database").value_or("").c_str());
    const QString file = QString::fromLocal8Bit(path.c_str());
    RecordingSidecar sidecar;
    sidecar.testType = facts.testType;
    sidecar.boxHeightM = facts.boxHeightM;
    if (facts.athlete && !isWholeNumber(*facts.athlete))
        sidecar.athleteName = QString::fromStdString(*facts.athlete);
    // Without a database the file keeps what is known beside it, for the next import.
    auto keepBeside = [&] {
        QString why;
        if (!sidecar.empty() && !writeRecordingSidecar(file, sidecar, why)) {
            std::fprintf(stderr, "tensa42-cli %s: %s\n", command,
                         terminalText(why.toStdString()).c_str());
            sidecarKept = false;
        }
    };
    auto waits = [&](const QString& why) {
        keepBeside();
        addPendingRecording(directory, file);
        std::fprintf(stderr,
                     "tensa42-cli %s: the recording is saved in %s but not yet in the database "
                     "(%s); 'tensa42-cli db sync' adds it\n",
                     command, path.c_str(), terminalText(why.toStdString()).c_str());
    };
    ProgramHome home;
    QString error;
    if (!resolveProgramHome(directory, given, home, error)) {
        waits(error);
        return sidecarKept;
    }
    const bool there = home.database.backend == DatabaseLocation::Backend::Postgres ||
                       QFileInfo::exists(home.database.sqlitePath);
    // An athlete needs the database; otherwise the home's default is used only when there.
    if (!home.databaseConfigured && !there && !facts.athlete) {
        keepBeside();
        return sidecarKept;
    }
    StoreService service(home);
    if (!service.open(StoreService::Access::Create)) {
        waits(service.error());
        return sidecarKept;
    }
    if (service.created())
        std::printf("database: made %s\n", home.database.text.toStdString().c_str());
    RecordingFacts recording;
    recording.testType = facts.testType;
    recording.boxHeightM = facts.boxHeightM;
    if (facts.athlete) {
        const QString text = QString::fromStdString(*facts.athlete);
        const Lookup found = service.findAthlete(text);
        if (found.id != 0) {
            recording.athleteId = found.id;
        } else if (found.failure == StoreFailure::NotFound && !isWholeNumber(*facts.athlete) &&
                   !found.message.startsWith(QLatin1String("several"))) {
            AthleteRecord made;
            made.name = text;
            if (const auto id = service.createAthlete(made)) {
                recording.athleteId = *id;
                std::printf("database: athlete %lld made\n", static_cast<long long>(*id));
            } else {
                std::fprintf(stderr, "tensa42-cli %s: --athlete: %s\n", command,
                             terminalText(service.error().toStdString()).c_str());
            }
        } else {
            std::fprintf(stderr, "tensa42-cli %s: --athlete: %s; the subject's name decides\n",
                         command, terminalText(found.message.toStdString()).c_str());
        }
    }
    const SavedRecording r = service.addRecording(file, recording);
    sidecarKept = sidecarKept && !service.sidecarsFailed();
    if (!service.warning().isEmpty())
        std::fprintf(stderr, "tensa42-cli %s: %s\n", command,
                     terminalText(service.warning().toStdString()).c_str());
    switch (r.state) {
    case SavedRecording::State::Added:
        std::printf("database: trial %lld added%s\n", static_cast<long long>(r.trialId),
                    r.unassigned ? " (waits to be assigned: two athletes have this name)" : "");
        break;
    case SavedRecording::State::AlreadyThere:
        std::printf("database: already there as trial %lld\n", static_cast<long long>(r.trialId));
        break;
    case SavedRecording::State::Refused:
        std::fprintf(stderr, "tensa42-cli %s: %s is not added to the database: %s\n", command,
                     path.c_str(), terminalText(r.message.toStdString()).c_str());
        break;
    case SavedRecording::State::Pending:
        std::fprintf(stderr,
                     "tensa42-cli %s: the recording is saved in %s but not yet in the database "
                     "(%s); 'tensa42-cli db sync' adds it\n",
                     command, path.c_str(), terminalText(r.message.toStdString()).c_str());
        break;
    }
    std::fflush(stdout);
    return sidecarKept;
}
