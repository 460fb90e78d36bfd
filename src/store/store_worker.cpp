#include "store/store_worker.h"

// Lives on the worker thread; owns the service there, so that its connection belongs to it.
class StoreWorker::Runner : public QObject
{
  public:
    Runner(StoreWorker& owner, ProgramHome home) : owner_(owner), home_(std::move(home)) {}
    ~Runner() override { owner_.service_ = nullptr; }

    void run(const std::function<void(StoreService&)>& job)
    {
        if (!service_) {
            service_ = std::make_unique<StoreService>(home_);
            owner_.service_ = service_.get();
        }
        job(*service_);
        --owner_.pending_;
    }

    void setHome(ProgramHome home)
    {
        home_ = std::move(home);
        owner_.service_ = nullptr;
        service_.reset(); // the next job opens the new database
    }

  private:
    StoreWorker& owner_;
    ProgramHome home_;
    std::unique_ptr<StoreService> service_;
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
    thread_.quit();
    thread_.wait();
}

void StoreWorker::post(std::function<void(StoreService&)> job)
{
    ++pending_;
    QMetaObject::invokeMethod(
        runner_, [runner = runner_, job = std::move(job)] { runner->run(job); },
        Qt::QueuedConnection);
}

void StoreWorker::cancel()
{
    if (StoreService* service = service_.load())
        service->cancel();
}

void StoreWorker::setHome(const ProgramHome& home)
{
    home_ = home;
    QMetaObject::invokeMethod(
        runner_, [runner = runner_, home] { runner->setHome(home); }, Qt::QueuedConnection);
}

ImportProgress StoreWorker::progressReporter()
{
    return [this](int done, int total, const QString& file) {
        emit progress(done, total, file);
        return true;
    };
}
