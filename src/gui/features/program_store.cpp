/*
 * Keeps the resolved home and the worker that runs jobs on its database, and passes a changed home
 * on to both the worker and the listeners. The constructor that takes a home and later changes go
 * through setHome, which makes the worker once and afterwards just updates it. A trial of another
 * database runs as a job beside the worker's own connection.
 */
#include "gui/features/program_store.h"

#include <QDir>
#include <QFileInfo>

ProgramStore::ProgramStore(QObject* parent) : QObject(parent) {}

ProgramStore::ProgramStore(ProgramHome home, const QString& problem, QObject* parent)
    : QObject(parent)
{
    setHome(std::move(home), problem);
}

// The worker goes first: its destructor lets the jobs asked for finish.
ProgramStore::~ProgramStore()
{
    worker_.reset();
}

void ProgramStore::setHome(ProgramHome home, const QString& problem)
{
    home_ = std::move(home);
    problem_ = problem;
    // The worker is made once and then updated, so pointers to it and the connection to changed()
    // stay valid. It is made even when there is a problem; worker() hides it until a later home
    // clears that.
    if (worker_) {
        worker_->setHome(home_);
    } else if (hasHome()) {
        worker_ = std::make_unique<StoreWorker>(home_);
        connect(worker_.get(), &StoreWorker::changed, this, &ProgramStore::changed);
    }
    emit homeChanged();
}

bool ProgramStore::probe(const DatabaseLocation& location, QObject* context,
                         std::function<void(const DatabaseProbe&)> done)
{
    // Tests worker_ rather than worker(), so another database can be tried while the current one
    // has a problem.
    if (!worker_)
        return false;
    ProgramHome tried = home_;
    tried.database = location;
    // A service of its own for the try; the worker's own service and its connection stay.
    worker_->requestApart(
        context,
        [tried](StoreService&) {
            DatabaseProbe probe;
            StoreService service(tried);
            if (service.open(StoreService::Access::Read)) {
                probe.usable = true;
                probe.athletes = static_cast<int>(service.athletes().size());
                // The open can succeed and the read still fail; athletes() reports that through
                // failure(), so it is checked after the call.
                if (service.failure() != StoreFailure::None) {
                    probe.usable = false;
                    probe.message = service.error();
                }
                return probe;
            }
            const DatabaseLocation& where = tried.database;
            if (service.failure() == StoreFailure::NotFound &&
                where.backend == DatabaseLocation::Backend::Sqlite) {
                const QFileInfo file(where.sqlitePath);
                // A missing SQLite file in an existing folder counts as usable, with missing set
                // to tell it from a database that was opened.
                if (file.dir().exists()) {
                    probe.usable = true;
                    probe.missing = true;
                } else {
                    probe.message = QStringLiteral("database %1: the folder %2 does not exist")
                                        .arg(where.text, QDir::toNativeSeparators(file.path()));
                }
                return probe;
            }
            probe.message = service.error();
            return probe;
        },
        std::move(done));
    return true;
}

std::unique_ptr<ProgramStore> openProgramStore(const QString& homeDirectory)
{
    ProgramHome home;
    QString error;
    const bool usable = resolveProgramHome(homeDirectory, QString(), home, error);
    // A store is returned even when the home cannot be used; the error then becomes its problem().
    return std::make_unique<ProgramStore>(std::move(home), usable ? QString() : error);
}
