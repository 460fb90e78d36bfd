// tensa42-cli db user add|passwd|remove|list: the logins of the web view. Passwords are read
// from standard input or at the terminal without echo, kept only as Argon2id hashes, and never
// printed.

#include "cli/cmd_db_user.h"

#include "cli/cli_database.h"
#include "cli/cli_util.h"
#include "store/program_home.h"
#include "store/store_service.h"
#include "store/web_accounts.h"
#include "web/password_hash.h"

#include <QDateTime>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// As the other db commands: 3 when the database failed.
constexpr int kExitDatabase = 3;

int databaseFailure(const std::string& command, const QString& message)
{
    std::fprintf(stderr, "tensa42-cli %s: %s\n", command.c_str(),
                 terminalText(message.toStdString()).c_str());
    return kExitDatabase;
}

const char kUsage[] =
    "usage: tensa42-cli db user add NAME --role admin|coach|athlete [--athlete ID]\n"
    "                               [--password-stdin]\n"
    "       tensa42-cli db user passwd NAME [--password-stdin]\n"
    "       tensa42-cli db user remove NAME\n"
    "       tensa42-cli db user list\n\n"
    "The logins of the web view (tensa42-cli serve), kept in the database beside the\n"
    "athletes. A coach or an admin sees every athlete; an athlete's login (--athlete ID, the\n"
    "athlete's id as 'tensa42-cli db athletes' lists it) sees that athlete only. NAME is 1 to\n"
    "64 letters, digits and . _ @ -.\n\n"
    "The password (8 to 1024 bytes) is asked for twice at the terminal without showing it,\n"
    "or read as the first line of standard input with --password-stdin. It is stored only as\n"
    "a salted Argon2id hash and never printed. A new password (passwd) and remove end the\n"
    "user's sessions.\n\n"
    "Options: --database DB and --home DIR as for every db subcommand.\n\n"
    "Exit status: 0 done; 1 the user is (not) there, or the change was not kept; 2 bad options;\n"
    "3 the database failed (cannot be reached, a right is missing): nothing was written.\n";

// Restores the terminal's echo when it goes.
class EchoOff
{
  public:
    EchoOff()
    {
        if (::tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
            active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff()
    {
        if (active_)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    termios saved_{};
    bool active_ = false;
};

// One line of standard input without its line end; false at the end of input or when too long.
bool readLine(QByteArray& line)
{
    line.clear();
    for (;;) {
        const int c = std::fgetc(stdin);
        if (c == EOF)
            return !line.isEmpty();
        if (c == '\n')
            break;
        if (line.size() > kMaxPasswordBytes) {
            wipe(line);
            return false;
        }
        line.append(static_cast<char>(c));
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return true;
}

// The new password, from standard input or asked twice at the terminal. An empty result with
// message when there is none.
QByteArray newPassword(bool fromStdin, const QString& user, std::string& message)
{
    QByteArray password;
    if (fromStdin) {
        if (!readLine(password)) {
            message = "no password on standard input (one line, at most 1024 bytes)";
            return {};
        }
    } else {
        if (::isatty(STDIN_FILENO) == 0) {
            message = "give --password-stdin, or run at a terminal to be asked";
            return {};
        }
        QByteArray again;
        {
            EchoOff quiet;
            std::fprintf(stderr, "New password for %s: ", user.toUtf8().constData());
            std::fflush(stderr);
            const bool first = readLine(password);
            std::fprintf(stderr, "\nThe same again: ");
            std::fflush(stderr);
            const bool second = first && readLine(again);
            std::fprintf(stderr, "\n");
            if (!second) {
                wipe(password);
                wipe(again);
                message = "no password given";
                return {};
            }
        }
        const bool same = password == again;
        wipe(again);
        if (!same) {
            wipe(password);
            message = "the two passwords differ; nothing changed";
            return {};
        }
    }
    if (password.size() < kMinPasswordBytes || password.size() > kMaxPasswordBytes) {
        wipe(password);
        message = "a password has 8 to 1024 bytes";
        return {};
    }
    return password;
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
    const std::string action = args[0];
    const std::string name = "db user " + action;
    std::set<std::string> options = databaseOptions();
    std::set<std::string> flags;
    size_t positional = 1;
    if (action == "add") {
        options.insert({"--role", "--athlete"});
        flags.insert("--password-stdin");
    } else if (action == "passwd") {
        flags.insert("--password-stdin");
    } else if (action == "list") {
        positional = 0;
    } else if (action != "remove") {
        return cliUsageError("db user", "unknown action '" + action +
                                            "'; 'tensa42-cli db user --help' lists them");
    }
    CliArgs cli(options, flags);
    if (const auto status =
            startCommand(cli, std::vector<std::string>(args.begin() + 1, args.end()),
                         {name.c_str(), helpText(kUsage), positional, positional,
                          positional ? "give the user's name" : ""}))
        return *status;

    const auto app = coreApplicationIfNone();
    if (const auto bad = badHome(cli))
        return cliUsageError(name.c_str(), *bad);
    ProgramHome home;
    QString error;
    const QString given = QString::fromLocal8Bit(cli.value("--database").value_or("").c_str());
    if (!resolveProgramHome(commandHome(cli), given, home, error))
        return cliUsageError(name.c_str(), error.toStdString());
    const QString user = positional ? QString::fromStdString(cli.positional()[0]) : QString();
    if (positional && !isValidWebUserName(user))
        return cliUsageError(name.c_str(), "a user name is 1 to 64 letters, digits and . _ @ -");

    WebUser account;
    account.name = user;
    if (action == "add") {
        const auto role = webRoleFromName(QString::fromStdString(cli.value("--role").value_or("")));
        if (!role)
            return cliUsageError(name.c_str(), "--role must be admin, coach or athlete");
        account.role = *role;
        if ((*role == WebRole::Athlete) != cli.has("--athlete"))
            return cliUsageError(name.c_str(), "--athlete ID goes with --role athlete, and only "
                                               "with it");
        if (const auto text = cli.value("--athlete")) {
            const auto id = parseNumber(*text);
            if (!id || *id < 1 || *id > 9e15 ||
                *id != static_cast<double>(static_cast<int64_t>(*id)))
                return cliUsageError(name.c_str(),
                                     "--athlete must be an athlete's id, not '" + *text + "'");
            StoreService service(home);
            if (!service.open(StoreService::Access::Read))
                return databaseFailure(name, service.error());
            const bool there = service.athlete(static_cast<int64_t>(*id)).has_value();
            if (service.failure() == StoreFailure::Database)
                return databaseFailure(name, service.error());
            if (!there)
                return cliFailure(name.c_str(), "there is no athlete " + *text +
                                                    "; 'tensa42-cli db athletes' lists them");
            account.athleteId = static_cast<int64_t>(*id);
        }
    }

    WebAccounts accounts;
    if (!accounts.open(home.database, action == "list" ? AccountsUse::List : AccountsUse::Change))
        return databaseFailure(name, accounts.error());
    if (action == "list") {
        const auto users = accounts.users();
        if (!accounts.error().isEmpty())
            return databaseFailure(name, accounts.error());
        std::printf("%-24s %-8s %s\n", "name", "role", "athlete");
        for (const WebUser& u : users)
            std::printf("%-24s %-8s %s\n", u.name.toUtf8().constData(),
                        webRoleName(u.role).toUtf8().constData(),
                        u.athleteId ? std::to_string(*u.athleteId).c_str() : "-");
        return 0;
    }
    if (action == "remove") {
        if (!accounts.removeUser(user))
            return cliFailure(name.c_str(), accounts.error().toStdString());
        std::printf("user %s removed\n", user.toUtf8().constData());
        return 0;
    }

    if (action == "add") {
        const auto existing = accounts.user(user);
        if (!accounts.error().isEmpty())
            return databaseFailure(name, accounts.error());
        if (existing)
            return cliFailure(name.c_str(), "there is a user '" + cli.positional()[0] +
                                                "' already ('db user passwd' changes the "
                                                "password)");
    } else {
        const auto existing = accounts.user(user);
        if (!accounts.error().isEmpty())
            return databaseFailure(name, accounts.error());
        if (!existing)
            return cliFailure(name.c_str(), "there is no user '" + cli.positional()[0] + "'");
    }
    if (!initialisePasswordHashing())
        return cliFailure(name.c_str(), "libsodium cannot start (no source of random numbers)");
    std::string message;
    QByteArray password = newPassword(cli.has("--password-stdin"), user, message);
    if (password.isEmpty())
        return cliFailure(name.c_str(), message);
    const auto hash = hashPassword(password);
    wipe(password);
    if (!hash)
        return cliFailure(name.c_str(), "the password cannot be hashed (out of memory)");
    if (action == "add") {
        account.passwordHash = *hash;
        account.createdAt = QDateTime::currentSecsSinceEpoch();
        if (!accounts.addUser(account))
            return cliFailure(name.c_str(), accounts.error().toStdString());
        std::printf("user %s added (%s)\n", user.toUtf8().constData(),
                    webRoleName(account.role).toUtf8().constData());
    } else {
        if (!accounts.setPasswordHash(user, *hash))
            return cliFailure(name.c_str(), accounts.error().toStdString());
        std::printf("password of %s changed; their sessions ended\n", user.toUtf8().constData());
    }
    return 0;
}

} // namespace

int runDbUser(const std::vector<std::string>& args)
{
    return run(args);
}
