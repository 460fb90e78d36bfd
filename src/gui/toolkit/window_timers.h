#pragma once

// Window timers by an id the caller chooses, as the dialogs and the view use them: setting a
// running id restarts it, and each expiry calls the handler with the id. UI thread only.

#include <QObject>

#include <functional>
#include <map>
#include <memory>

class QTimer;

class WindowTimers
{
  public:
    explicit WindowTimers(std::function<void(int id)> onTimer);
    ~WindowTimers();
    WindowTimers(const WindowTimers&) = delete;
    WindowTimers& operator=(const WindowTimers&) = delete;

    void set(int id, int milliseconds);
    void kill(int id);
    void killAll();
    bool running(int id) const { return timers_.count(id) != 0; }

  private:
    std::function<void(int)> onTimer_;
    std::map<int, std::unique_ptr<QTimer>> timers_;
};
