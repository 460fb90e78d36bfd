#pragma once

// The web server's one way to its database: the athletes' data (read-only) and the logins'
// tables on a thread of their own, so the thread that answers never waits for a database. A
// request's reads run as one job; its answer comes back on the asker's thread, or, when the
// database does not answer within the job's bound, the asker hears so instead and the job's
// answer is dropped when it comes. Jobs given up before they start are skipped, so a frozen
// server's backlog melts away when it moves again. At most kMaxJobs wait; more are told at once
// that the database does not answer.
//
// Threads: construct, ask, post, stop and destroy on the server's thread (the one running the
// event loop), where the answers arrive. The jobs run in order on the worker thread with the
// WebStore, which lives there alone. stop() skips the asked jobs still waiting, lets the posted
// ones and the running one finish, and joins, waiting at most a while for a database that does
// not answer.

#include "store/program_home.h"
#include "store/web_accounts.h"
#include "web/board_view.h"
#include "web/web_data.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>

// What the jobs work with, on the worker thread only.
class WebStore
{
  public:
    explicit WebStore(const ProgramHome& home);

    const ProgramHome& home() const { return home_; }
    WebData& data() { return data_; }
    // The logins' tables, opened when closed (at most every two seconds after a failure) and
    // again when the SQLite file was replaced; nullptr with the reason when they cannot be.
    WebAccounts* accounts(QString& message);
    // After a failed call of the accounts: closed, so the next job opens them again.
    void accountsFailed();
    // Says on the server's console what went wrong with the database (the same words at most
    // once a minute); the pages only say that it cannot be reached.
    void report(const QString& problem);

    // The day's trials and board, read again when half a second old: every television polls.
    struct Day
    {
        QString day;
        int64_t readAt = 0; // ms
        std::shared_ptr<const std::vector<BoardTrial>> trials;
        std::shared_ptr<const BoardView> view;
        std::shared_ptr<const QByteArray> json; // of view, made when first asked for
    };
    std::optional<Day> board;

  private:
    ProgramHome home_;
    WebData data_;
    WebAccounts accounts_;
    int64_t retryAt_ = 0; // ms
    QString failure_;
    QString file_; // the SQLite file's identity when the accounts were opened
    QString reported_;
    int64_t reportedAt_ = 0; // ms
};

class WebWorker : public QObject
{
  public:
    static constexpr int kMaxJobs = 1024; // more than the connections the listener takes

    explicit WebWorker(const ProgramHome& home, QObject* parent = nullptr);
    ~WebWorker() override;

    // job(store) on the worker; then done(result) on this thread unless context is gone, or
    // late() when no result came within boundMs (or too many jobs wait). Exactly one of done
    // and late runs.
    template <typename Job, typename Done, typename Late>
    void ask(QObject* context, int boundMs, Job job, Done done, Late late)
    {
        using Result = std::invoke_result_t<Job&, WebStore&>;
        auto settled = std::make_shared<std::atomic<bool>>(false);
        auto onLate = std::make_shared<Late>(std::move(late));
        QPointer<QObject> guard(context);
        if (waiting_->load() >= kMaxJobs) {
            QTimer::singleShot(0, context, [onLate] { (*onLate)(); });
            return;
        }
        QTimer::singleShot(boundMs, context, [settled, onLate] {
            if (!settled->exchange(true))
                (*onLate)();
        });
        enqueue(settled, [settled, guard, job = std::move(job),
                          done = std::move(done)](WebStore& store) mutable {
            auto result = std::make_shared<Result>(job(store));
            if (!guard)
                return;
            QMetaObject::invokeMethod(
                guard.data(),
                [settled, result, done = std::move(done)]() mutable {
                    if (!settled->exchange(true))
                        done(std::move(*result));
                },
                Qt::QueuedConnection);
        });
    }

    // job(store) on the worker, whenever it gets there: for what must be done (a logout's end
    // of the session), not waited for.
    void post(std::function<void(WebStore&)> job);

    // Ends the worker as above; false when a job still runs after waitMs (the database does not
    // answer): the thread is then left to the process's exit.
    [[nodiscard]] bool stop(int waitMs);

  private:
    class Runner;
    // skipIf: the job is not run once this is set (its asker has given up).
    void enqueue(std::shared_ptr<std::atomic<bool>> skipIf, std::function<void(WebStore&)> job);

    QThread* thread_;          // deleted by stop() once it has ended
    Runner* runner_ = nullptr; // lives on thread_
    std::shared_ptr<std::atomic<int>> waiting_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
};
