// tensa42-cli protocols: the protocols and batteries of a testing day, listed and changed as the
// program's Exercise > Protocols… does.

#include "cli/cli_command.h"
#include "cli/cli_database.h"
#include "cli/cli_util.h"
#include "core/datafiles/safe_file.h"
#include "store/program_home.h"
#include "store/protocol_library.h"
#include "store/shared_protocols.h"
#include "store/store_service.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const char kName[] = "protocols";

const char kHelp[] =
    "usage: tensa42-cli protocols [list] [--home DIR] [--format table|csv|json]\n"
    "       tensa42-cli protocols add KEY --name NAME --test TYPE [OPTIONS] [--home DIR]\n"
    "       tensa42-cli protocols remove KEY [--home DIR]\n"
    "       tensa42-cli protocols battery KEY --name NAME PROTOCOL:TRIALS... [--home DIR]\n"
    "       tensa42-cli protocols remove-battery KEY [--home DIR]\n"
    "       tensa42-cli protocols export [-o FILE] [--home DIR]\n"
    "       tensa42-cli protocols import FILE [--home DIR]\n\n"
    "The protocols of a testing day (a test type and how its trial is recorded) and the\n"
    "batteries that order them, as the program's testing panel runs them. The built-in ones\n"
    "are always there and cannot be changed; the user's are kept in the home's\n"
    "tensa42-protocols.json and, when the home's database is a team server (PostgreSQL), in\n"
    "the database too, for every station of the team: they are read from there first (the\n"
    "home's copy serves while the server is away) and changes are written to both.\n\n"
    "  list              every protocol and battery (the default)\n"
    "  add KEY           adds a protocol, or replaces the user's protocol KEY\n"
    "  remove KEY        removes a user's protocol that no battery uses\n"
    "  battery KEY       adds or replaces a battery: its protocols in order, each with the\n"
    "                    trials an athlete does (e.g. cmj:3 drop-40:2 pull:1)\n"
    "  remove-battery KEY\n"
    "  export            the user's protocols and batteries as JSON (standard output or -o)\n"
    "  import FILE       adds or replaces the protocols and batteries of such a file\n\n"
    "Options of add (defaults follow the test):\n"
    "  --name NAME            what the panel shows\n"
    "  --test TYPE            cmj, sj, drop, hops, isometric or force\n"
    "  --box-height M         a drop jump's box, in m (0.05 to 1.5)\n"
    "  --start S              on-plate (jumps, hops, pulls: weighed standing still; the\n"
    "                         recording starts at once), from-box (drop jumps: armed on an\n"
    "                         empty plate, starts at the contact) or start-force (force tests)\n"
    "  --end E                movement (ends after the landing or the pull once the athlete\n"
    "                         stands still), duration or repetitions (force tests)\n"
    "  --after S              movement: seconds of standing after the landing (1.5; 0.5 to 10)\n"
    "  --duration S           duration: seconds (5; 1 to 60)\n"
    "  --repetitions N        repetitions: how many (5; 1 to 25)\n"
    "  --start-force N        from-box and start-force: newtons (20)\n"
    "  --safety-limit S       the recording never lasts longer (10; 1 to 60)\n\n"
    "  --home DIR   the program's home instead of the program's folder\n"
    "  --format F   table (default), csv or json (list)\n"
    "  -o FILE      where export writes\n\n"
    "Exit status: 0 done; 1 the file could not be read or written; 2 a bad argument or value.\n";

std::string number(double value)
{
    return formatG9(value);
}

std::string startOf(const Protocol& p)
{
    return trialStartName(p.start);
}

bool writeOut(const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
}

int list(const ProtocolLibrary& l, OutputFormat format)
{
    std::string out;
    if (format == OutputFormat::Json) {
        // The built-in ones too, marked as such.
        JsonWriter json(2);
        json.beginObject().key("protocols").beginArray();
        for (const Protocol& p : l.protocols)
            json.beginObject()
                .key("key")
                .string(p.key)
                .key("name")
                .string(p.name)
                .key("test")
                .string(testTypeName(p.test))
                .key("box_height_m")
                .number(number(p.boxHeightM))
                .key("start")
                .string(startOf(p))
                .key("end")
                .string(trialEndName(p.end))
                .key("start_force_n")
                .integer(p.startForceN)
                .key("after_s")
                .number(number(p.afterS))
                .key("duration_s")
                .number(number(p.durationS))
                .key("repetitions")
                .integer(p.repetitions)
                .key("safety_limit_s")
                .number(number(p.safetyLimitS))
                .key("built_in")
                .boolean(p.builtIn)
                .end();
        json.end().key("batteries").beginArray();
        for (const Battery& b : l.batteries) {
            json.beginObject().key("key").string(b.key).key("name").string(b.name);
            json.key("items").beginArray();
            for (const BatteryItem& item : b.items)
                json.beginObject()
                    .key("protocol")
                    .string(item.protocol)
                    .key("trials")
                    .integer(item.trials)
                    .end();
            json.end().key("built_in").boolean(b.builtIn).end();
        }
        out = json.end().end().text();
    } else if (format == OutputFormat::Csv) {
        out = "kind,key,name,test,box_height_m,start,end,start_force_n,after_s,duration_s,"
              "repetitions,safety_limit_s,built_in,items\r\n";
        for (const Protocol& p : l.protocols)
            out += "protocol," + csvCell(p.key) + "," + csvCell(p.name) + "," +
                   testTypeName(p.test) + "," + number(p.boxHeightM) + "," + startOf(p) + "," +
                   trialEndName(p.end) + "," + std::to_string(p.startForceN) + "," +
                   number(p.afterS) + "," + number(p.durationS) + "," +
                   std::to_string(p.repetitions) + "," + number(p.safetyLimitS) + "," +
                   (p.builtIn ? "yes" : "no") + ",\r\n";
        for (const Battery& b : l.batteries) {
            std::string items;
            for (const BatteryItem& item : b.items)
                items +=
                    (items.empty() ? "" : " ") + item.protocol + ":" + std::to_string(item.trials);
            out += "battery," + csvCell(b.key) + "," + csvCell(b.name) + ",,,,,,,,,," +
                   (b.builtIn ? "yes" : "no") + "," + csvCell(items) + "\r\n";
        }
    } else {
        size_t width = 3;
        for (const Protocol& p : l.protocols)
            width = std::max(width, p.key.size());
        for (const Battery& b : l.batteries)
            width = std::max(width, b.key.size());
        out = "Protocols:\n";
        for (const Protocol& p : l.protocols)
            out += "  " + p.key + std::string(width - p.key.size() + 2, ' ') + p.name + " (" +
                   testTypeName(p.test) + (p.builtIn ? ", built in" : "") +
                   "): " + protocolSummary(p) + "\n";
        out += "Batteries:\n";
        for (const Battery& b : l.batteries) {
            std::string items;
            for (const BatteryItem& item : b.items)
                items += (items.empty() ? "" : ", ") + item.protocol + " x" +
                         std::to_string(item.trials);
            out += "  " + b.key + std::string(width - b.key.size() + 2, ' ') + b.name +
                   (b.builtIn ? " (built in)" : "") + ": " + items + "\n";
        }
    }
    if (!writeOut(out))
        return cliFailure(kName, "cannot write the output");
    return 0;
}

// The options of add over the test's defaults. Empty when all fit, else the usage error.
std::string protocolFromOptions(CliArgs& cli, const std::string& key, Protocol& p)
{
    const auto test = testTypeFromName(cli.value("--test").value_or(""));
    if (!test)
        return "--test must be cmj, sj, drop, hops, isometric or force";
    p.key = key;
    p.name = cli.value("--name").value_or("");
    p.test = *test;
    p.start = *test == TestType::Drop    ? TrialStart::FromBox
              : *test == TestType::Force ? TrialStart::StartForce
                                         : TrialStart::OnPlate;
    p.end = *test == TestType::Force ? TrialEnd::Duration : TrialEnd::Movement;
    if (*test == TestType::Isometric)
        p.afterS = 1.0;
    if (*test == TestType::Hops)
        p.safetyLimitS = 20.0;
    if (const auto start = cli.value("--start")) {
        const auto s = trialStartFromName(*start);
        if (!s)
            return "--start must be on-plate, from-box or start-force";
        p.start = *s;
    }
    if (const auto end = cli.value("--end")) {
        const auto e = trialEndFromName(*end);
        if (!e)
            return "--end must be movement, duration or repetitions";
        p.end = *e;
    }
    const std::pair<const char*, double*> numbers[] = {{"--box-height", &p.boxHeightM},
                                                       {"--after", &p.afterS},
                                                       {"--duration", &p.durationS},
                                                       {"--safety-limit", &p.safetyLimitS}};
    for (const auto& [option, field] : numbers) {
        std::optional<double> v;
        if (!cli.floatValue(option, v))
            return cli.error();
        if (v)
            *field = *v;
    }
    const std::pair<const char*, int32_t*> integers[] = {{"--repetitions", &p.repetitions},
                                                         {"--start-force", &p.startForceN}};
    for (const auto& [option, field] : integers) {
        std::optional<int32_t> v;
        if (!cli.intValue(option, v))
            return cli.error();
        if (v)
            *field = *v;
    }
    if (p.end == TrialEnd::Duration && !cli.has("--safety-limit"))
        p.safetyLimitS = p.durationS;
    if (p.end == TrialEnd::Repetitions && !cli.has("--safety-limit"))
        p.safetyLimitS = kMaxSafetyLimitS;
    return {};
}

int run(const std::vector<std::string>& args)
{
    CliArgs cli({"--home", "--format", "--name", "--test", "--box-height", "--start", "--end",
                 "--after", "--duration", "--repetitions", "--start-force", "--safety-limit", "-o"},
                {});
    if (const auto status = startCommand(cli, args, {kName, helpText(kHelp), 0, SIZE_MAX, ""}))
        return *status;
    const std::vector<std::string>& pos = cli.positional();
    const std::string action = pos.empty() ? "list" : pos[0];
    const auto app = coreApplicationIfNone();
    if (const auto bad = badHome(cli))
        return cliUsageError(kName, *bad);
    const QString home = commandHome(cli);

    // A team server's protocols are the team's: read them into the home's copy first.
    ProgramHome programHome;
    QString error;
    const bool shared =
        resolveProgramHome(home, QString(), programHome, error) && sharesProtocols(programHome);
    error.clear();
    if (shared) {
        StoreService service(programHome);
        QString why;
        if (!service.open(StoreService::Access::Read))
            why = service.error();
        else if (!pullSharedProtocols(service, home, why) && why.isEmpty())
            why = service.error();
        if (!why.isEmpty())
            std::fprintf(stderr,
                         "tensa42-cli %s: the team's protocols could not be read (%s); this "
                         "home's copy is used\n",
                         kName, why.toStdString().c_str());
    }

    ProtocolLibrary library;
    QStringList problems;
    if (!loadProtocolLibrary(home, library, problems, error))
        return cliFailure(kName, error.toStdString());
    for (const QString& p : problems)
        std::fprintf(stderr, "tensa42-cli %s: left out: %s\n", kName, p.toStdString().c_str());

    auto needs = [&](size_t count, const char* usage) -> std::optional<int> {
        if (pos.size() < count)
            return cliUsageError(kName, std::string("give ") + usage);
        return std::nullopt;
    };
    auto save = [&](const std::string& said) {
        QString why;
        if (!saveProtocolLibrary(home, library, why))
            return cliFailure(kName, why.toStdString());
        std::printf("%s\n", said.c_str());
        if (shared) {
            StoreService service(programHome);
            if (!service.open(StoreService::Access::Write))
                why = service.error();
            else if (!pushSharedProtocols(service, home, why) && why.isEmpty())
                why = service.error();
            if (!why.isEmpty())
                return cliFailure(kName, "kept in this home, but the team server did not take "
                                         "them: " +
                                             why.toStdString());
        }
        return 0;
    };

    if (action == "list") {
        OutputFormat format{};
        if (const int status = parseOutputFormat(kName, cli, format))
            return status;
        if (pos.size() > 1)
            return cliUsageError(kName, "unexpected argument '" + pos[1] + "'");
        return list(library, format);
    }
    if (action == "add") {
        if (const auto bad =
                needs(2, "the protocol's key: protocols add KEY --name NAME --test TYPE"))
            return *bad;
        if (pos.size() > 2)
            return cliUsageError(kName, "unexpected argument '" + pos[2] + "'");
        Protocol p;
        if (const std::string why = protocolFromOptions(cli, pos[1], p); !why.empty())
            return cliUsageError(kName, why);
        if (!putProtocol(library, p, error))
            return cliUsageError(kName, error.toStdString());
        return save("protocol " + p.key + ": " + protocolSummary(p));
    }
    if (action == "remove") {
        if (const auto bad = needs(2, "the protocol's key: protocols remove KEY"))
            return *bad;
        if (!removeProtocol(library, pos[1], error))
            return cliUsageError(kName, error.toStdString());
        return save("protocol " + pos[1] + " removed");
    }
    if (action == "battery") {
        if (const auto bad = needs(3, "the battery's key and its protocols: protocols battery KEY "
                                      "--name NAME PROTOCOL:TRIALS..."))
            return *bad;
        Battery b;
        b.key = pos[1];
        b.name = cli.value("--name").value_or(pos[1]);
        for (size_t i = 2; i < pos.size(); ++i) {
            const size_t colon = pos[i].rfind(':');
            const auto trials = colon == std::string::npos ? std::optional<int32_t>(1)
                                                           : parseInt(pos[i].substr(colon + 1));
            if (!trials)
                return cliUsageError(kName, "give PROTOCOL:TRIALS, not '" + pos[i] + "'");
            b.items.push_back({pos[i].substr(0, colon), *trials});
        }
        if (!putBattery(library, b, error))
            return cliUsageError(kName, error.toStdString());
        return save("battery " + b.key + " kept");
    }
    if (action == "remove-battery") {
        if (const auto bad = needs(2, "the battery's key: protocols remove-battery KEY"))
            return *bad;
        if (!removeBattery(library, pos[1], error))
            return cliUsageError(kName, error.toStdString());
        return save("battery " + pos[1] + " removed");
    }
    if (action == "export") {
        const std::string json = protocolLibraryJson(library).toStdString();
        if (const auto out = cli.value("-o")) {
            // Whole or not at all: the file it replaces may be the club's only copy.
            if (!writeFileAtomically(*out, json))
                return cliFailure(kName, "cannot write " + *out);
            return 0;
        }
        return writeOut(json) ? 0 : cliFailure(kName, "cannot write the output");
    }
    if (action == "import") {
        if (const auto bad = needs(2, "the file: protocols import FILE"))
            return *bad;
        QFile file(QString::fromLocal8Bit(pos[1].c_str()));
        if (!file.open(QIODevice::ReadOnly))
            return cliFailure(kName, pos[1] + ": " + file.errorString().toStdString());
        ProtocolLibrary incoming;
        QStringList left;
        if (!parseProtocolLibrary(file.readAll(), incoming, left, error))
            return cliFailure(kName, pos[1] + ": " + error.toStdString());
        for (const QString& p : left)
            std::fprintf(stderr, "tensa42-cli %s: left out: %s\n", kName, p.toStdString().c_str());
        for (const Protocol& p : incoming.protocols)
            if (!putProtocol(library, p, error))
                return cliUsageError(kName, error.toStdString());
        for (const Battery& b : incoming.batteries)
            if (!putBattery(library, b, error))
                return cliUsageError(kName, error.toStdString());
        const size_t np = incoming.protocols.size(), nb = incoming.batteries.size();
        return save(std::to_string(np) + (np == 1 ? " protocol and " : " protocols and ") +
                    std::to_string(nb) + (nb == 1 ? " battery kept" : " batteries kept"));
    }
    return cliUsageError(kName, "unknown action '" + action +
                                    "': list, add, remove, battery, remove-battery, export or "
                                    "import");
}

const CliRegistrar registrar({kName, "the protocols and batteries of a testing day", &run});

} // namespace
