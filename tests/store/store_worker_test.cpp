// The store worker, as the program uses it: jobs run in order on a thread of their own and
// answer on the asking thread; reads create nothing; changes are announced; cancel stops the
// long jobs asked for before it and no others; the jobs asked for survive the worker's end; a
// server that does not answer never holds up the asking thread.

#include "silent_server.h"
#include "store/store_worker.h"
#include "store_fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <mutex>

namespace {

// Processes events until done() holds or the time is up.
bool waitFor(const std::function<bool()>& done, int milliseconds = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

ProgramHome homeIn(const TempDir& dir, const QString& database = QString())
{
    ProgramHome home;
    QString error;
    EXPECT_TRUE(
        resolveProgramHome(QString::fromStdString(dir.path().string()), database, home, error))
        << error.toStdString();
    return home;
}

// Holds the worker's thread until released: the jobs asked for meanwhile wait behind it.
class Gate
{
  public:
    void hold(StoreWorker& worker)
    {
        worker.post(StoreService::Access::Read, [this](StoreService&) {
            std::unique_lock lock(mutex_);
            opened_.wait(lock, [this] { return open_; });
        });
    }
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

TEST(StoreWorker, AnswersInOrderOnTheAskingThreadAndReadsCreateNothing)
{
    TempDir dir("tensa42-worker");
    const ProgramHome home = homeIn(dir);
    StoreWorker worker(home);
    QObject context;
    std::vector<int> order;
    Qt::HANDLE jobThread = nullptr;
    Qt::HANDLE answerThread = nullptr;
    int changes = 0;
    QObject::connect(&worker, &StoreWorker::changed, [&] {
        order.push_back(100 + static_cast<int>(order.size()));
        ++changes;
    });

    // A read of a database not made yet: closed, with the reason, and no file.
    StoreFailure failure = StoreFailure::None;
    worker.request(
        &context, StoreService::Access::Read,
        [&jobThread](StoreService& s) {
            jobThread = QThread::currentThreadId();
            return std::make_pair(s.isOpen(), s.failure());
        },
        [&](const std::pair<bool, StoreFailure>& r) {
            answerThread = QThread::currentThreadId();
            EXPECT_FALSE(r.first);
            failure = r.second;
            order.push_back(1);
        });
    // Adding makes it; the changed() after it comes after its answer.
    worker.request(
        &context, StoreService::Access::Create,
        [](StoreService& s) { return s.isOpen() && s.created(); },
        [&](bool created) {
            EXPECT_TRUE(created);
            order.push_back(2);
        });
    worker.request(
        &context, StoreService::Access::Read, [](StoreService& s) { return s.athletes().size(); },
        [&](size_t) { order.push_back(3); });
    ASSERT_TRUE(waitFor([&] { return worker.pendingJobs() == 0; }));
    EXPECT_EQ(failure, StoreFailure::NotFound);
    EXPECT_NE(jobThread, QThread::currentThreadId());
    EXPECT_EQ(answerThread, QThread::currentThreadId());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 102, 3}));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(QFileInfo::exists(home.database.sqlitePath));
}

TEST(StoreWorker, NoAnswerToAContextThatIsGone)
{
    TempDir dir("tensa42-worker");
    StoreWorker worker(homeIn(dir));
    Gate gate;
    gate.hold(worker);
    bool answered = false, ran = false;
    {
        QObject context;
        worker.request(
            &context, StoreService::Access::Read, [&ran](StoreService&) { return ran = true; },
            [&answered](bool) { answered = true; });
    }
    gate.release();
    ASSERT_TRUE(waitFor([&] { return worker.pendingJobs() == 0; }));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(answered);
}

TEST(StoreWorker, CancelStopsTheLongJobsAskedBeforeItAndNoLaterOnes)
{
    SquadFolder squad;
    TempDir dir("tensa42-worker");
    StoreWorker worker(homeIn(dir));
    QObject context;
    std::vector<ImportSummary> summaries;
    auto import = [&] {
        worker.request(
            &context, StoreService::Access::Create,
            [folder = squad.path(), report = worker.progressReporter()](StoreService& s) {
                return s.importFolders({folder}, report);
            },
            [&](const ImportSummary& s) { summaries.push_back(s); });
    };
    Gate gate;
    gate.hold(worker);
    import(); // waits behind the gate, then finds itself cancelled
    worker.cancel();
    import(); // asked after the cancel: runs
    int progressSignals = 0;
    QObject::connect(&worker, &StoreWorker::progress,
                     [&](int, int, const QString&) { ++progressSignals; });
    gate.release();
    ASSERT_TRUE(waitFor([&] { return summaries.size() == 2; }));
    EXPECT_TRUE(summaries[0].cancelled);
    EXPECT_EQ(summaries[0].added, 0);
    EXPECT_FALSE(summaries[1].cancelled);
    EXPECT_EQ(summaries[1].added, SquadFolder::kRecordings);
    EXPECT_GE(progressSignals, 2); // the first file and the end at least
}

TEST(StoreWorker, TheSavesAskedForReachTheDatabaseWhenTheWorkerEnds)
{
    SquadFolder squad;
    TempDir dir("tensa42-worker");
    const ProgramHome home = homeIn(dir);
    const QStringList files = {squad.path() + "/week1/anna1.v42", squad.path() + "/week1/ben1.v42",
                               squad.path() + "/week2/anna2.v42"};
    {
        StoreWorker worker(home);
        for (const QString& file : files)
            worker.post([file](StoreService& s) { (void)s.addRecording(file); });
        // Gone at once, its jobs still queued.
    }
    StoreService service(home);
    ASSERT_TRUE(service.open(StoreService::Access::Read)) << service.error().toStdString();
    EXPECT_EQ(service.trials(TrialFilter()).size(), 3u);
}

TEST(StoreWorker, NewSettingsReachTheOpenServiceAndAnotherDatabaseIsOpenedAfresh)
{
    SquadFolder squad;
    TempDir dir("tensa42-worker");
    ProgramHome home = homeIn(dir);
    StoreWorker worker(home);
    QObject context;
    std::vector<QString> settings;
    auto add = [&](const char* file) {
        worker.request(
            &context, StoreService::Access::Create,
            [path = squad.path() + file](StoreService& s) {
                const SavedRecording saved = s.addRecording(path);
                const auto trial = s.trial(saved.trialId);
                return trial ? trial->analysisSettings : QString();
            },
            [&](const QString& used) { settings.push_back(used); });
    };
    add("/week1/anna1.v42");
    home.settings.analysis.onsetSds = 7.0;
    worker.setHome(home);
    add("/week2/anna2.v42");
    // Another home's database: the next job opens it.
    TempDir other("tensa42-worker-other");
    const ProgramHome second = homeIn(other);
    worker.setHome(second);
    add("/week1/ben1.v42");
    ASSERT_TRUE(waitFor([&] { return settings.size() == 3; }));
    EXPECT_FALSE(settings[0].contains(QStringLiteral("onset_sd=7;"))) << settings[0].toStdString();
    EXPECT_TRUE(settings[1].contains(QStringLiteral("onset_sd=7;"))) << settings[1].toStdString();
    StoreService first(homeIn(dir)), next(second);
    ASSERT_TRUE(first.open(StoreService::Access::Read));
    ASSERT_TRUE(next.open(StoreService::Access::Read));
    EXPECT_EQ(first.trials(TrialFilter()).size(), 2u);
    EXPECT_EQ(next.trials(TrialFilter()).size(), 1u);
}

// A save to a server that takes connections and never answers: the asking thread goes on (its
// timer keeps firing) while the worker waits out the connect timeout; then the save answers
// that it waits.
TEST(StoreWorker, AServerThatDoesNotAnswerNeverHoldsUpTheAskingThread)
{
    SquadFolder squad;
    TempDir dir("tensa42-worker");
    TempDir socketDir("t42-silent");
    SilentServer server(socketDir.path().string());
    ASSERT_TRUE(server.listening());
    const ProgramHome home = homeIn(dir, server.url(2));
    StoreWorker worker(home);
    QObject context;
    std::optional<SavedRecording> saved;
    const QString file = squad.path() + "/week1/anna1.v42";
    worker.request(
        &context, StoreService::Access::Create,
        [file](StoreService& s) {
            if (s.isOpen())
                return s.addRecording(file);
            SavedRecording waits;
            waits.message = s.error();
            return waits;
        },
        [&](const SavedRecording& r) { saved = r; });
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!saved)
            ++ticks;
    });
    timer.start(10);
    ASSERT_TRUE(waitFor([&] { return saved.has_value(); }, 30000));
    // Two seconds of connect timeout, the timer firing all along.
    EXPECT_GT(ticks, 2);
    EXPECT_EQ(saved->state, SavedRecording::State::Pending);
    EXPECT_FALSE(saved->message.isEmpty());
}

} // namespace
