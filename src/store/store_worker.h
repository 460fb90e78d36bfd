#pragma once

// The program's way to its database: one StoreService on a thread of its own, asked through
// queued calls, answering on the asker's thread. The window never waits for a server: a save
// while the server is away, an import of thousands of files and a reanalysis all run here, and
// their results, progress and failures come back as calls and signals.
//
// Threads: construct, request, cancel and destroy on the UI thread (any one thread). Jobs run in
// order on the worker thread, each with the service (opened for writing on first use; a job
// that needs less opens nothing more). The destructor cancels the running job and joins.

#include "store/store_service.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>

class StoreWorker : public QObject
{
    Q_OBJECT

  public:
    explicit StoreWorker(ProgramHome home, QObject* parent = nullptr);
    ~StoreWorker() override;

    // Runs job(service) on the worker thread, then done(result) on context's thread; nothing
    // when context was destroyed meanwhile.
    template <typename Job, typename Done> void request(QObject* context, Job job, Done done)
    {
        using Result = std::invoke_result_t<Job, StoreService&>;
        QPointer<QObject> guard(context);
        post([guard, job = std::move(job), done = std::move(done)](StoreService& service) mutable {
            auto result = std::make_shared<Result>(job(service));
            if (guard)
                QMetaObject::invokeMethod(
                    guard.data(), [done = std::move(done), result]() mutable { done(*result); },
                    Qt::QueuedConnection);
        });
    }

    // Runs job(service) on the worker thread; nothing comes back.
    void post(std::function<void(StoreService&)> job);

    // Stops the running import, rebuild or reanalysis at its next file (what was committed
    // stays). Any thread.
    void cancel();

    // The home the next jobs use (a new database or new analysis settings).
    void setHome(const ProgramHome& home);
    const ProgramHome& home() const { return home_; }

    // Jobs waiting or running.
    [[nodiscard]] int pendingJobs() const { return pending_.load(); }

    // Progress of the running long job, for a progress dialog: files done, files in all, the
    // file being read. Emitted from the worker thread; connect with a queued connection (the
    // default across threads).
    ImportProgress progressReporter();

  signals:
    void progress(int done, int total, const QString& file);
    // The database changed (a save, an import, a decision): views read again.
    void changed();

  private:
    class Runner;
    ProgramHome home_;
    QThread thread_;
    Runner* runner_ = nullptr; // lives on thread_, deleted when it finishes
    std::atomic<int> pending_{0};
    std::atomic<StoreService*> service_{nullptr}; // set on the worker thread, for cancel()
};
