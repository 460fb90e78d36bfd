#include "cli/cli_database.h"

#include "store/store_home.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <memory>

std::set<std::string> databaseOptions()
{
    return {"--database", "--home"};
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

void addSavedRecording(const char* command, const CliArgs& args, const std::string& path)
{
    const auto app = coreApplicationIfNone();
    const QString home = commandHome(args);
    const QString given = QString::fromLocal8Bit(args.value("--database").value_or("").c_str());
    const IndexedRecording r =
        indexRecording(home, given, QString::fromLocal8Bit(path.c_str()), false);
    const std::string database = r.database.toStdString();
    switch (r.state) {
    case IndexedRecording::State::NoDatabase:
        return;
    case IndexedRecording::State::Added:
        std::printf("database: trial %lld added%s\n", static_cast<long long>(r.trialId),
                    r.unassigned ? " (waits to be assigned: two athletes have this name)" : "");
        break;
    case IndexedRecording::State::AlreadyThere:
        std::printf("database: already there as trial %lld\n", static_cast<long long>(r.trialId));
        break;
    case IndexedRecording::State::Refused:
        std::fprintf(stderr, "tensa42-cli %s: %s is not added to the database: %s\n", command,
                     path.c_str(), r.message.toStdString().c_str());
        break;
    case IndexedRecording::State::Pending:
        std::fprintf(stderr,
                     "tensa42-cli %s: the recording is saved in %s but not yet in the database "
                     "(%s); 'tensa42-cli db sync' adds it\n",
                     command, path.c_str(), r.message.toStdString().c_str());
        break;
    }
    std::fflush(stdout);
}
