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

void addSavedRecording(const char* command, const CliArgs& args, const std::string& path)
{
    std::unique_ptr<QCoreApplication> app;
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "tensa42-cli";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    const QString home =
        args.value("--home")
            ? QFileInfo(QString::fromLocal8Bit(args.value("--home")->c_str())).absoluteFilePath()
            : defaultProgramHome(QCoreApplication::applicationDirPath());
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
