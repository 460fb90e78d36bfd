#include "web/web_worker.h"

#include "store/store_text.h"

#include <QDateTime>
#include <QDeadlineTimer>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr int kAccountsRetryMs = 2000; // lost accounts are tried again after

// Which file a path is now ("device:inode"; empty when there is none): a database moved away
// or replaced is another one.
QString fileIdentity(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(path.toLocal8Bit().constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino);
}

} // namespace

WebStore::WebStore(const ProgramHome& home) : home_(home), data_(home) {}

WebAccounts* WebStore::accounts(QString& message)
{
    const bool sqlite = home_.database.backend == DatabaseLocation::Backend::Sqlite;
    if (accounts_.isOpen()) {
        if (!sqlite || fileIdentity(home_.database.sqlitePath) == file_)
            return &accounts_;
        accounts_.close();
    }
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    if (now < retryAt_) {
        message = failure_;
        return nullptr;
    }
    retryAt_ = now + kAccountsRetryMs;
    if (sqlite) {
        file_ = fileIdentity(home_.database.sqlitePath);
        if (file_.isEmpty()) {
            // Opening would make a new, empty database where the old one was.
            failure_ =
                QStringLiteral("database %1: there is no such file").arg(home_.database.sqlitePath);
            message = failure_;
            return nullptr;
        }
    }
    DatabaseLocation location = home_.database;
    location.connectTimeout = std::min(location.connectTimeout, 3);
    location.lockTimeout = std::min(location.lockTimeout, 3);
    location.statementTimeout = std::min(location.statementTimeout, 5);
    if (!accounts_.open(location, AccountsUse::Serve)) {
        failure_ = accounts_.error();
        message = failure_;
        return nullptr;
    }
    retryAt_ = 0;
    failure_.clear();
    return &accounts_;
}

void WebStore::accountsFailed()
{
    failure_ = accounts_.error();
    accounts_.close();
    retryAt_ = QDateTime::currentMSecsSinceEpoch() + kAccountsRetryMs;
}

void WebStore::report(const QString& problem)
{
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    if (problem.isEmpty() || (problem == reported_ && now - reportedAt_ < 60'000))
        return;
    reported_ = problem;
    reportedAt_ = now;
    std::fprintf(stderr, "tensa42-cli serve: %s\n", cleanText(problem).toLocal8Bit().constData());
    std::fflush(stderr);
}

// Lives on the worker thread; makes the store there, so its connections belong to it.
class WebWorker::Runner : public QObject
{
  public:
    explicit Runner(const ProgramHome& home) : home_(home) {}

    void run(const std::shared_ptr<std::atomic<bool>>& skipIf,
             const std::function<void(WebStore&)>& job, std::atomic<int>& waiting)
    {
        if (!skipIf || !skipIf->load()) {
            if (!store_)
                store_ = std::make_unique<WebStore>(home_);
            job(*store_);
        }
        --waiting;
    }

  private:
    ProgramHome home_;
    std::unique_ptr<WebStore> store_;
};

WebWorker::WebWorker(const ProgramHome& home, QObject* parent)
    : QObject(parent), thread_(new QThread)
{
    runner_ = new Runner(home);
    runner_->moveToThread(thread_);
    thread_->setObjectName(QStringLiteral("web database"));
    thread_->start();
}

WebWorker::~WebWorker()
{
    if (thread_ != nullptr)
        (void)stop(10'000);
}

bool WebWorker::stop(int waitMs)
{
    if (thread_ == nullptr)
        return true;
    stopping_->store(true);
    if (runner_ != nullptr) {
        // The thread ends from the runner's own last event: a quit() from here could end its loop
        // before the delete ran, and leave the store and its connections behind.
        QMetaObject::invokeMethod(
            runner_,
            [r = runner_, t = thread_] {
                delete r;
                t->quit();
            },
            Qt::QueuedConnection);
        runner_ = nullptr; // a second stop() after a timeout asks no second delete
    }
    if (!thread_->wait(QDeadlineTimer(waitMs)))
        return false; // left running, and left allocated, for the process's exit
    delete thread_;
    thread_ = nullptr;
    return true;
}

void WebWorker::enqueue(std::shared_ptr<std::atomic<bool>> skipIf,
                        std::function<void(WebStore&)> job)
{
    if (runner_ == nullptr)
        return; // stopped: nothing runs any more
    ++*waiting_;
    // Asked jobs are skipped once the worker stops; posted ones (no skipIf) still run.
    QMetaObject::invokeMethod(
        runner_,
        [r = runner_, skipIf = std::move(skipIf), job = std::move(job), stopping = stopping_,
         waiting = waiting_] {
            r->run(skipIf && stopping->load() ? stopping : skipIf, job, *waiting);
        },
        Qt::QueuedConnection);
}

void WebWorker::post(std::function<void(WebStore&)> job)
{
    enqueue(nullptr, std::move(job));
}
