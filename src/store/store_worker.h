#pragma once

// The program's way to its database: one StoreService on a thread of its own, asked through
// queued calls, answering on the asker's thread. The window never waits for a server: a save
// while the server is away, an import of thousands of files and a reanalysis all run here, and
// their results, progress and failures come back as calls and signals.
//
// Threads: construct, request, post, cancel, setHome and destroy on one thread (the UI thread),
// where the answers and signals arrive too. Jobs run in order on the worker thread, each with
// the service opened as its access asks (kept open between jobs, opened again for more
// access). The destructor cancels the long jobs (they stop at their next file), lets the jobs
// already asked for finish, so that no save's database add is lost at exit, and joins.

#include "store/store_service.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

class StoreWorker : public QObject
{
    Q_OBJECT

  public:
    using Access = StoreService::Access;

    explicit StoreWorker(ProgramHome home, QObject* parent = nullptr);
    ~StoreWorker() override;
    StoreWorker(const StoreWorker&) = delete;
    StoreWorker& operator=(const StoreWorker&) = delete;

    // Runs job(service) on the worker thread, then done(result) on this object's thread unless
    // context was destroyed meanwhile. Before the job the service is opened for access; when that
    // fails the job runs all the same with the service closed (isOpen() false, error() says
    // why), so it answers with the reason. Read never creates a database and never signals;
    // Write and Create are followed by changed(), after done.
    template <typename Job, typename Done>
    void request(QObject* context, Access access, Job job, Done done)
    {
        enqueue(access, true, answering(context, std::move(job), std::move(done)));
    }
    // The same, opened for adding trials (the database is made when missing), then changed().
    template <typename Job, typename Done> void request(QObject* context, Job job, Done done)
    {
        request(context, Access::Create, std::move(job), std::move(done));
    }
    // job(service) with the service left as it is (opened by no one for it), and no changed():
    // for a job that works apart from the home's database, e.g. a try of another one.
    template <typename Job, typename Done> void requestApart(QObject* context, Job job, Done done)
    {
        enqueue(Access::Read, false, answering(context, std::move(job), std::move(done)));
    }

    // Runs job(service) on the worker thread; nothing comes back but changed() after a Write or
    // Create.
    void post(Access access, std::function<void(StoreService&)> job);
    void post(std::function<void(StoreService&)> job) { post(Access::Create, std::move(job)); }

    // Stops the running import, rebuild or reanalysis at its next file, and every such job
    // asked for before this call (what was committed stays). Jobs asked for later run.
    void cancel();

    // The home the next jobs use. A new database is opened afresh by the next job; new analysis
    // settings reach the open service (trials added from then on use them).
    void setHome(const ProgramHome& home);
    const ProgramHome& home() const { return home_; }

    // Jobs asked for and not yet answered.
    [[nodiscard]] int pendingJobs() const { return pending_.load(); }

    // Progress of the running long job for a progress dialog, to hand to the service's import,
    // rebuild or reanalysis: emits progress() at most every 50 ms (and at the first and last
    // file), and answers false once the job is cancelled. Called on the worker thread.
    ImportProgress progressReporter();

  signals:
    // Files done, files in all, the file being read. Emitted on the worker thread; connections
    // from this object's thread are queued.
    void progress(int done, int total, const QString& file);
    // The database changed (a save, an import, a decision): views read again.
    void changed();

  private:
    class Runner;
    // Runs on the worker thread; returns what runs afterwards on this object's thread.
    using Task = std::function<std::function<void()>(StoreService&)>;
    // open: the service is opened for access first, and changed() follows a Write or Create.
    void enqueue(Access access, bool open, Task task);

    template <typename Job, typename Done>
    static Task answering(QObject* context, Job job, Done done)
    {
        using Result = std::invoke_result_t<Job&, StoreService&>;
        QPointer<QObject> guard(context);
        return [guard, job = std::move(job),
                done = std::move(done)](StoreService& service) mutable -> std::function<void()> {
            if constexpr (std::is_void_v<Result>) {
                job(service);
                return [guard, done]() mutable {
                    if (guard)
                        done();
                };
            } else {
                auto result = std::make_shared<Result>(job(service));
                return [guard, done, result]() mutable {
                    if (guard)
                        done(*result);
                };
            }
        };
    }
    // On this object's thread, once a task's answer is there.
    void finish(const std::function<void()>& answer, bool changes);

    ProgramHome home_;
    QThread thread_;
    Runner* runner_ = nullptr; // lives on thread_, deleted when it finishes
    std::atomic<int> pending_{0};
    // Jobs are numbered as they are asked for; those up to cancelledUpTo_ are cancelled.
    uint64_t asked_ = 0; // this object's thread only
    std::atomic<uint64_t> running_{0};
    std::atomic<uint64_t> cancelledUpTo_{0};
};
