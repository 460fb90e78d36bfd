#include "gui/toolkit/window_timers.h"

#include <QTimer>

WindowTimers::WindowTimers(std::function<void(int id)> onTimer) : onTimer_(std::move(onTimer)) {}

WindowTimers::~WindowTimers() = default;

void WindowTimers::set(int id, int milliseconds)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(milliseconds);
    QObject::connect(timer.get(), &QTimer::timeout, [this, id] { onTimer_(id); });
    timer->start();
    timers_[id] = std::move(timer);
}

void WindowTimers::kill(int id)
{
    timers_.erase(id);
}

void WindowTimers::killAll()
{
    timers_.clear();
}
