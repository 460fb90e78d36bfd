#include "store/store_worker.h"

#include <chrono>

namespace {

// Write and Create open the same connection once the database exists.
bool coversAccess(StoreService::Access opened, StoreService::Access needed)
{
    return needed == StoreService::Access::Read || opened != StoreService::Access::Read;
}

bool sameDatabase(const ProgramHome& a, const ProgramHome& b)
{
    return a.directory == b.directory && a.dataDirectory == b.dataDirectory &&
           a.station == b.station && a.database.backend == b.database.backend &&
           a.database.text == b.database.text && a.database.sqlitePath == b.database.sqlitePath;
}

} // namespace

// Lives on the worker thread; owns the service there, so that its connection belongs to it.
class StoreWorker::Runner : public QObject
{
  public:
    Runner(StoreWorker& owner, ProgramHome home) : owner_(owner), home_(std::move(home)) {}

    void run(uint64_t number, Access access, bool openFirst, const Task& task)
    {
        owner_.running_ = number;
        if (!service_)
            service_ = std::make_unique<StoreService>(home_);
        if (openFirst)
            open(access);
        // A job sees its own failures only; one that found the service closed keeps the reason.
        if (service_->isOpen())
            service_->clearFailure();
        std::function<void()> answer = task(*service_);
        const bool changes = openFirst && access != Access::Read;
        // The owner outlives every job: its destructor waits for them.
        StoreWorker* owner = &owner_;
        QMetaObject::invokeMethod(
            owner, [owner, answer = std::move(answer), changes] { owner->finish(answer, changes); },
            Qt::QueuedConnection);
    }

    void setHome(const ProgramHome& home)
    {
        const bool same = sameDatabase(home_, home);
        home_ = home;
        if (!same)
            service_.reset(); // the next job opens the new database
        else if (service_)
            service_->setSettings(home.settings);
    }

  private:
    void open(Access access)
    {
        if (service_->isOpen() && coversAccess(opened_, access))
            return;
        if (service_->open(access))
            opened_ = access;
    }

    StoreWorker& owner_;
    ProgramHome home_;
    std::unique_ptr<StoreService> service_;
    Access opened_ = Access::Read;
};

StoreWorker::StoreWorker(ProgramHome home, QObject* parent) : QObject(parent), home_(home)
{
    thread_.setObjectName(QStringLiteral("tensa42-store"));
    runner_ = new Runner(*this, std::move(home));
    runner_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, runner_, &QObject::deleteLater);
    thread_.start();
}

StoreWorker::~StoreWorker()
{
    cancel();
    // Queued behind the jobs already asked for: a save's database add is not lost at exit.
    QMetaObject::invokeMethod(
        runner_, [thread = &thread_] { thread->quit(); }, Qt::QueuedConnection);
    thread_.wait();
}

void StoreWorker::enqueue(Access access, bool open, Task task)
{
    ++pending_;
    const uint64_t number = ++asked_;
    QMetaObject::invokeMethod(
        runner_,
        [runner = runner_, number, access, open, task = std::move(task)] {
            runner->run(number, access, open, task);
        },
        Qt::QueuedConnection);
}

void StoreWorker::finish(const std::function<void()>& answer, bool changes)
{
    --pending_;
    if (answer)
        answer();
    if (changes)
        emit changed();
}

void StoreWorker::post(Access access, std::function<void(StoreService&)> job)
{
    enqueue(access, true, [job = std::move(job)](StoreService& service) -> std::function<void()> {
        job(service);
        return {};
    });
}

void StoreWorker::cancel()
{
    cancelledUpTo_ = asked_;
}

void StoreWorker::setHome(const ProgramHome& home)
{
    home_ = home;
    QMetaObject::invokeMethod(
        runner_, [runner = runner_, home] { runner->setHome(home); }, Qt::QueuedConnection);
}

ImportProgress StoreWorker::progressReporter()
{
    using Clock = std::chrono::steady_clock;
    auto last = std::make_shared<Clock::time_point>();
    return [this, last](int done, int total, const QString& file) {
        if (running_.load() <= cancelledUpTo_.load())
            return false;
        // A dialog needs no more than a few updates a second; each one costs the window a repaint.
        const Clock::time_point now = Clock::now();
        if (done == 0 || done >= total || now - *last >= std::chrono::milliseconds(50)) {
            *last = now;
            emit progress(done, total, file);
        }
        return true;
    };
}
